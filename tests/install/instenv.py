"""Throwaway places for the installation tests: a HOME (with blanks and shell
characters in its name), a link directory (KX7_LINK_DIR), a library root
(KX7_LIB_ROOT) and stand-ins first on PATH for `crontab` (Debian's
behaviour, root's table kept in a file), `pkill` (records each call: the
installers must not need it), `kx7mon` (records each start, then holds
the data directory's lock as the monitor does) and `tar` (records its
arguments, then runs the real one); each can be told to fail, hang or send
the installer a signal. Nothing reaches the real root crontab, /usr/local
or the real HOME.

    from instenv import InstEnv, cd_tree

    with InstEnv() as e:
        r = e.run(e.cd_program("instcon"), cd_tree())
        assert e.monitor_starts() == 1

CTest sets KX7_CD (the output of scripts/make-cd for the build tree) and
KX7_BUILD. Everything is removed on leaving the block, and every process a
test started there is ended.
"""

import json
import os
import shutil
import signal
import stat
import subprocess
import tarfile
import tempfile
import time

# A HOME no shell could take whole: a command run through one would show.
HOME_NAME = "home dir;$(touch PWNED) `touch PWNED2` 'q'"
RUN_TIMEOUT = 120

CRONTAB = r'''#!/usr/bin/python3
# Debian's crontab, as far as the installers use it; root's table is a file.
import os, sys
state = %(state)r
table = os.path.join(state, "crontab.root")
with open(os.path.join(state, "crontab.calls"), "a") as f:
    f.write(" ".join(sys.argv[1:]) + "\n")
args = sys.argv[1:]
if args[:1] == ["-u"]:
    args = args[2:]
# "crontab.signal" holds "SIGNAL CALL": this call ("-l" or "write") sends
# SIGNAL to the installer and waits to be ended with it.
order = open(os.path.join(state, "crontab.signal")).read().split() if os.path.exists(os.path.join(state, "crontab.signal")) else []
if order and order[1] == ("-l" if args == ["-l"] else "write"):
    import signal, time
    os.kill(os.getppid(), int(order[0]))
    time.sleep(5)
    sys.exit(1)
if args == ["-l"] and os.path.exists(os.path.join(state, "crontab.hangs")):
    import time
    time.sleep(600)
if args == ["-l"]:
    if os.path.exists(os.path.join(state, "crontab.broken")):
        sys.stderr.write("crontab: cannot open your crontab: Permission denied\n")
        sys.exit(1)
    if not os.path.exists(table):
        sys.stderr.write("no crontab for root\n")
        sys.exit(1)
    sys.stdout.write(open(table).read())
    sys.exit(0)
if len(args) == 1:
    data = sys.stdin.read() if args[0] == "-" else open(args[0]).read()
    with open(table, "w") as f:
        f.write(data)
    sys.exit(0)
sys.stderr.write("usage: crontab [-u user] { -l | - | file }\n")
sys.exit(1)
'''

PKILL = r'''#!/usr/bin/python3
# pkill -9 kx7mon, for this test's processes only: those whose program
# lies under the test's directory. Ends them only when told to.
import os, signal, sys
state = %(state)r
with open(os.path.join(state, "pkill.calls"), "a") as f:
    f.write(" ".join(sys.argv[1:]) + "\n")
if not os.path.exists(os.path.join(state, "pkill.kills")):
    sys.exit(1)
found = 1
for pid in filter(str.isdigit, os.listdir("/proc")):
    try:
        exe = os.readlink("/proc/%%s/exe" %% pid)
    except OSError:
        continue
    if exe.startswith(state) and os.path.basename(exe.split(" (deleted)")[0]) == sys.argv[-1]:
        os.kill(int(pid), signal.SIGKILL)
        found = 0
sys.exit(found)
'''

