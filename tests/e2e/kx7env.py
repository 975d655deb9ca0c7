"""Environment for end-to-end tests: a running kx7sim and a throwaway HOME.

Run by /usr/bin/python3 (it has pexpect). The binaries come from the
environment: KX7SIM (the simulator) and KX7_CONSOLE (the console program);
CTest sets both.

    from kx7env import Env

    with Env() as env:                      # unit on the command file and ttyS0
        env.ctl("field", "copy_percent", "50")
        status, out = env.run_console("--copy")
        child = env.spawn_console()         # pexpect.spawn, 24x80, utf-8
        child.expect("Sync Data")
        assert "Started Mirror Copy" in env.app_log()
        assert env.received()[-1].cmd == 11

Env(serial_only=True) hides the volume (empty mount table) so only the serial
port answers; Env(serial=False) leaves the serial directory empty;
Env(unit=False) shows neither. Whatever happens inside the block, the
programs started through the Env and the simulator are stopped, the volume
is unmounted and the temporary directories are removed.

Also for the other harnesses and scripts: Home (a throwaway HOME without a
simulator), stop_process (end a child, bounded), wait_until (poll a
condition, bounded) and read_text (a file's text, "" when it is missing).
"""

import collections
import contextlib
import os
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import time
import unittest

import pexpect

NOBODY = 65534  # a user who is not root, for the programs' refusals

START_TIMEOUT = 10.0
STOP_TIMEOUT = 10.0
CTL_TIMEOUT = 30.0
WAIT_TIMEOUT = 60.0

# b24 and b26: request bytes 24 and 26 (log block number, last-block flag);
# addr: bytes 60-63 (flash address).
Received = collections.namedtuple(
    "Received", "index transport cmd sub seq outcome send recv b24 b26 addr")


class SimError(RuntimeError):
    """kx7sim did not start, or answered a control request with ERR."""


class Closing:
    """A context manager whose end is close(), whatever happened inside;
    entering it gives the object itself unless the class says otherwise."""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def read_text(path):
    """The file's text, "" when there is no such file."""
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def stop_process(proc, timeout=STOP_TIMEOUT):
    """Ends a child started with subprocess: SIGTERM, then SIGKILL when it has
    not ended within timeout seconds; it is reaped either way."""
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def wait_until(predicate, what="condition", timeout=WAIT_TIMEOUT, step=0.02):
    """Polls predicate until it holds; AssertionError naming `what` once
    timeout seconds have passed."""
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(step)


class Home:
    """A throwaway HOME in /tmp: .orvanekx7 with its logs directory and,
    unless config is False, the config file an installation leaves. close()
    removes it."""

    def __init__(self, config=True):
        self.path = tempfile.mkdtemp(prefix="kx7home.", dir="/tmp")
        try:
            os.makedirs(self.data_path("logs"))
            if config:
                with open(self.data_path("config"), "w") as f:
                    f.write("LAST_IM_TM= \n")
        except BaseException:
            self.close()
            raise

    def data_path(self, *parts):
        """A path inside the data directory, e.g. data_path("logs")."""
        return os.path.join(self.path, ".orvanekx7", *parts)

    def app_log(self):
        """Text of the application log, "" when none was written."""
        return read_text(self.data_path("logs", "kx7_application.log"))

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


