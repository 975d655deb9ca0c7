"""Driving kx7-console prompt by prompt on a pseudo-terminal.

Keys are sent only once the console is blocked reading its standard input:
each prompt first drops the keys already waiting, so keys sent earlier
could be lost. The console's "clear" is replaced by a stand-in that prints
CLEAR, so each screen can be cut out of the output exactly.

    with Env() as env:
        con = Console(env)
        screen = con.screen(MENU_PROMPT)     # text since the last clear
        con.keys("4\\r")
"""

import os
import stat
import struct
import termios
import time

import pexpect

CLEAR = "<clear>"
HEADER = "\t\tMirvox KX7 - Version 1.00.01\n\n"
MENU_PROMPT = "\tEnter choice [0]: "
WAIT_TIMEOUT = 30.0

SYS_READ = 0
SYS_POLL = 7
SYS_PPOLL = 271


def install_clear_stub(env):
    """Puts a "clear" first on the console's PATH that prints CLEAR."""
    bin_dir = os.path.join(env.home, "stub-bin")
    if not os.path.isdir(bin_dir):
        os.makedirs(bin_dir)
        stub = os.path.join(bin_dir, "clear")
        with open(stub, "w") as f:
            f.write("#!/bin/sh\nprintf '%s' '" + CLEAR + "'\n")
        os.chmod(stub, stat.S_IRWXU)
        env.env["PATH"] = bin_dir + os.pathsep + env.env.get("PATH", "/usr/bin:/bin")


def _reads_stdin(pid):
    """True when the process is blocked in read(2) on descriptor 0 or in a
    poll on descriptor 0 alone."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
        if len(fields) < 3 or fields[0] == "running":
            return False
        nr = int(fields[0])
        if nr == SYS_READ:
            return int(fields[1], 16) == 0
        if nr in (SYS_POLL, SYS_PPOLL) and int(fields[2], 16) == 1:
            with open("/proc/%d/mem" % pid, "rb") as mem:
                mem.seek(int(fields[1], 16))
                fd = struct.unpack("i", mem.read(4))[0]
            return fd == 0
    except (OSError, ValueError):
        pass
    return False


def normal(text):
    """Output as printed: the terminal's CR LF back to LF."""
    return text.replace("\r\n", "\n")


class Console:
    def __init__(self, env, *args):
        install_clear_stub(env)
        self.env = env
        self.child = env.spawn_console(*args, timeout=WAIT_TIMEOUT)

    def wait_input(self):
        """Returns once the console waits for a key or a line."""
        deadline = time.monotonic() + WAIT_TIMEOUT
        while not _reads_stdin(self.child.pid):
            if not self.child.isalive():
                raise AssertionError("kx7-console ended: " + repr(self.child.before))
            if time.monotonic() > deadline:
                raise AssertionError("kx7-console never waited for input")
            time.sleep(0.01)

    def keys(self, text):
        self.wait_input()
        self.child.send(text)

    def upto(self, text):
        """Output up to and including text (LF line ends)."""
        self.child.expect_exact(text)
        return normal(self.child.before + self.child.after)

    def screen(self, last):
        """The screen drawn since the last clear, up to and including last."""
        out = self.upto(last)
        assert CLEAR in out, "no clear before: " + repr(out)
        return out.rsplit(CLEAR, 1)[1]

    def local_flags(self):
        """The local-mode flags of the console's terminal."""
        return termios.tcgetattr(self.child.child_fd)[3]

    def termios(self):
        return termios.tcgetattr(self.child.child_fd)

    def finish(self):
        """Waits for the end; returns the exit status and the rest of the output."""
        self.child.expect(pexpect.EOF)
        rest = normal(self.child.before)
        self.child.close()
        return self.child.exitstatus, rest


def menu_screen(title, subtitle, lines, prompt=MENU_PROMPT):
    """A numbered menu exactly as drawn."""
    return HEADER + title + subtitle + "".join(lines) + prompt