KX7MON = r'''#!/usr/bin/python3
# The monitor, as far as a start goes: says how it was started, then holds
# the data directory's lock as kx7mon does (regular file only, waiting up
# to 10 s for a monitor that is ending) and stays until it is killed (at
# most 10 minutes). "kx7mon.fails" makes it end at once; "kx7mon.keeper"
# makes it leave a child that keeps the lock open after it is killed.
import fcntl, json, os, sys, time
state = %(state)r
fds = {}
for fd in (0, 1, 2):
    try:
        fds[fd] = os.readlink("/proc/self/fd/%%d" %% fd)
    except OSError:
        fds[fd] = None
record = {"pid": os.getpid(), "sid": os.getsid(0), "args": sys.argv[1:], "fds": fds, "cwd": os.getcwd(),
          "home": os.environ.get("HOME")}
with open(os.path.join(state, "kx7mon.starts"), "a") as f:
    f.write(json.dumps(record) + "\n")
if os.path.exists(os.path.join(state, "kx7mon.fails")):
    sys.exit(1)
lock = os.path.join(os.environ["HOME"], ".orvanekx7", "kx7mon.lock")
try:
    fd = os.open(lock, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_NONBLOCK, 0o600)
except OSError:
    sys.exit(1)
deadline = time.monotonic() + 10
while True:
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        break
    except BlockingIOError:
        if time.monotonic() > deadline:
            sys.exit(0)
        time.sleep(0.2)
if os.path.exists(os.path.join(state, "kx7mon.keeper")) and os.fork() == 0:
    with open("/proc/self/comm", "w") as f:
        f.write("lock-keeper")
    with open(os.path.join(state, "keeper.pid"), "w") as f:
        f.write(str(os.getpid()))
    time.sleep(600)
    os._exit(0)
time.sleep(600)
'''

TAR = r'''#!/usr/bin/python3
# Records its arguments, then runs the real tar. "tar.signal" holds
# "SIGNAL CALL": the CALLth run sends SIGNAL to the installer instead.
import os, sys, time
state = %(state)r
with open(os.path.join(state, "tar.calls"), "a") as f:
    f.write("\0".join(sys.argv[1:]) + "\n")
order = os.path.join(state, "tar.signal")
if os.path.exists(order):
    sig, call = map(int, open(order).read().split())
    if len(open(os.path.join(state, "tar.calls")).read().splitlines()) == call:
        os.kill(os.getppid(), sig)
        time.sleep(5)
        sys.exit(1)
os.execv("/bin/tar", ["tar"] + sys.argv[1:])
'''


def cd_dir():
    """scripts/make-cd's output for the build tree under test."""
    return os.environ["KX7_CD"]


def cd_tree():
    return os.path.join(cd_dir(), "tree")


def cd_image():
    return os.path.join(cd_dir(), "kx7cd.iso")


def lib_members():
    """The library archive's members: paths under the library root."""
    with tarfile.open(os.path.join(cd_tree(), "Linux", "lib", "kx7_app_libs.tar.bz2")) as t:
        return t.getnames()


def read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return None


