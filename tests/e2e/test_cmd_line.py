"""kx7-console's start-up checks and command-line mode, run as real processes
against kx7sim: exit statuses, messages and their streams, what reached the
unit and what the application log says of it."""

import os
import subprocess
import time
import unittest

from kx7env import NOBODY, Env, SharedEnvTestCase

REBUILD = 11
ONLY_ONE = ("Only one of [--copy] [--stop] [--pause] [--percent] [--status] [--log] [--check-hex] [--upgrade] "
            "[--check] [--get] [--set] can be sent at once.\n")
NAME_LINE = "kx7-console - manage a KX7 RAID-1 disk controller unit from a terminal\n"
USAGE = ("Usage: kx7-console [-v] [-h] [--help] [--copy] [--stop] [--pause] [--percent] [--version] "
         "[--status [--json]] [--log NAME [--out FILE]] [--check-hex FILE] [--upgrade FILE] "
         "[--check [-t|--timeout SECONDS] [-w|--warning RANGE] [-c|--critical RANGE]] "
         "[--get NAME|all [--json]] [--set NAME=VALUE]... [--unit PATH]\n")
UNREADABLE = "Unable to access KX7 unit.\n"
# The unit: no answer to any of the 20 tries of one rebuild command (it is
# not carried out), or to one read of the array buffer. (An unanswered
# configuration read would fail the search first: the in-process tests in
# tests/console cover --pause with one.)
NO_ANSWER_TO_REBUILD = [("fault", "noanswer", 20, "only", REBUILD)]
NO_ANSWER_TO_ARRAY_READ = [("fault", "noanswer", 20, "only", 4, 2)]
REFUSES_REBUILD = [("fault", "refuse", 3, 1, "only", REBUILD)]
COPY_RUNNING = [("copy", "rate", 1), ("copy", "start")]


def rebuilds(env):
    return [r.sub for r in env.received() if r.cmd == REBUILD]


class StartupChecks(unittest.TestCase):
    def test_refusals_before_the_unit_is_searched(self):
        with Env() as env:
            # Root is the effective user id: USER has no say either way.
            cases = [
                ("not root, USER says root", {}, NOBODY, 1,
                 "You must be logged in as root to run this application.\n"),
                ("not root, USER unset", {"USER": None}, NOBODY, 1,
                 "You must be logged in as root to run this application.\n"),
                ("HOME unset", {"HOME": None}, None, 1, "HOME variable is not set"),
            ]
            for name, changes, user, status, text in cases:
                with self.subTest(name), env.environment(**changes):
                    got, out = env.run_console("--percent", stdin="\n", user=user)
                    self.assertEqual(got, status)
                    self.assertIn(text, out)
            self.assertEqual(env.received(), [])
            for changes in ({"USER": None}, {"USER": "alice"}):
                with self.subTest("as root", **changes), env.environment(**changes):
                    self.assertEqual(env.run_console("-v", "--percent"), (0, "Current copy percent is 0\n"))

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

    def test_help_version_and_hex_check_need_nothing(self):
        # Not root, no installation, no unit: none of it is looked at.
        with Env(unit=False) as env:
            os.remove(env.path("config"))
            for args, status, start in [(["-h"], 0, NAME_LINE), (["--help"], 0, NAME_LINE),
                                        (["--copy", "--help", "-x"], 0, NAME_LINE),
                                        (["--version"], 0, "kx7-console (KX7 host suite) "),
                                        (["--check-hex", "no-such.hex"], 255, "")]:
                with self.subTest(args=args):
                    got, out = env.run_console(*args, stdin="", user=NOBODY)
                    self.assertEqual(got, status, out)
                    self.assertTrue(out.startswith(start), out)
            self.assertEqual(env.app_log(), "")

    def test_serial_port_answers_when_no_volume_does(self):
        with Env(serial_only=True) as env:
            self.assertEqual(env.run_console("--stop"), (0, ""))
            got = env.received()
            self.assertEqual([r.cmd for r in got], [4, REBUILD])
            self.assertEqual({r.transport for r in got}, {"serial"})


