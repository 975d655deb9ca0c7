"""The console's log screens against kx7sim: each log's menu, viewing a
device log (read from the unit into its file, shown through the viewer on
PATH), the failures, and clearing a log file."""

import os
import unittest

from console_io import CLEAR, HEADER, MENU_PROMPT, Console
from kx7env import SharedEnvTestCase

LOGS = [  # (Logs menu key, display name, file name, simulator name)
    ("1", "Application Log Buffer", "kx7_application.log", None),
    ("2", "Copy Compare Log Buffer", "kx7_cp_cmp.log", "cp_cmp"),
    ("3", "Event Log Buffer", "kx7_event.log", "event"),
    ("4", "Write Log Buffer", "kx7_write.log", "write"),
    ("5", "Host Error Log Buffer", "kx7_host_err.log", "host_err"),
    ("6", "Channel Error Log Buffer", "kx7_ch_err.log", "ch_err"),
]

VIEWER_PROMPT = ("\n    The file will be displayed using \"less\"\n"
                 "    Use the up/down arrow keys to scroll, 'q' to exit.\n"
                 "    Press enter to view.\n")


def log_menu(name):
    return (HEADER + "    %s\n\n" % name + "\t1. View Log file\n\t2. E-mail Log file\n"
            "\t3. Clear Log file\n\n\t0. Exit\n" + MENU_PROMPT)


class LogScreens(SharedEnvTestCase):

    def setUp(self):
        super().setUp()
        # A "less" that records its arguments and a copy of the file shown.
        self.shown = os.path.join(self.env.home, "shown")
        self.env.stand_in("less", 'echo "$@" > "%s.args"\ncat "$2" > "%s"\n' % (self.shown, self.shown))
        for name in (self.shown, self.shown + ".args"):
            if os.path.exists(name):
                os.remove(name)

    def open_log(self, key):
        con = Console(self.env)
        con.screen(MENU_PROMPT)
        con.keys("5\r")
        con.screen(MENU_PROMPT)
        con.keys(key + "\r")
        return con

    def read_shown(self):
        with open(self.shown) as f:
            return f.read()

    def test_each_log_has_its_menu(self):
        con = Console(self.env)
        con.screen(MENU_PROMPT)
        con.keys("5\r")
        logs = con.screen(MENU_PROMPT)
        for key, name, _, _ in LOGS:
            with self.subTest(log=name):
                con.keys(key + "\r")
                self.assertEqual(con.screen(MENU_PROMPT), log_menu(name))
                con.keys("7\r")  # not an item: drawn again
                self.assertEqual(con.screen(MENU_PROMPT), log_menu(name))
                con.keys("0\r")
                self.assertEqual(con.screen(MENU_PROMPT), logs)

    def test_view_reads_the_device_log_and_shows_it(self):
        self.env.ctl("log-blocks", "event", 2, 9)
        con = self.open_log("3")
        con.screen(MENU_PROMPT)
        con.keys("1\r")
        con.upto(VIEWER_PROMPT)
        con.keys("\r")
        self.assertEqual(con.screen(MENU_PROMPT), log_menu("Event Log Buffer"))
        text = self.read_shown()
        self.assertTrue(text.startswith("Contents of Event Log Buffer at "), text[:80])
        rows = [l for l in text.splitlines() if l.startswith("\t")][2:]  # past the column header
        self.assertEqual(len(rows), 64)  # two blocks of 32 rows
        self.assertTrue(rows[0].startswith("\t01   02   "), rows[0])  # valid, two blocks
        with open(self.shown + ".args") as f:
            self.assertEqual(f.read().split()[0], "--")
        with open(self.env.path("logs", "kx7_event.log")) as f:
            self.assertEqual(f.read(), text)

    def test_view_failures_keep_the_old_file(self):
        path = self.env.path("logs", "kx7_event.log")
        cases = [
            ("unit silent", ("fault", "noanswer", 100), "\n    Unable to access KX7 unit.\n", "old\n"),
            ("empty log", ("log-blocks", "event", 0), "\n    There is no information in Event Log Buffer\n", ""),
        ]
        for name, ctl, message, left in cases:
            with self.subTest(name):
                self.fresh_unit()
                with open(path, "w") as f:
                    f.write("old\n")
                con = self.open_log("3")
                con.screen(MENU_PROMPT)
                self.env.ctl(*ctl)
                con.keys("1\r")
                out = con.upto(message)
                self.assertNotIn(CLEAR, out)
                con.keys("\r")
                self.assertEqual(con.screen(MENU_PROMPT), log_menu("Event Log Buffer"))
                with open(path) as f:
                    self.assertEqual(f.read(), left)
                self.assertFalse(os.path.exists(self.shown))
                con.keys("0\r0\r0\r")

    def test_clear_then_view_the_application_log(self):
        con = self.open_log("1")
        con.screen(MENU_PROMPT)
        con.keys("3\r")
        con.upto("\n    Are you sure you want to clear the log file \" kx7_application.log\" [y/N]: ")
        con.keys("y")
        con.screen(MENU_PROMPT)
        con.keys("1\r")
        con.upto(VIEWER_PROMPT)
        con.keys("\r")
        con.screen(MENU_PROMPT)
        text = self.read_shown()
        self.assertTrue(text.startswith("Log Cleared at "), text)
        self.assertEqual(text.count("\n"), 2)
        self.assertEqual(self.env.received(), [r for r in self.env.received() if r.sub != 3])

    def test_clear_answered_no_keeps_the_file(self):
        path = self.env.path("logs", "kx7_ch_err.log")
        with open(path, "w") as f:
            f.write("kept\n")
        con = self.open_log("6")
        con.screen(MENU_PROMPT)
        con.keys("3\r")
        con.upto("[y/N]: ")
        con.keys("\r")
        con.screen(MENU_PROMPT)
        with open(path) as f:
            self.assertEqual(f.read(), "kept\n")


