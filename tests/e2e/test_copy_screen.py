"""The mirror copy screen from start to each of its ends: the caution
question, the progress screen, Esc with stop, pause or continue, the end
reports, the application log and the config file, and the ways in
("-v --copy", the main menu, a copy already running at start-up)."""

import re
import signal
import termios
import time
import unittest

import pexpect

from console_io import CLEAR, HEADER, MENU_PROMPT, Console
from kx7env import Env, wait_until

SECTORS = 976773168  # each simulated drive: 500.1 GB
HALF = SECTORS // 2
UNTOUCHED_CONFIG = "LAST_IM_TM= \n"
ESC_TIMEOUT = 20.0

CAUTION = ("Caution! You are about to copy only %d%% of the drive. You should change "
           "the copy percent to 100%% to assure that data will be identical. Are you "
           "sure you want to rebuild the drive?[y/N]: ")
FULL_QUESTION = ("\r    Do you want to STOP the copy, PAUSE and\n\r    continue later, "
                 "or CONTINUE the copy now? [s/p/C]: ")
BLOCK_QUESTION = "\r    Do you want to stop the copy? [y/N]: "
COMPLETED = "\r    Mirror Copy Completed Succesfully.\n"
STOPPED = "\r    Mirror Copy Stopped By User.\n"
RUNNING_LINE = "    Press 'Esc' to cancel.\n"
PROGRESS_END = "of total capacity).\n\n\r"
END_TEXTS = ("Completed Succesfully", "Stopped By User", "Failed During Rebuild")
NOT_ANSWERING = "    The KX7 unit is not answering; still trying...\n"

START = ("KX7 Console", "Started Mirror Copy from Ch 1 to Ch 2")
AGREED = ("KX7 Console", "User agreed to copy less than 100%.")
DONE = ("KX7 console", "Mirror Copy Completed")
STOPPED_LOG = ("KX7 console", "Mirror Copy Stopped By User")
DECLINED = ("KX7 Console", "Command line --copy: Mirror Copy not started: the user declined to copy less than 100%")
NOT_STARTED = ("KX7 Console", "Command line --copy: start of Mirror Copy not done: the unit refused it or did not "
               "answer and shows no copy")

STOP, PAUSE = 255, 254


def progress_screen(time_tail, done_gb, percent, total_gb, copy_percent, source=1):
    """One poll of a running copy, as drawn after the clear."""
    target = 2 if source == 1 else 1
    return (HEADER +
            "\r    Performing Mirror Imaging from Ch %d to Ch %d\n\r" % (source, target) +
            "    Press 'Esc' to cancel.\n\n\r" +
            "    - Time Reamaining... %s\n\n" % time_tail +
            "\r    %sGB Completed (%d%%) out of %sGB (%d%% of total capacity).\n\n\r"
            % (done_gb, percent, total_gb, copy_percent))


def log_entries(env):
    """(source, message) of every application log entry, oldest first."""
    entries = []
    for line in env.app_log().splitlines():
        if line:
            stamp, source, message = line.split(": ", 2)
            entries.append((source, message))
    return entries


def read_config(env):
    with open(env.path("config")) as f:
        return f.read()


def rebuild_subs(env):
    """Sub-commands of every rebuild/compare command the unit received."""
    return [r.sub for r in env.received() if r.cmd == 11]