class ExitStatuses(SharedEnvTestCase):
    """One row per case: the arguments, what the unit does, the exit status,
    standard output (None: not looked at), the start of standard error, the
    rebuild commands the unit received (sub-commands) and the application-log
    entry the command line wrote (None: none)."""

    ROWS = [
        # name, args, unit, status, out, err, rebuilds, log
        ("help", ["-h"], [], 0, None, "", [], None),
        ("invalid argument after a valid one", ["--copy", "-x"], [], 2, "",
         "Invalid argument -x\n" + NAME_LINE, [], None),
        ("long argument cut", ["-" + "y" * 150], [], 2, "", "Invalid argument -" + "y" * 98 + "\n", [], None),
        ("more than one action", ["--copy", "--stop"], [], 2, "", ONLY_ONE, [], None),
        ("more than one action, verbose", ["-v", "--pause", "--percent"], [], 2, "", ONLY_ONE, [], None),
        ("more than one action, --get among them", ["--get", "all", "--stop"], [], 2, "", ONLY_ONE, [], None),
        # (Its JSON object on standard output: tests/e2e/test_status.py.)
        ("--json alone", ["--json"], [], 2, None, "The --json option goes with --status or --get.\n", [], None),
        ("an option without its value", ["--log"], [], 2, "", "The --log option needs a value.\n", [], None),
        ("-t without --check", ["--status", "-t", "5"], [], 2, "", "The -t, -w and -c options go with --check.\n",
         [], None),
        ("verbose alone", ["-v"], [], 0, "\n", "", [], None),
        ("copy", ["--copy"], [], 0, "", "", [2], "--copy: Mirror Copy started"),
        ("stop", ["--stop"], [], 0, "", "", [255], "--stop: Mirror Copy stopped"),
        ("pause", ["--pause"], [], 0, "", "", [254], "--pause: Mirror Copy paused"),
        ("copy refused", ["--copy"], REFUSES_REBUILD, 255, "Error sending command.\n", "", [2],
         "--copy: start of Mirror Copy not done: the unit refused the command"),
        ("stop refused", ["--stop"], REFUSES_REBUILD, 255, "", "", [255],
         "--stop: stop of Mirror Copy not done: the unit refused the command"),
        ("pause refused", ["--pause"], REFUSES_REBUILD, 255, "", "", [254],
         "--pause: pause of Mirror Copy not done: the unit refused the command"),
        ("copy unanswered, no copy runs", ["--copy"], NO_ANSWER_TO_REBUILD, 255, "Error sending command.\n", "",
         [2] * 20, "--copy: start of Mirror Copy not done: the unit did not answer and shows no change"),
        ("copy unanswered, the copy runs", ["--copy"], COPY_RUNNING + NO_ANSWER_TO_REBUILD, 0, "", "", [2] * 20,
         "--copy: Mirror Copy started"),
        ("stop unanswered, the copy still runs", ["--stop"], COPY_RUNNING + NO_ANSWER_TO_REBUILD, 255, "", "",
         [255] * 20, "--stop: stop of Mirror Copy not done: the unit did not answer and shows no change"),
        ("stop unanswered, no copy runs", ["--stop"], NO_ANSWER_TO_REBUILD, 0, "", "", [255] * 20,
         "--stop: Mirror Copy stopped"),
        ("pause unanswered, the copy still runs", ["--pause"], COPY_RUNNING + NO_ANSWER_TO_REBUILD, 255, "", "",
         [254] * 20, "--pause: pause of Mirror Copy not done: the unit did not answer and shows no change"),
        ("pause, block copy", ["--pause"], [("field", "copy_type", 1)], 0, "\n", "", [],
         "--pause: Mirror Copy not paused: a block copy cannot be paused"),
        ("percent, array unread", ["--percent"], NO_ANSWER_TO_ARRAY_READ, 255, "", "", [], None),
        ("percent, array unread, verbose", ["-v", "--percent"], NO_ANSWER_TO_ARRAY_READ, 255, UNREADABLE, "", [],
         None),
        ("verbose copy refused", ["-v", "--copy"], REFUSES_REBUILD, 255, None, "", [2],
         "--copy: start of Mirror Copy not done: the unit refused it or did not answer and shows no copy"),
        ("verbose copy, unit unread", ["-v", "--copy"], NO_ANSWER_TO_ARRAY_READ, 255, None, "", [],
         "--copy: Mirror Copy not started: unable to access KX7 unit"),
    ]

    def test_table(self):
        for name, args, unit, status, out, err, sent, log in self.ROWS:
            with self.subTest(name):
                self.fresh_unit()
                for request in unit:
                    self.env.ctl(*request)
                before = self.env.app_log()
                got, got_out = self.env.run_console(*args, stdin="")
                self.assertEqual(got, status, (got_out, self.env.last_stderr))
                if out is not None:
                    self.assertEqual(got_out, out)
                if err:
                    self.assertTrue(self.env.last_stderr.startswith(err), self.env.last_stderr)
                else:
                    self.assertEqual(self.env.last_stderr, "")
                self.assertEqual(rebuilds(self.env), sent)
                entries = [e for e in self.env.app_log()[len(before):].split("\n\n") if ": KX7 Console: " in e]
                self.assertEqual(len(entries), 0 if log is None else 1, entries)
                if log is not None:
                    self.assertTrue(entries[0].endswith(": KX7 Console: Command line " + log), entries)

    def test_help_names_every_option(self):
        status, out = self.env.run_console("--help")
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith(NAME_LINE + "\n" + USAGE), out)
        self.assertIn("    --percent\t Returns cureent copy percent.", out)
        for section in ("Exit status:\n", "Files:\n", "Environment:\n"):
            self.assertIn(section, out)

    def test_percent(self):
        cases = [("idle", None, 0), ("a quarter", (25, 100), 25), ("almost", (999, 1000), 99),
                 ("no total", (0, 0), 0)]
        for name, counts, percent in cases:
            with self.subTest(name):
                self.env.ctl("reset")
                if counts:
                    self.env.ctl("copy", "start")
                    self.env.ctl("copy", "set", *counts)
                self.assertEqual(self.env.run_console("--percent"), (percent, ""))
                self.assertEqual(self.env.run_console("-v", "--percent"),
                                 (percent, "Current copy percent is %d\n" % percent))

    def test_verbose_copy_into_a_pipe_has_no_terminal_sequences(self):
        self.env.ctl("copy", "rate", 4000000000)  # the whole drive in a second or less
        status, out = self.env.run_console("-v", "--copy", stdin="\n")
        self.assertEqual(status, 0, out)
        self.assertIn("Mirror Copy Completed Succesfully.", out)
        self.assertNotIn("\x1b", out)
        self.assertIn(": KX7 Console: Started Mirror Copy from Ch 1 to Ch 2\n", self.env.app_log())

    def test_verbose_copy_into_a_pipe_writes_a_line_per_change(self):
        # A copy that stands still for a few polls: one line says where it
        # stands, not one screen a second.
        self.env.ctl("copy", "rate", 0)
        self.env.ctl("copy", "start")
        self.env.ctl("copy", "set", 488386584, 976773168)
        console = subprocess.Popen([os.environ["KX7_CONSOLE"], "-v", "--copy"], env=self.env.env, cwd=self.env.home,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            time.sleep(3.5)
            self.env.ctl("copy", "complete")
            out, err = console.communicate("\n", timeout=60)
        finally:
            if console.poll() is None:
                console.kill()
                console.wait()
        self.assertEqual(console.returncode, 0, err)
        lines = out.splitlines()
        self.assertEqual([line for line in lines if "Performing Mirror Imaging" in line],
                         ["    Performing Mirror Imaging from Ch 1 to Ch 2"], out)
        self.assertEqual([line for line in lines if "GB Completed" in line],
                         ["    250.1GB Completed (50%) out of 500.1GB (100% of total capacity). "
                          "- Time Reamaining... Calculating"], out)
        self.assertIn("Mirror Copy Completed Succesfully.", out)


if __name__ == "__main__":
    unittest.main()
