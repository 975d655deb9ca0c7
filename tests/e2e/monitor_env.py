"""Harness for kx7mon's end-to-end tests: kx7sim, a throwaway HOME, a real
SMTP server on loopback, and monitors started from the build tree with the
test seams (never a real `kx7mon` found on PATH, never the real HOME).

    with MonitorEnv() as m:
        m.write_options(once=1, interval=0)
        m.env.ctl("field", "data_identical", "0")
        m.start()                         # KX7MON_CHECK_SECONDS=0.05
        mails = m.sink.wait_for(1)
        m.wait_checks(20)                 # twenty more status reads

Every monitor sends its syslog messages to m.syslog (a SyslogSink in the
test's HOME), never to the machine's /dev/log.

MonitorEnv(faketime=True) starts monitors under libfaketime with a clock
offset the test moves with shift_clock(seconds); the monitor runs in UTC.
Everything started is stopped at the end, whatever happens.
"""

import os
import subprocess
import time

from kx7env import Closing, Env, wait_until
from smtp_sink import SmtpSink
from syslog_sink import SyslogSink

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
CHECK_SECONDS = "0.05"


class MonitorEnv(Closing):
    def __init__(self, faketime=False, smtp=True, **env_args):
        self.faketime = faketime
        self.smtp = smtp
        self.env_args = env_args
        self.env = None
        self.sink = None
        self.syslog = None
        self.monitors = []
        self.offset = 0
        self.clock_file = None

    def __enter__(self):
        try:
            self.env = Env(**self.env_args).__enter__()
            self.sink = SmtpSink()
            if self.smtp:
                self.sink.start()
            self.syslog = SyslogSink(os.path.join(self.env.home, "syslog.sock"))
            self.clock_file = os.path.join(self.env.home, "faketime")
            self._write_clock()
        except BaseException:
            self.close()
            raise
        return self

    def close(self):
        for p in self.monitors:
            if p.poll() is None:
                p.kill()
            p.wait()
            for stream in (p.stdout, p.stderr):
                if stream:
                    stream.close()
        self.monitors = []
        if self.sink is not None:
            self.sink.stop()
        if self.syslog is not None:
            self.syslog.close()
        if self.env is not None:
            self.env.close()

    # -- files -------------------------------------------------------------
    def write_options(self, to="ops@example.com", sender="", smtp=None, subject="", once=1, interval=0,
                      daily=(12, 0, 0), line_end="\n"):
        smtp = self.sink.address if smtp is None else smtp
        lines = ["TO= " + to, "FROM= " + sender, "SMTP= " + smtp, "SUBJECT= " + subject,
                 "INTERVAL_VALUES= %d %d %d %d %d " % ((once, interval) + tuple(daily))]
        path = self.env.path("email-opts")
        with open(path + ".new", "w", newline="") as f:
            f.write("".join(line + line_end for line in lines))
        os.replace(path + ".new", path)

    def log_count(self, text):
        return self.env.app_log().count(text)

    # -- the clock ---------------------------------------------------------
    def _write_clock(self):
        with open(self.clock_file + ".new", "w") as f:
            f.write("%+d\n" % self.offset)
        os.replace(self.clock_file + ".new", self.clock_file)

    def shift_clock(self, seconds):
        """Moves the monitors' clock (wall and monotonic) on by seconds."""
        self.wait_idle()
        self.offset += int(seconds)
        self._write_clock()

    def set_clock(self, epoch):
        """Sets the monitors' clock to about the given time."""
        self.wait_idle()
        self.offset = int(epoch - time.time())
        self._write_clock()

    # -- monitors ----------------------------------------------------------
    def monitor_env(self, **extra):
        e = dict(self.env.env, KX7MON_CHECK_SECONDS=CHECK_SECONDS, KX7MON_SEARCH_SECONDS=CHECK_SECONDS,
                 KX7_SYSLOG_SOCKET=self.syslog.path)
        if self.faketime:
            asan = e.get("ASAN_OPTIONS", "")
            e.update(LD_PRELOAD=FAKETIME_LIB, FAKETIME_TIMESTAMP_FILE=self.clock_file, FAKETIME_NO_CACHE="1",
                     TZ="UTC", ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0")
        e.update(extra)
        return e

    def start(self, *args, **extra):
        p = subprocess.Popen([os.environ["KX7MON"]] + list(args), env=self.monitor_env(**extra),
                             cwd=self.env.home, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        self.monitors.append(p)
        return p

    def run(self, *args, timeout=120, **extra):
        """kx7mon run to its end: (status, stdout, stderr)."""
        r = subprocess.run([os.environ["KX7MON"]] + list(args), env=self.monitor_env(**extra),
                           cwd=self.env.home, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=timeout)
        return r.returncode, r.stdout, r.stderr

    def children(self):
        out = []
        for p in self.monitors:
            if p.poll() is None:
                try:
                    with open("/proc/%d/task/%d/children" % (p.pid, p.pid)) as f:
                        out += f.read().split()
                except FileNotFoundError:
                    pass
        return out

    def wait_idle(self):
        """Until no monitor has a mail child running."""
        wait_until(lambda: not self.children(), what="mail children to end")

    def received_count(self):
        return int(self.env.ctl("log", "count"))

    def wait_checks(self, n):
        """Until the unit has received n more command buffers (a check is one)."""
        target = self.received_count() + n
        wait_until(lambda: self.received_count() >= target, what="%d checks" % n)

    def wait_log(self, text, count=1):
        wait_until(lambda: self.log_count(text) >= count, what="%r in the application log" % text)