class CopyScreenTest(unittest.TestCase):
    def setUp(self):
        self.env = None
        self.addCleanup(lambda: self.env.close())
        self.renew()

    def renew(self):
        """A fresh unit and HOME (for each case of a table)."""
        if self.env is not None:
            self.env.close()
        self.env = Env().__enter__()
        # Copies stand still until a test moves them on.
        self.env.ctl("copy", "rate", 0)

    # -- helpers -----------------------------------------------------------
    def copy_running(self):
        """Puts the unit into a running copy, as if started elsewhere."""
        self.env.ctl("copy", "start")

    def console(self, *args):
        return Console(self.env, *args)

    def reach_progress(self, con):
        """Output up to the first progress screen, and the terminal in the
        raw mode of the Esc poll (so keys are no longer echoed or buffered)."""
        out = con.upto(RUNNING_LINE)
        wait_until(lambda: not con.local_flags() & termios.ICANON, "raw mode", timeout=ESC_TIMEOUT)
        return out

    def press_esc(self, con, question):
        self.reach_progress(con)
        con.child.send("\x1b")
        con.upto(question)

    def expect_normal_terminal(self, con):
        flags = con.local_flags()
        for flag in (termios.ICANON, termios.ECHO, termios.ISIG):
            self.assertTrue(flags & flag, "terminal left raw")

    def finish_after_enter(self, con, end_text):
        """The end report, the wait for Enter in line mode, and the exit."""
        con.upto(end_text)
        con.wait_input()
        self.expect_normal_terminal(con)
        con.keys("\r")
        status, rest = con.finish()
        self.assertEqual(status, 0)
        return rest

    def assert_config_time(self, before):
        text = read_config(self.env)
        m = re.fullmatch(r"LAST_IM_TM= (\d+)\n", text)
        self.assertIsNotNone(m, text)
        self.assertTrue(before <= int(m.group(1)) <= time.time() + 1, text)

    # -- starting ----------------------------------------------------------
    def test_full_copy_to_completion(self):
        before = int(time.time())
        con = self.console("-v", "--copy")
        self.assertTrue(con.upto(" Sync Data\n\n").endswith(CLEAR + HEADER + " Sync Data\n\n"))
        # Nothing copied yet: no estimate, and no division by zero.
        self.assertEqual(con.screen(PROGRESS_END),
                         progress_screen("Calculating", "0.0", 0, "500.1", 100))
        self.env.ctl("copy", "set", HALF, SECTORS)
        con.upto("250.1GB Completed (50%) out of 500.1GB (100% of total capacity).\n\n\r")
        self.env.ctl("copy", "complete")
        rest = self.finish_after_enter(con, COMPLETED)
        self.assertEqual(rest, "\n\n")  # the echoed Enter, then the program's last line end
        self.assertEqual(rebuild_subs(self.env), [2])
        self.assertEqual(log_entries(self.env), [START, DONE])
        self.assert_config_time(before)

    def test_time_left_of_a_copy_joined_half_way(self):
        # The whole drive at this rate takes 1000 s; joined at 50%, 500 s
        # (8 minutes and some) are left, whatever was copied before.
        self.env.ctl("field", "copy_percent", 60)
        self.copy_running()
        self.env.ctl("copy", "set", HALF, SECTORS)
        self.env.ctl("copy", "rate", SECTORS // 1000)
        con = self.console("-v", "--copy")
        first = con.screen(PROGRESS_END)
        self.assertIn("    - Time Reamaining... Calculating\n\n", first)
        self.assertIn("(50%) out of 500.1GB (60% of total capacity)", first)
        # The estimate counts whole seconds: a few polls in it is within a
        # minute either way.
        for _ in range(5):
            screen = con.screen(PROGRESS_END)
        self.assertRegex(screen, r"    - Time Reamaining\.\.\. [789]  Minutes\n\n")

    def test_caution_question(self):
        # (copy type, copy percent, answer or None when no question, copy starts)
        cases = [
            (0, 1, "\r", False),
            (0, 50, "N", False),
            (0, 99, "y", True),
            (0, 99, "x", True),
            (0, 100, None, True),
            (1, 50, None, True),
            (1, 0, None, True),
            # A stored 0 is the whole drive.
            (0, 0, None, True),
        ]
        for copy_type, percent, answer, starts in cases:
            with self.subTest(copy_type=copy_type, percent=percent, answer=answer):
                self.renew()
                self.env.ctl("field", "copy_type", copy_type)
                self.env.ctl("field", "copy_percent", percent)
                con = self.console("-v", "--copy")
                if answer is None:
                    self.assertNotIn("Caution", con.upto(RUNNING_LINE))
                else:
                    con.upto(CAUTION % percent)
                    con.keys(answer)
                if not starts:
                    status, rest = con.finish()
                    self.assertEqual(status, 1)  # declined: nothing done
                    self.assertEqual(rebuild_subs(self.env), [])
                    self.assertEqual(log_entries(self.env), [DECLINED])
                    continue
                if answer is not None:
                    con.upto(RUNNING_LINE)
                self.env.ctl("copy", "complete")
                self.finish_after_enter(con, COMPLETED)
                self.assertEqual(rebuild_subs(self.env), [2])
                expected = ([AGREED] if answer else []) + [START, DONE]
                self.assertEqual(log_entries(self.env), expected)

    def test_copy_already_running_is_followed_not_started(self):
        self.env.ctl("field", "active_channel", 1)
        self.env.ctl("field", "copy_percent", 40)
        self.copy_running()  # no question for a running copy
        con = self.console("-v", "--copy")
        screen = con.screen(RUNNING_LINE)
        self.assertIn("from Ch 2 to Ch 1", screen)
        self.env.ctl("copy", "complete")
        self.finish_after_enter(con, COMPLETED)
        self.assertEqual(rebuild_subs(self.env), [])
        self.assertEqual(log_entries(self.env),
                         [("KX7 Console", "Started Mirror Copy from Ch 2 to Ch 1"), DONE])

    def test_start_refused(self):
        self.env.ctl("drive", 2, "absent")
        status, out = self.env.run_console("-v", "--copy")
        self.assertEqual(status, 255)
        self.assertIn(" Sync Data\n\nError copying active to non-active.\n", out)
        self.assertEqual(rebuild_subs(self.env), [2])
        self.assertEqual(log_entries(self.env), [NOT_STARTED])
        self.assertEqual(read_config(self.env), UNTOUCHED_CONFIG)

    def test_unit_unreadable_from_the_menu(self):
        con = self.console()
        con.upto(MENU_PROMPT)
        self.env.ctl("fault", "refuse", 5, 1, "only", 4)
        con.keys("2\r")
        self.assertEqual(con.screen("Unable to access KX7 unit.\n"),
                         HEADER + " Sync Data\n\nUnable to access KX7 unit.\n")
        con.upto(MENU_PROMPT)
        con.keys("0\r")
        self.assertEqual(con.finish()[0], 0)
        self.assertEqual(rebuild_subs(self.env), [])

    # -- Esc -----------------------------------------------------------------
    def test_esc_during_full_copy(self):
        # (answer, command sent, how the unit ends, report, end log entry)
        cases = [
            ("s", [STOP], None, STOPPED, STOPPED_LOG),
            ("S", [STOP], None, STOPPED, STOPPED_LOG),
            ("p", [PAUSE], None, None, None),
            ("\r", [], "complete", COMPLETED, DONE),
            ("x", [], "complete", COMPLETED, DONE),
        ]
        for answer, sent, unit_end, report, end_log in cases:
            with self.subTest(answer=answer):
                self.renew()
                self.copy_running()
                con = self.console("-v", "--copy")
                self.press_esc(con, FULL_QUESTION)
                con.keys(answer)
                wait_until(lambda: rebuild_subs(self.env) == sent, "the command", timeout=ESC_TIMEOUT)
                if unit_end:
                    con.upto(RUNNING_LINE)
                    self.env.ctl("copy", unit_end)
                if report:
                    self.finish_after_enter(con, report)
                else:
                    status, rest = con.finish()
                    self.assertEqual(status, 0)
                    self.assertFalse(any(t in rest for t in END_TEXTS), rest)
                self.assertEqual(rebuild_subs(self.env), sent)
                self.assertEqual(log_entries(self.env), [START] + ([end_log] if end_log else []))
                # Only a completed copy is recorded as the last image.
                if end_log != DONE:
                    self.assertEqual(read_config(self.env), UNTOUCHED_CONFIG)
                else:
                    self.assertNotEqual(read_config(self.env), UNTOUCHED_CONFIG)

    def test_esc_during_block_copy(self):
        # (answer, command sent, report)
        cases = [("y", [STOP], STOPPED), ("\r", [], COMPLETED), ("p", [], COMPLETED)]
        for answer, sent, report in cases:
            with self.subTest(answer=answer):
                self.renew()
                self.env.ctl("field", "copy_type", 1)
                self.copy_running()
                con = self.console("-v", "--copy")
                self.press_esc(con, BLOCK_QUESTION)
                con.keys(answer)
                wait_until(lambda: rebuild_subs(self.env) == sent, "the command", timeout=ESC_TIMEOUT)
                if report == COMPLETED:
                    con.upto(RUNNING_LINE)
                    self.env.ctl("copy", "complete")
                self.finish_after_enter(con, report)
                self.assertEqual(rebuild_subs(self.env), sent)
                end = STOPPED_LOG if report == STOPPED else DONE
                self.assertEqual(log_entries(self.env), [START, end])

    def test_stop_chosen_but_unit_ends_otherwise(self):
        # The unit refuses the stop; the copy then ends by itself, and is
        # reported as it ended.
        # (end request, report)
        cases = [
            (("copy", "complete"), COMPLETED),
            (("copy", "end", 4), None),
        ]
        for request, report in cases:
            with self.subTest(request=request):
                self.renew()
                self.copy_running()
                self.env.ctl("fault", "refuse", 6, 1, "only", 11)
                con = self.console("-v", "--copy")
                self.press_esc(con, FULL_QUESTION)
                con.keys("s")
                wait_until(lambda: rebuild_subs(self.env) == [STOP], "the stop", timeout=ESC_TIMEOUT)
                con.upto(RUNNING_LINE)  # the refused stop left the copy running
                self.env.ctl(*request)
                before = int(time.time())
                if report:
                    self.finish_after_enter(con, report)
                    self.assert_config_time(before)
                    self.assertEqual(log_entries(self.env), [START, DONE])
                else:
                    status, rest = con.finish()
                    self.assertEqual(status, 0)
                    self.assertFalse(any(t in rest for t in END_TEXTS), rest)
                    self.assertEqual(read_config(self.env), UNTOUCHED_CONFIG)
                    self.assertEqual(log_entries(self.env), [START])

    # -- ends without a wait -------------------------------------------------
    def test_drive_failure(self):
        # (failing channel, end status, how it fails)
        cases = [(2, 0, "failed"), (2, 2, "absent"), (1, 2, "failed")]
        for channel, status, how in cases:
            with self.subTest(channel=channel, status=status, how=how):
                self.renew()
                self.copy_running()
                con = self.console("-v", "--copy")
                self.reach_progress(con)
                self.env.ctl("copy", "fail", channel, status, how)
                text = "Channel %d Failed During Rebuild." % channel
                exit_status, rest = con.finish()
                self.assertEqual(exit_status, 0)
                self.assertIn("\r    %s\n" % text, rest)
                self.assertEqual(log_entries(self.env),
                                 [START, ("Drive Failed During Rebuild", text)])
                self.assertEqual(read_config(self.env), UNTOUCHED_CONFIG)

    def test_other_end_statuses_leave_silently(self):
        for status in range(3, 12):
            with self.subTest(status=status):
                self.renew()
                self.copy_running()
                con = self.console("-v", "--copy")
                self.reach_progress(con)
                self.env.ctl("copy", "end", status)
                exit_status, rest = con.finish()
                self.assertEqual(exit_status, 0)
                self.assertFalse(any(t in rest for t in END_TEXTS), rest)
                self.assertEqual(log_entries(self.env), [START])
                self.assertEqual(read_config(self.env), UNTOUCHED_CONFIG)

    # -- a unit that stops answering ------------------------------------------
    def test_unanswered_polls_are_not_an_end(self):
        before = int(time.time())
        con = self.console("-v", "--copy")
        self.reach_progress(con)
        self.env.ctl("fault", "noanswer", 0, "only", 4, 2)  # every array read, until cleared
        self.assertEqual(con.screen(NOT_ANSWERING), HEADER + NOT_ANSWERING)
        # The unit finishes meanwhile; the screen cannot know and keeps asking.
        self.env.ctl("copy", "complete")
        con.screen(NOT_ANSWERING)
        self.assertTrue(con.child.isalive())
        self.assertEqual(read_config(self.env), UNTOUCHED_CONFIG)
        # Esc is still answered while the unit is silent.
        con.child.send("\x1b")
        con.upto(FULL_QUESTION)
        con.keys("\r")  # continue
        con.upto(NOT_ANSWERING)
        self.assertEqual(rebuild_subs(self.env), [2])
        self.env.ctl("fault", "clear")
        self.finish_after_enter(con, COMPLETED)
        self.assert_config_time(before)
        entries = log_entries(self.env)
        self.assertEqual([e for e in entries if e[0] != "send_command_kx7"], [START, DONE])
        # One line per spell of silence: the Esc question's answered read
        # split the silence in two.
        silence = [e for e in entries if e[0] == "send_command_kx7"]
        self.assertEqual(len(silence), 2, entries)
        self.assertTrue(all(m.startswith("no answer from ") for _, m in silence), silence)

    def test_break_keys_in_the_copy_screen(self):
        # Ctrl-C ends the program as at a prompt; Ctrl-\ as the terminal's
        # quit key. Both put the terminal back, also while the unit is silent.
        cases = [("\x03", 0, None, False), ("\x1c", None, signal.SIGQUIT, False),
                 ("\x03", 0, None, True)]
        for key, status, sig, silent in cases:
            with self.subTest(key=key, silent=silent):
                self.renew()
                con = self.console()
                con.upto(MENU_PROMPT)
                con.keys("4\r")  # a line-mode screen, to read the saved settings
                con.keys("1\r")
                con.wait_input()
                saved = con.termios()
                con.keys("\r")
                con.keys("0\r")
                con.upto(MENU_PROMPT)
                self.copy_running()
                con.keys("2\r")
                self.reach_progress(con)
                if silent:
                    self.env.ctl("fault", "noanswer", 0, "only", 4, 2)
                    con.upto(NOT_ANSWERING)
                con.child.send(key)
                con.child.expect(pexpect.EOF)
                con.child.wait()
                self.assertEqual(con.child.exitstatus, status)
                self.assertEqual(con.child.signalstatus, sig)
                self.assertEqual(con.termios(), saved)
                self.assertEqual(read_config(self.env), UNTOUCHED_CONFIG)
                self.assertEqual(rebuild_subs(self.env), [])

    # -- start-up ------------------------------------------------------------
    def test_copy_running_at_start_up_comes_before_the_menu(self):
        self.copy_running()
        con = self.console()
        first = con.screen(RUNNING_LINE)
        self.assertNotIn("Main Menu", first)
        # Array reads that fail while following are retried in silence.
        self.env.ctl("fault", "refuse", 5, 2, "only", 4)
        wait_until(lambda: sum(r.outcome == "refused-5" for r in self.env.received()) == 2,
                   "two refused reads", timeout=ESC_TIMEOUT)
        self.env.ctl("copy", "complete")
        self.assertNotIn("Unable", con.upto(COMPLETED))
        con.keys("\r")
        self.assertIn("    Main Menu\n", con.screen(MENU_PROMPT))
        con.keys("0\r")
        self.assertEqual(con.finish()[0], 0)
        self.assertEqual(rebuild_subs(self.env), [])
        self.assertEqual(log_entries(self.env), [DONE])


if __name__ == "__main__":
    unittest.main()
