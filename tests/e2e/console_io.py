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
import struct
import termios
import time

import pexpect

CLEAR = "<clear>"
HEADER = "\t\tMirvox KX7 - Version 1.00.01\n\n"
MENU_PROMPT = "\tEnter choice [0]: "
PRESS_ENTER = "    Press Enter to continue. "  # where a screen of information waits
WAIT_TIMEOUT = 30.0

# x86-64 system call numbers, as /proc/PID/syscall shows them.
SYS_READ = 0
SYS_POLL = 7
SYS_PPOLL = 271


def install_clear_stub(env):
    """Puts a "clear" first on the console's PATH that prints CLEAR, unless a
    test has put its own there."""
    if not os.path.exists(os.path.join(env.home, "stub-bin", "clear")):
        env.stand_in("clear", "printf '%s' '" + CLEAR + "'\n")


def stdin_wait(pid):
    """How the process waits for its standard input: "read" when blocked in
    read(2) on descriptor 0 (line mode), "poll" when blocked without a time
    limit in a poll on descriptor 0 alone (a key at a prompt), else None."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
        if len(fields) < 4 or fields[0] == "running":
            return None
        nr, arg0, arg1, arg2 = int(fields[0]), int(fields[1], 16), int(fields[2], 16), int(fields[3], 16)
        if nr == SYS_READ and arg0 == 0:
            return "read"
        no_limit = (nr == SYS_POLL and arg2 == 0xFFFFFFFF) or (nr == SYS_PPOLL and arg2 == 0)
        if no_limit and arg1 == 1:
            with open("/proc/%d/mem" % pid, "rb") as mem:
                mem.seek(arg0)
                fd = struct.unpack("i", mem.read(4))[0]
            return "poll" if fd == 0 else None
    except (OSError, ValueError):
        pass
    return None


def _sleeps(pid):
    """How many times the process has gone to sleep so far."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def normal(text):
    """Output as printed: the terminal's CR LF back to LF."""
    return text.replace("\r\n", "\n")


class Console:
    def __init__(self, env, *args):
        install_clear_stub(env)
        self.env = env
        self.child = env.spawn_console(*args, timeout=WAIT_TIMEOUT)
        self._sleeps_at_send = None

    def wait_input(self):
        """Returns how the console waits for a key or a line, once it does.
        After keys were sent, that is a new wait: the console has gone to
        sleep again since."""
        deadline = time.monotonic() + WAIT_TIMEOUT
        while True:
            how = stdin_wait(self.child.pid)
            if how and _sleeps(self.child.pid) != self._sleeps_at_send:
                return how
            if not self.child.isalive():
                raise AssertionError("kx7-console ended: " + repr(self.child.before))
            if time.monotonic() > deadline:
                raise AssertionError("kx7-console never waited for input")
            time.sleep(0.01)

    def keys(self, text):
        self.wait_input()
        self._sleeps_at_send = _sleeps(self.child.pid)
        self.child.send(text)

    def upto(self, text):
        """Output up to and including text (LF line ends)."""
        self.child.expect_exact(text.replace("\n", "\r\n"))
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
        """The settings of the console's terminal."""
        return termios.tcgetattr(self.child.child_fd)

    def leave(self, menus=2):
        """Answers 0 at each of `menus` menu prompts in turn (a submenu's,
        then the main menu's) and waits for the end, as finish() does."""
        for _ in range(menus):
            self.screen(MENU_PROMPT)
            self.keys("0\r")
        return self.finish()

    def finish(self):
        """Waits for the end; returns the exit status and the rest of the output."""
        self.child.expect(pexpect.EOF)
        rest = normal(self.child.before)
        # The terminal stays open (the Env closes it) so that its settings
        # can still be read.
        return self.child.wait(), rest


def menu_screen(title, subtitle, lines, prompt=MENU_PROMPT):
    """A numbered menu exactly as drawn."""
    return HEADER + title + subtitle + "".join(lines) + prompt
