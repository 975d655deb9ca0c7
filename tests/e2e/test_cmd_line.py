"""kx7-console's start-up checks and command-line mode, run as real processes
against kx7sim: exit statuses, messages and what reached the unit."""

import os
import unittest

from kx7env import Env, SharedEnvTestCase

REBUILD = 11
ONLY_ONE = "Only one of [--copy] [--stop] [--pause] [--percent] can be sent at once.\n"


def rebuilds(env):
    return [r.sub for r in env.received() if r.cmd == REBUILD]


class StartupChecks(unittest.TestCase):
    def test_refusals_before_the_unit_is_searched(self):
        with Env() as env:
            cases = [
                ("not root", {"USER": "alice"}, 1,
                 "You must be logged in as root to run this application.\n"),
                ("USER unset", {"USER": None}, 1,
                 "You must be logged in as root to run this application.\n"),
                ("HOME unset", {"HOME": None}, 1, "HOME variable is not set"),
            ]
            for name, changes, status, text in cases:
                with self.subTest(name), env.environment(**changes):
                    got, out = env.run_console("--percent", stdin="\n")
                    self.assertEqual(got, status)
                    self.assertIn(text, out)
            self.assertEqual(env.received(), [])

    def test_missing_config_file(self):
        with Env() as env:
            os.remove(env.path("config"))
            status, out = env.run_console("--percent")
            self.assertEqual(status, 1)
            self.assertEqual(out, "There's an error with your installation. Unable to find config file.\n")
            self.assertIn(": Finding Install Directory: There's an error with your installation. "
                          "Unable to find config file\n\n", env.app_log())
            self.assertEqual(env.received(), [])

    def test_unit_not_found(self):
        with Env(unit=False) as env:
            status, out = env.run_console("--percent")
            self.assertEqual(status, 255)
            self.assertEqual(out, "Unable to find KX7 unit. Application will close.\n")
            self.assertIn(": KX7 Application: Unable to find KX7 unit. Application will close.\n",
                          env.app_log())


    def test_serial_port_answers_when_no_volume_does(self):
        with Env(serial_only=True) as env:
            self.assertEqual(env.run_console("--stop"), (0, ""))
            got = env.received()
            self.assertEqual([r.cmd for r in got], [4, REBUILD])
            self.assertEqual({r.transport for r in got}, {"serial"})


class Options(SharedEnvTestCase):

    def run_cli(self, *args):
        return self.env.run_console(*args)

    def test_help_and_invalid_arguments(self):
        for args, first in [(["-h"], ""), (["--help"], ""), (["--copy", "-x"], "Invalid argument -x\n")]:
            with self.subTest(args=args):
                status, out = self.run_cli(*args)
                self.assertEqual(status, 0)
                self.assertTrue(out.startswith(first + "Usage: kx7-console [-v] [-h] [--help] [--copy] "
                                               "[--stop] [--pause] [--percent]\n\n"), out)
                self.assertIn("    --percent\t Returns cureent copy percent.", out)
        self.assertEqual(rebuilds(self.env), [])  # --copy -x performed nothing

    def test_long_argument_is_cut_before_it_is_printed(self):
        status, out = self.run_cli("-" + "y" * 150)
        self.assertEqual(status, 0)
        self.assertIn("Invalid argument -" + "y" * 98 + "\n", out)

    def test_more_than_one_action(self):
        for args, out_expected in [(["--copy", "--stop"], ""), (["-v", "--pause", "--percent"], ONLY_ONE)]:
            with self.subTest(args=args):
                self.assertEqual(self.run_cli(*args), (255, out_expected))
        self.assertEqual(rebuilds(self.env), [])

    def test_verbose_alone_does_nothing(self):
        self.assertEqual(self.run_cli("-v"), (0, "\n"))
        self.assertEqual(rebuilds(self.env), [])

    def test_copy_stop_pause_send_their_commands(self):
        for args, sub in [(["--copy"], 2), (["--stop"], 255), (["--pause"], 254)]:
            with self.subTest(args=args):
                self.env.ctl("log", "clear")
                self.assertEqual(self.run_cli(*args), (0, ""))
                self.assertEqual(rebuilds(self.env), [sub])

    def test_refused_commands(self):
        # Only the rebuild command is refused; the search is answered.
        for args, expected in [(["--stop"], (255, "")), (["--pause"], (255, "")),
                               (["--copy"], (0, "Error sending command.\n\n"))]:
            with self.subTest(args=args):
                self.env.ctl("fault", "refuse", 3, 1, "only", REBUILD)
                self.assertEqual(self.run_cli(*args), expected)

    def test_pause_with_block_copy_sends_nothing(self):
        self.env.ctl("field", "copy_type", 1)
        self.assertEqual(self.run_cli("--pause"), (0, "\n"))
        self.assertEqual(rebuilds(self.env), [])

    def test_percent(self):
        cases = [("idle", None, 0), ("a quarter", (25, 100), 25), ("almost", (999, 1000), 99),
                 ("no total", (0, 0), 0)]
        for name, counts, percent in cases:
            with self.subTest(name):
                self.env.ctl("reset")
                if counts:
                    self.env.ctl("copy", "start")
                    self.env.ctl("copy", "set", *counts)
                self.assertEqual(self.run_cli("--percent"), (percent, ""))
                self.assertEqual(self.run_cli("-v", "--percent"),
                                 (percent, "Current copy percent is %d\n" % percent))

    def test_percent_when_the_unit_does_not_answer(self):
        # The search is answered; the progress read never is.
        for args, expected in [(["--percent"], (0, "")),
                               (["-v", "--percent"], (0, "Unable to access KX7 unit.\n"))]:
            with self.subTest(args=args):
                self.env.ctl("fault", "noanswer", 20, "only", 4, 2)
                self.assertEqual(self.run_cli(*args), expected)


if __name__ == "__main__":
    unittest.main()
