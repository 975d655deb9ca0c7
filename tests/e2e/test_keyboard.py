"""The console's keyboard layer: number and letter answers, Ctrl-C and the
end of input at a prompt, and waiting for a key without spinning."""

import signal
import termios
import unittest

from console_io import MENU_PROMPT, Console
from kx7env import SharedEnvTestCase

RBLD_PROMPT = "\tEnter Number[10]: "  # the unit's rebuild release time is 10
RBLD_SET = "\n    Rebuild Release Time set to %d.\n"
RBLD_AGAIN = "    Please enter a number from 0 to 255.\n"  # above the prompt asked again
STARTUP_QUESTION = "\tDo you want to restore the default Startup settings?[y/N]: "
CANONICAL = termios.ICANON | termios.ECHO | termios.ISIG

# (keys typed, what the console echoes, the number read; None: out of the
#  0-255 range, so the screen asks again)
NUMBERS = [
    ("1234", "1234", 123),   # the fourth digit has no effect
    ("1x", "1", 9),          # a non-digit counts as -1: 10 x 1 - 1
    ("x", "", None),         # -1
    ("12x4", "124", 119),    # 100 + 20 - 1; the fourth key is echoed only
    ("999", "999", None),
    ("", "", 10),            # Enter alone: the default
    ("007", "007", 7),
]


class KeyboardTest(SharedEnvTestCase):

    def console_at(self, *keys):
        """A console at the main menu, then at the screen after each key."""
        con = Console(self.env)
        con.screen(MENU_PROMPT)
        for key in keys:
            con.keys(key)
        return con

    def test_numbers_typed_at_a_prompt(self):
        con = self.console_at("1\r")
        con.screen(MENU_PROMPT)
        con.keys("3\r")
        con.screen(MENU_PROMPT)
        for typed, echoed, value in NUMBERS:
            with self.subTest(typed=typed):
                con.keys("3\r")
                screen = con.screen(RBLD_PROMPT)
                self.assertEqual(con.wait_input(), "poll")  # waits, without spinning
                con.keys(typed + "\r")
                if value is None:
                    self.assertEqual(con.screen(RBLD_PROMPT), screen.replace(RBLD_PROMPT, RBLD_AGAIN + RBLD_PROMPT))
                    con.keys("\r")  # leave with the default
                    echoed, value = "", 10
                self.assertEqual(con.upto(RBLD_SET % value), echoed + "\n" + RBLD_SET % value)
                self.assertEqual(self.env.ctl("field", "rbld_release_time"), str(value))
                self.env.ctl("field", "rbld_release_time", 10)
                con.keys("\r")
                con.screen(MENU_PROMPT)

    def test_letter_answers_ignore_other_keys(self):
        con = self.console_at("1\r", "1\r")
        con.screen(MENU_PROMPT)
        con.keys("5\r")
        con.upto(STARTUP_QUESTION)
        con.keys("5-\x1b ")  # not letters: ignored, not echoed
        con.keys("Y")        # a letter ends the answer without Enter
        self.assertEqual(con.upto("reset to factory default values\n"),
                         "Y\n    Startup Options reset to factory default values\n")

    def test_ctrl_c_at_a_prompt_ends_and_restores_the_terminal(self):
        # At a number prompt and at a letter prompt; Ctrl-C ends with status
        # 0, Ctrl-\ by SIGQUIT as in line mode.
        for name, keys, prompt in (("number", ["1\r"], MENU_PROMPT),
                                   ("letter", ["1\r", "1\r", "5\r"], STARTUP_QUESTION)):
            for key, status, sig in (("\x03", 0, None), ("\x1c", None, signal.SIGQUIT)):
                with self.subTest(prompt=name, key=key):
                    con = self.console_at("4\r", "1\r")  # the array screen waits in line mode
                    self.assertEqual(con.wait_input(), "read")
                    saved = con.termios()
                    self.assertEqual(saved[3] & CANONICAL, CANONICAL)
                    con.keys("\r")
                    con.keys("0\r")
                    for k in keys:
                        con.keys(k)
                    con.upto(prompt)
                    self.assertEqual(con.wait_input(), "poll")
                    self.assertEqual(con.termios()[3] & CANONICAL, 0)  # raw at the prompt
                    con.keys(key)
                    self.assertEqual(con.finish()[0], status)
                    self.assertEqual(con.child.signalstatus, sig)
                    self.assertEqual(con.termios(), saved)

    def test_end_of_input_at_a_prompt_ends_the_program(self):
        status, out = self.env.run_console(stdin="", timeout=60)
        self.assertEqual(status, 0)
        self.assertEqual(out.count("    Main Menu\n"), 1)


if __name__ == "__main__":
    unittest.main()
