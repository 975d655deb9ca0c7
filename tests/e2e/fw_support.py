"""Support for the firmware tests: HEX files written by srec_cat, stand-ins
for pkill, kx7mon and systemctl first on PATH, and a real FTP server on
loopback.

    with Env() as env:
        stubs = MonitorStubs(env)            # pkill and kx7mon record here
        path, data = make_hex(env, 4096)     # srec_cat, 16-byte records
        ...
        assert stubs.lines() == ["pkill -9 kx7mon after 2", "start"]
"""

import os
import random
import shutil
import subprocess
import tempfile
import time

from console_io import CLEAR
from kx7env import Closing, read_text, stop_process
from smtp_sink import closed_port

STUB_WAIT = 10.0


class MonitorStubs:
    """pkill and kx7mon stand-ins first on the programs' PATH. pkill waits a
    little, then records how many buffers the unit had received by then: a
    program that does not wait for pkill has sent more."""

    def __init__(self, env, pkill_seconds=0.5):
        self.record = os.path.join(env.home, "monitor-record")
        sim = os.environ["KX7SIM"]
        env.stand_in("pkill",
              "sleep %s\ncount=$('%s' ctl '%s' log count)\necho \"pkill $* after $count\" >> '%s'\n"
              % (pkill_seconds, sim, env.sim_dir, self.record))
        env.stand_in("kx7mon", "echo start >> '%s'\n" % self.record)
        # No service manager runs the monitor unless a test says so.
        env.stand_in("systemctl", "exit 3\n")
        self.sim, self.sim_dir, self.env = sim, env.sim_dir, env
        # "clear" as console_io has it, also counting how often it runs.
        self.clear_runs = os.path.join(env.home, "clear-runs")
        env.stand_in("clear", "printf '%%s' '%s'\necho run >> '%s'\n" % (CLEAR, self.clear_runs))
        # The download offer fails at once unless a test serves files.
        env.env["KX7_FTP_HOST"] = closed_port()

    def service_runs(self):
        """From now on systemctl says kx7mon.service is active and records
        every other call with the buffers the unit had received by then."""
        self.env.stand_in("systemctl",
              "[ \"$1\" = is-active ] && exit 0\ncount=$('%s' ctl '%s' log count)\n"
              "echo \"systemctl $* after $count\" >> '%s'\n" % (self.sim, self.sim_dir, self.record))

    def lines(self):
        return read_text(self.record).splitlines()

    def clear_count(self):
        return len(read_text(self.clear_runs).splitlines())

    def wait_started(self):
        """The record once the monitor was started again (it is started
        without being waited for)."""
        deadline = time.monotonic() + STUB_WAIT
        while "start" not in self.lines() and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.lines()


def make_hex(env, length, base=0, block=16, seed=1, name="fw_U.hex", crlf=False):
    """A HEX file written by srec_cat in the home directory; returns its path
    and the data bytes."""
    data = bytes(random.Random(seed).getrandbits(8) for _ in range(length))
    work = tempfile.mkdtemp(dir=env.home)
    binary = os.path.join(work, "data.bin")
    with open(binary, "wb") as f:
        f.write(data)
    path = os.path.join(env.home, name)
    args = ["srec_cat", binary, "-binary", "-offset", str(base), "-o", path, "-intel",
            "-Output_Block_Size", str(block)]
    if crlf:
        args.append("-crlf")
    subprocess.run(args, check=True)
    shutil.rmtree(work)
    return path, data


def sent(env):
    """(command, sub-command) of every buffer the unit received."""
    return [(r.cmd, r.sub) for r in env.received()]


def flash_bytes(env, address, length):
    out = b""
    for at in range(0, length, 4096):
        n = min(4096, length - at)
        out += bytes(int(b, 16) for b in env.ctl("flash", "get", address + at, n).split())
    return out


class FtpServer(Closing):
    """pyftpdlib serving ROOT on loopback for the firmware account; it can
    be made to abort (426) or stall a transfer after some bytes."""

    def __init__(self, env):
        self.root = os.path.join(env.home, "ftp-root")
        self.log = os.path.join(env.home, "ftp-log")
        self.behaviour = os.path.join(env.home, "ftp-behaviour")
        os.makedirs(self.root)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ftp_server.py")
        self.proc = subprocess.Popen(["/usr/bin/python3", script, self.root, self.log, self.behaviour],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     stdin=subprocess.DEVNULL, text=True)
        self.port = int(self.proc.stdout.readline())
        env.env["KX7_FTP_HOST"] = "127.0.0.1:%d" % self.port

    def put(self, name, content):
        if isinstance(content, str):
            content = content.encode()
        with open(os.path.join(self.root, name), "wb") as f:
            f.write(content)

    def misbehave(self, name, mode, after_bytes):
        """mode "abort" or "stall" for downloads of name from now on."""
        with open(self.behaviour, "a") as f:
            f.write("%s %s %d\n" % (name, mode, after_bytes))

    def behave(self):
        if os.path.exists(self.behaviour):
            os.remove(self.behaviour)

    def events(self):
        return read_text(self.log).splitlines()

    def close(self):
        stop_process(self.proc)
        self.proc.stdout.close()