class ScriptLog(SharedEnvTestCase):
    """kx7-console --log NAME [--out FILE]."""

    def test_dump_to_standard_output_and_to_a_file(self):
        self.env.ctl("log-blocks", "ch_err", 1, 3)
        status, out = self.env.run_console("--log", "ch-err")
        self.assertEqual(status, 0, self.env.last_stderr)
        self.assertTrue(out.startswith("Contents of Channel Error Log Buffer at "), out[:80])
        self.assertEqual(len(out.splitlines()), 2 + 2 + 32)  # title, empty line, header, one block
        target = os.path.join(self.env.home, "dump with blank.txt")
        self.assertEqual(self.env.run_console("--log", "ch-err", "--out", target), (0, ""))
        with open(target) as f:
            self.assertEqual(f.read().splitlines()[2:], out.splitlines()[2:])

    def test_exit_statuses(self):
        self.env.ctl("log-blocks", "write", 0)
        cases = [
            (("--log", "write"), 2, ""),
            # A command line that cannot be carried out: status 2, its reason on standard error.
            (("--log", "app"), 2, "Unknown log app; the logs are cp-cmp, event, write, host-err, ch-err.\n"),
            (("--log",), 2, "The --log option needs a value.\n"),
            (("--out", "x"), 2, "The --out option goes with --log.\n"),
            (("--log", "event", "--percent"), 2, None),
        ]
        for args, status, err in cases:
            with self.subTest(args=args):
                self.assertEqual(self.env.run_console(*args), (status, ""))
                if err is not None:
                    self.assertEqual(self.env.last_stderr, err)
        self.env.ctl("fault", "noanswer", 100, "only", 4, 3)
        status, out = self.env.run_console("--log", "event")
        self.assertEqual((status, out), (255, ""))
        self.assertIn("Unable to access KX7 unit.", self.env.last_stderr)

    def test_blocks_that_could_not_be_read_are_a_status_of_their_own(self):
        self.env.ctl("log-blocks", "event", 3, 5)
        target = os.path.join(self.env.home, "event.txt")
        for args in (("--log", "event"), ("--log", "event", "--out", target)):
            with self.subTest(args=args):
                self.env.ctl("fault", "refuse", 5, 1, "only", 4, 3, 1)  # block 1
                status, out = self.env.run_console(*args)
                self.assertEqual(status, 3)
                if len(args) > 2:
                    with open(target) as f:
                        out = f.read()
                self.assertIn("\nUnable to read log block 1\n", out)
                self.assertEqual(len(out.splitlines()), 2 + 2 + 32 + 1 + 32)
                self.assertEqual(self.env.last_stderr, "1 block of the log could not be read.\n")


if __name__ == "__main__":
    unittest.main()