class Env(Closing):
    def __init__(self, serial_only=False, serial=True, unit=True,
                 serial_name="ttyS0", sim_args=()):
        self.serial_only = serial_only
        self.serial = serial
        self.unit = unit
        self.serial_name = serial_name
        self.sim_args = list(sim_args)
        self.sim = None
        self.sim_dir = None
        self.home = None  # the HOME directory's path
        self._home = None
        self.env = None
        self.last_stderr = ""
        self._children = []
        self._old_sigterm = None

    # -- paths -------------------------------------------------------------
    @property
    def volume(self):
        return os.path.join(self.sim_dir, "vol")

    @property
    def serial_device(self):
        return os.path.join(self.sim_dir, "serial", self.serial_name)

    @property
    def data_dir(self):
        return self._home.data_path()

    def path(self, *parts):
        """A path inside the data directory, e.g. path("logs", "kx7_event.log")."""
        return self._home.data_path(*parts)

    def stand_in(self, name, body):
        """Writes a shell script NAME with BODY into one directory of stand-ins
        that stands first on the programs' PATH, and returns its path."""
        bin_dir = os.path.join(self.home, "stub-bin")
        os.makedirs(bin_dir, exist_ok=True)
        path = os.path.join(bin_dir, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, stat.S_IRWXU)
        search = self.env.get("PATH", "/usr/bin:/bin")
        if search.split(os.pathsep)[0] != bin_dir:
            self.env["PATH"] = bin_dir + os.pathsep + search
        return path

    @contextlib.contextmanager
    def environment(self, **changes):
        """The programs' environment with changes (None removes a variable)
        inside the block, as it was after it."""
        saved = dict(self.env)
        for k, v in changes.items():
            if v is None:
                self.env.pop(k, None)
            else:
                self.env[k] = v
        try:
            yield
        finally:
            self.env = saved

    # -- life cycle --------------------------------------------------------
    def __enter__(self):
        if signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
            # A test killed from outside still tidies up through __exit__.
            self._old_sigterm = signal.signal(signal.SIGTERM, _raise_exit)
        try:
            self._start_sim()
            self._make_home()
        except BaseException:
            self.close()
            raise
        return self

    def _start_sim(self):
        self.sim_dir = tempfile.mkdtemp(prefix="kx7sim.", dir="/tmp")
        args = [os.environ["KX7SIM"], "--dir", self.sim_dir,
                "--serial-name", self.serial_name] + self.sim_args
        if not self.serial:
            args.append("--no-serial")
        log = open(os.path.join(self.sim_dir, "sim.log"), "wb")
        self.sim = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL)
        log.close()
        deadline = time.monotonic() + START_TIMEOUT
        while not os.path.exists(os.path.join(self.sim_dir, "ready")):
            if self.sim.poll() is not None or time.monotonic() > deadline:
                raise SimError("kx7sim did not start: " + self._sim_log())
            time.sleep(0.01)

    def _make_home(self):
        self._home = Home()
        self.home = self._home.path
        mounts = os.path.join(self.sim_dir, "mounts")
        if self.serial_only or not self.unit:
            mounts = os.path.join(self.home, "mounts")
            open(mounts, "w").close()
        serial_dir = os.path.join(self.sim_dir, "serial")
        if not self.serial or not self.unit:
            serial_dir = os.path.join(self.home, "no-serial")
            os.makedirs(serial_dir)
        self.env = dict(os.environ)
        link_dir = os.path.join(self.home, "link-dir")  # the installation's links: none
        os.makedirs(link_dir)
        self.env.update(HOME=self.home, USER="root", LOGNAME="root",
                        KX7_MOUNTS=mounts, KX7_SERIAL_DIR=serial_dir, KX7_LOCK_DIR=self.home,
                        KX7_LINK_DIR=link_dir)
        self.env.setdefault("TERM", "xterm")

    def close(self):
        """Stops everything this Env started; safe to call more than once."""
        for child in self._children:
            try:
                child.close(force=True)
            except Exception:
                pass
        self._children = []
        if self.sim is not None:
            stop_process(self.sim)
            self.sim = None
        if self.sim_dir:
            if _is_mounted(self.volume):
                subprocess.run(["fusermount3", "-u", "-z", self.volume],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not _is_mounted(self.volume):
                shutil.rmtree(self.sim_dir, ignore_errors=True)
            self.sim_dir = None
        if self._home is not None:
            self._home.close()
            self._home = None
            self.home = None
        if self._old_sigterm is not None:
            signal.signal(signal.SIGTERM, self._old_sigterm)
            self._old_sigterm = None

    def _sim_log(self):
        try:
            with open(os.path.join(self.sim_dir, "sim.log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    # -- the simulator -----------------------------------------------------
    def ctl(self, *words, check=True):
        """One control request; returns the reply text (lines without the end
        line). Raises SimError on an ERR reply unless check is False."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(CTL_TIMEOUT)
            s.connect(os.path.join(self.sim_dir, "ctl"))
            s.sendall((" ".join(str(w) for w in words) + "\n").encode())
            data = b""
            while not ("\n" + data.decode(errors="replace")).endswith("\n.\n"):
                chunk = s.recv(65536)
                if not chunk:
                    raise SimError("kx7sim closed the control socket")
                data += chunk
        reply = data.decode(errors="replace")[:-2].rstrip("\n")
        if check and reply.startswith("ERR"):
            raise SimError(" ".join(str(w) for w in words) + ": " + reply)
        return reply

    def received(self):
        """Every command buffer kx7sim received, oldest first."""
        out = []
        for line in self.ctl("log", "list").splitlines():
            f = line.split()
            size = lambda s: -1 if s == "-" else int(s)
            out.append(Received(int(f[0]), f[1], int(f[2]), int(f[3]), int(f[4]),
                                f[5], size(f[6]), size(f[7]), int(f[8]), int(f[9]),
                                int(f[10], 16)))
        return out

    def received_bytes(self, index):
        """The 1024 bytes of received buffer number index (from 1)."""
        lines = self.ctl("log", "get", index).splitlines()[1:]
        return bytes(int(b, 16) for line in lines for b in line.split())

    # -- the programs ------------------------------------------------------
    def run_console(self, *args, stdin=None, timeout=60, user=None):
        """Runs kx7-console to its end; returns (exit status, stdout text).
        Its stderr is kept in self.last_stderr. stdin: text to type, or a
        descriptor to read from. user: a user id to run it as (the test
        runs as root), such as NOBODY."""
        as_user = {} if user is None else {"user": user, "group": user, "extra_groups": []}
        feed = {"stdin": stdin} if isinstance(stdin, int) else {"input": stdin}
        r = subprocess.run([os.environ["KX7_CONSOLE"]] + [str(a) for a in args],
                           env=self.env, cwd=self.home, **feed,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True, errors="replace", timeout=timeout, **as_user)
        self.last_stderr = r.stderr
        return r.returncode, r.stdout

    def spawn_console(self, *args, dimensions=(24, 80), timeout=10):
        """Starts kx7-console on a pseudo-terminal; closed by the Env."""
        child = pexpect.spawn(os.environ["KX7_CONSOLE"], [str(a) for a in args],
                              env=self.env, cwd=self.home, encoding="utf-8",
                              codec_errors="replace", dimensions=dimensions,
                              timeout=timeout)
        self._children.append(child)
        return child

    def app_log(self):
        """Text of the application log, "" when none was written."""
        return self._home.app_log()


class SharedEnvTestCase(unittest.TestCase):
    """Test case whose tests share one Env; each test starts with the unit in
    its factory state, no fault and an empty log of received buffers."""

    @classmethod
    def setUpClass(cls):
        cls.env = Env().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.env.close()

    def setUp(self):
        self.fresh_unit()

    def fresh_unit(self):
        self.env.ctl("reset")
        self.env.ctl("fault", "clear")
        self.env.ctl("log", "clear")


def _raise_exit(signum, frame):
    raise SystemExit(128 + signum)


def _is_mounted(mount_point):
    with open("/proc/mounts") as f:
        return any(line.split()[1] == mount_point for line in f if line.strip())


if __name__ == "__main__":
    # Smoke check of the harness itself: KX7SIM=... /usr/bin/python3 kx7env.py
    with Env() as env:
        assert env.ctl("ping") == "pong"
        assert env.ctl("field", "copy_percent") == "100"
        assert env.ctl("bogus", check=False).startswith("ERR")
        assert env.received() == []
        vol = env.volume
        assert _is_mounted(vol)
    assert not _is_mounted(vol)
    print("kx7env ok")
