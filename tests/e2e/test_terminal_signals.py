"""SIGTERM, SIGHUP and SIGINT sent by kill while the console has the terminal
in raw mode (at a menu prompt, in the copy screen, in the middle of an
exchange with the unit): the saved terminal settings are put back, and the
program still ends by the signal."""

import os
import signal
import termios
import time
import unittest

import pexpect

from console_io import MENU_PROMPT, Console
from kx7env import SharedEnvTestCase

RUNNING_LINE = "    Press 'Esc' to cancel.\n"
WAIT_TIMEOUT = 30.0


class TerminalSignalsTest(SharedEnvTestCase):

    def console_with_saved_settings(self):
        """A console back at the main menu, and the terminal settings it
        keeps as its saved ones (read while it waits in line mode)."""
        con = Console(self.env)
        con.upto(MENU_PROMPT)
        con.keys("4\r")
        con.keys("1\r")  # the array screen waits for Enter in line mode
        con.wait_input()
        saved = con.termios()
        con.keys("\r")
        con.keys("0\r")
        return con, saved

    def in_copy_screen(self, con):
        self.env.ctl("copy", "rate", 0)
        self.env.ctl("copy", "start")
        con.keys("2\r")
        con.upto(RUNNING_LINE)
        deadline = time.monotonic() + WAIT_TIMEOUT
        while con.local_flags() & termios.ICANON:  # not yet polling for Esc
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.02)

    def mid_exchange(self, con):
        """In the copy screen, with the console waiting for a slow answer."""
        self.in_copy_screen(con)
        self.env.ctl("fault", "slow", 3000)
        count = len(self.env.received())
        deadline = time.monotonic() + WAIT_TIMEOUT
        while len(self.env.received()) == count:  # the next poll has reached the unit
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.02)

    def at_menu_prompt(self, con):
        con.wait_input()

    def test_signals_put_the_terminal_back(self):
        cases = [
            (signal.SIGTERM, self.at_menu_prompt),
            (signal.SIGHUP, self.at_menu_prompt),
            (signal.SIGINT, self.at_menu_prompt),
            (signal.SIGTERM, self.in_copy_screen),
            (signal.SIGHUP, self.mid_exchange),
            (signal.SIGINT, self.mid_exchange),
        ]
        for sig, where in cases:
            with self.subTest(signal=sig.name, where=where.__name__):
                self.fresh_unit()
                con, saved = self.console_with_saved_settings()
                where(con)
                self.assertNotEqual(con.termios(), saved)  # raw now
                os.kill(con.child.pid, sig)
                con.child.expect(pexpect.EOF)
                con.child.wait()
                self.assertEqual(con.child.signalstatus, sig)
                self.assertEqual(con.termios(), saved)


if __name__ == "__main__":
    unittest.main()