def alive(pid):
    """Whether the process runs (a zombie does not)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def lock_held(path):
    """Whether some process holds the flock on path."""
    import fcntl
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return False
    except BlockingIOError:
        return True
    finally:
        os.close(fd)


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


class InstEnv:
    def __init__(self, user="root"):
        self.user = user
        self.root = None
        self.procs = []

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="kx7inst.", dir="/tmp")
        try:
            self.home = self.path(HOME_NAME)
            self.links = self.path("links")
            self.lib_root = self.path("root")
            self.bin = self.path("stand-ins")
            self.work = self.path("cwd")  # the programs' working directory
            for d in (self.home, self.links, self.lib_root, self.bin, self.work):
                os.makedirs(d)
            for name, text in (("crontab", CRONTAB), ("pkill", PKILL), ("kx7mon", KX7MON), ("tar", TAR)):
                self.stand_in(name, text % {"state": self.root})
            self.env = dict(os.environ)
            for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LD_LIBRARY_PATH"):
                self.env.pop(name, None)
            self.env.update(HOME=self.home, USER=self.user, LOGNAME=self.user, KX7_LINK_DIR=self.links,
                            KX7_LIB_ROOT=self.lib_root, PATH=self.bin + ":/usr/bin:/bin",
                            KX7_MOUNTS=self.path("no-mounts"), KX7_SERIAL_DIR=self.path("no-serial"),
                            KX7_LOCK_DIR=self.root)
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.root:
            self.stop_monitors()
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.wait()
        self.procs = []
        if self.root:
            # A detached monitor stand-in may still write its record: the
            # directory goes once it has.
            deadline = time.monotonic() + 5
            shutil.rmtree(self.root, ignore_errors=True)
            while os.path.exists(self.root) and time.monotonic() < deadline:
                time.sleep(0.1)
                shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    # -- places ------------------------------------------------------------
    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def data(self, *parts):
        return os.path.join(self.home, ".orvanekx7", *parts)

    def under_root(self, *parts):
        return os.path.join(self.lib_root, *parts)

    def stand_in(self, name, text):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
        return path

    def copy_cd(self):
        """A copy of the CD tree to change; its path."""
        copy = self.path("cd copy")
        shutil.copytree(cd_tree(), copy, symlinks=True)
        return copy

    # -- running -------------------------------------------------------------
    def run(self, *args, env=None, umask=0o022, **kw):
        """Runs a program to its end with the throwaway places; stdin is
        /dev/null (instcon's last key press reads end of input)."""
        full = dict(self.env)
        full.update(env or {})
        full = {k: v for k, v in full.items() if v is not None}
        return subprocess.run(list(args), env=full, cwd=self.work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=RUN_TIMEOUT, preexec_fn=lambda: os.umask(umask), **kw)

    def start(self, *args, env=None):
        full = dict(self.env)
        full.update(env or {})
        p = subprocess.Popen(list(args), env=full, cwd=self.work, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(p)
        return p

    def install(self, cd=None, **kw):
        return self.run(os.path.join(cd or cd_tree(), "Linux", "bin", "instcon"), cd or cd_tree(), **kw)

    # -- what the stand-ins saw ------------------------------------------------
    def crontab(self):
        """Root's table in the stand-in, None when root has none."""
        return read(self.path("crontab.root"))

    def set_crontab(self, text):
        with open(self.path("crontab.root"), "w") as f:
            f.write(text)

    def break_crontab(self):
        open(self.path("crontab.broken"), "w").close()

    def crontab_writes(self):
        calls = (read(self.path("crontab.calls")) or "").splitlines()
        return [c for c in calls if not c.endswith("-l")]

    def signal_installer(self, tool, sig, when):
        """Makes the stand-in `tool` ("tar" or "crontab") send the installer
        sig at its `when` (tar: the nth run; crontab: "-l" or "write")."""
        with open(self.path(tool + ".signal"), "w") as f:
            f.write("%d %s" % (sig, when))

    def hang_crontab(self):
        open(self.path("crontab.hangs"), "w").close()

    def fail_monitor(self):
        open(self.path("kx7mon.fails"), "w").close()

    def keep_lock_after_kill(self):
        open(self.path("kx7mon.keeper"), "w").close()

    def run_monitor(self, home=None):
        """A monitor stand-in for this HOME (or another), as if started at
        boot; returns its pid once it holds the lock."""
        env = dict(self.env, HOME=home or self.home)
        os.makedirs(os.path.join(env["HOME"], ".orvanekx7"), exist_ok=True)
        before = len(self.monitor_starts())
        self.procs.append(subprocess.Popen([os.path.join(self.bin, "kx7mon")], env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True))
        starts = self.settled_monitor_starts(before + 1)
        pid = starts[-1]["pid"]
        lock = os.path.join(env["HOME"], ".orvanekx7", "kx7mon.lock")
        deadline = time.monotonic() + 10
        while not lock_held(lock) and time.monotonic() < deadline:
            time.sleep(0.02)
        return pid

    def let_pkill_kill(self):
        open(self.path("pkill.kills"), "w").close()

    def pkill_calls(self):
        return (read(self.path("pkill.calls")) or "").splitlines()

    def stop_monitors(self):
        """Ends every monitor stand-in (and lock keeper) this test started
        that still runs, and waits until each is gone."""
        pids = [r["pid"] for r in self.monitor_starts()]
        keeper = read(self.path("keeper.pid"))
        if keeper:
            pids.append(int(keeper))
        for pid in pids:
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    ours = self.root.encode() in f.read()
                if ours:
                    os.kill(pid, signal.SIGKILL)
            except OSError:
                continue
        deadline = time.monotonic() + 10
        while any(alive(pid) for pid in pids) and time.monotonic() < deadline:
            time.sleep(0.02)

    def running_monitors(self):
        """The monitor stand-ins started here that still run."""
        return [r for r in self.monitor_starts() if alive(r["pid"])]

    def monitor_starts(self):
        return [json.loads(line) for line in (read(self.path("kx7mon.starts")) or "").splitlines()]

    def settled_monitor_starts(self, expected):
        """The monitor stand-in's starts once `expected` have shown (they are
        detached, so they report a moment later) and a further half second
        brought no more."""
        deadline = time.monotonic() + 10
        while len(self.monitor_starts()) < expected and time.monotonic() < deadline:
            time.sleep(0.02)
        time.sleep(0.5)
        return self.monitor_starts()

    def tar_calls(self):
        return [line.split("\0") for line in (read(self.path("tar.calls")) or "").splitlines()]

    def pwned(self):
        """Files a command hidden in HOME's name would have made."""
        return [os.path.join(d, n) for d, _, names in os.walk(self.root) for n in names if n.startswith("PWNED")]
