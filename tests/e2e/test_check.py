"""kx7-console --check against kx7sim, as a monitoring system runs it: one
line, its exit status, and performance data parsed as such a system does."""

import fcntl
import glob
import os
import re
import subprocess
import unittest

from kx7env import NOBODY, Env, SharedEnvTestCase

READ = 4
# 'label'=value[UOM];[warn];[crit];[min];[max], separated by blanks.
PERF_ITEM = re.compile(r"^([a-z0-9_]+)=(-?\d+(?:\.\d+)?)([a-zA-Z%]*)((?:;[^; ]*){0,4})$")
LINE = re.compile(r"^KX7 (OK|WARNING|CRITICAL|UNKNOWN) - ([^|\n]+?)(?: \| (.+))?\n\Z")
STATUS_WORDS = ["OK", "WARNING", "CRITICAL", "UNKNOWN"]


def parse_check(out):
    """(state word, text, {label: (value, unit, thresholds...)}) of one check line."""
    m = LINE.match(out)
    if not m:
        raise AssertionError("not a check line: %r" % out)
    perf = {}
    for item in (m.group(3) or "").split():
        p = PERF_ITEM.match(item)
        if not p:
            raise AssertionError("bad performance data %r in %r" % (item, out))
        perf[p.group(1)] = (int(p.group(2)), p.group(3)) + tuple(p.group(4).split(";")[1:])
    return m.group(1), m.group(2), perf


def run_check(env, *extra, stdin=subprocess.DEVNULL, user=None):
    """kx7-console --check; (status, stdout). stdin may be a descriptor that
    never gives a character: the check must not wait for one. user: a user
    id to run it as."""
    as_user = {} if user is None else {"user": user, "group": user, "extra_groups": []}
    r = subprocess.run([os.environ["KX7_CONSOLE"], "--check"] + list(extra), env=env.env, cwd=env.home,
                       stdin=stdin, capture_output=True, text=True, timeout=120, **as_user)
    return r.returncode, r.stdout


class CheckAgainstTheUnit(SharedEnvTestCase):

    def check(self):
        status, out = run_check(self.env)
        word, text, perf = parse_check(out)
        self.assertEqual(STATUS_WORDS[status], word, out)
        return status, text, perf

    def test_states_and_their_status(self):
        cases = [
            ("healthy", [], 0, "mirror DATA IS IDENTICAL, both drives ok", (0, 0, 0)),
            ("copy running", [("copy", "start"), ("copy", "set", 250, 1000)], 1,
             "mirror copy running, 25% done", (25, 0, 0)),
            ("copy pending", [("copy", "pending")], 1, "mirror copy pending", (0, 0, 0)),
            ("broken mirror", [("field", "data_identical", 0)], 2, "mirror DATA NOT IDENTICAL", (0, 0, 0)),
            ("not in mirror mode", [("field", "mirror_mode", 0)], 2, "mirror NOT IN MIRROR MODE", (0, 0, 0)),
            ("failed channel, copy running", [("copy", "start"), ("drive", 2, "failed")], 2,
             "channel 2 failed", None),
            ("absent channel", [("drive", 1, "absent")], 2, "channel 1 absent", (0, 0, 0)),
            # The configuration's byte counts with the two array counters.
            ("errors counted", [("drive", 2, "errors", 3, 4), ("field", "err_extra_ch2", 2)], 1,
             "mirror DATA IS IDENTICAL, channel 2 error count 9", (0, 0, 9)),
        ]
        for name, setup, status, text, figures in cases:
            with self.subTest(name):
                self.fresh_unit()
                for words in setup:
                    self.env.ctl(*words)
                got_status, got_text, perf = self.check()
                self.assertEqual((got_status, got_text), (status, text))
                self.assertEqual(set(perf), {"copy_percent", "ch1_errors", "ch2_errors"})
                self.assertEqual(perf["copy_percent"][1:], ("%", "", "", "0", "100"))
                if figures is not None:
                    self.assertEqual((perf["copy_percent"][0], perf["ch1_errors"][0], perf["ch2_errors"][0]),
                                     figures)
                # A check only reads.
                self.assertEqual({r.cmd for r in self.env.received()}, {READ})

    def test_copy_paused_and_array_statuses(self):
        cases = [
            # A paused copy is named with the share it holds.
            ("copy paused", [("copy", "start"), ("copy", "set", 400, 1000), ("copy", "pause")], 1,
             "mirror copy paused, 40% done", 40),
            # The mirror bytes say identical, the status has no word or reports a fault.
            ("status without a word", [("field", "array_status", 255)], 1,
             "mirror DATA IS IDENTICAL, array status 255 unknown", 0),
            ("copy ended with an error", [("copy", "end", 3), ("field", "data_identical", 1)], 1,
             "mirror DATA IS IDENTICAL, array status REBUILD COMPLETED WITH ERROR", 0),
            ("drive failed during the copy", [("copy", "end", 8), ("field", "data_identical", 1)], 1,
             "mirror DATA IS IDENTICAL, array status DRIVE FAILED DURING REBUILD", 0),
        ]
        for name, setup, status, text, percent in cases:
            with self.subTest(name):
                self.fresh_unit()
                for words in setup:
                    self.env.ctl(*words)
                got_status, got_text, perf = self.check()
                self.assertEqual((got_status, got_text), (status, text))
                self.assertEqual(perf["copy_percent"][0], percent)

    def test_thresholds_of_the_error_counters(self):
        self.env.ctl("drive", 1, "errors", 3, 4)  # 7 on channel 1
        cases = [
            ([], 1, "mirror DATA IS IDENTICAL, channel 1 error count 7", ()),
            (["-w", "10", "-c", "20"], 0, "mirror DATA IS IDENTICAL, both drives ok", ("10", "20")),
            (["--warning", "5", "--critical", "20"], 1, "mirror DATA IS IDENTICAL, channel 1 error count 7",
             ("5", "20")),
            (["-w", "5", "-c", "6"], 2, "mirror DATA IS IDENTICAL, channel 1 error count 7", ("5", "6")),
            (["-c", "@7:7"], 2, "mirror DATA IS IDENTICAL, channel 1 error count 7", ("0", "@7:7")),
        ]
        for args, status, text, thresholds in cases:
            with self.subTest(args=args):
                got_status, out = run_check(self.env, *args)
                word, got_text, perf = parse_check(out)
                self.assertEqual((got_status, word, got_text), (status, STATUS_WORDS[status], text))
                self.assertEqual(perf["ch1_errors"][0], 7)
                self.assertEqual(perf["ch1_errors"][2:4], thresholds)

    def test_unit_not_answering_is_unknown(self):
        self.env.ctl("fault", "noanswer", 20, "only", 4, 2)
        self.assertEqual(run_check(self.env), (3, "KX7 UNKNOWN - KX7 unit not answering\n"))

    def test_a_command_line_it_cannot_carry_out_is_unknown(self):
        # A check's status 2 means CRITICAL: a refused command line is
        # UNKNOWN, before the unit is even looked for.
        only_one = ("Only one of [--copy] [--stop] [--pause] [--percent] [--status] [--log] [--check-hex] "
                    "[--upgrade] [--check] [--get] [--set] can be sent at once.")
        cases = [
            (["--percent"], only_one),
            (["-t", "0"], 'The time limit "0" is not a whole number of seconds from 1 to 3600.'),
            (["-t", "ten"], 'The time limit "ten" is not a whole number of seconds from 1 to 3600.'),
            (["-w", "10:5"], '"10:5" is not a threshold range (10, 10:, ~:10, 10:20 or @10:20).'),
            (["-c"], "The -c option needs a value."),
            (["--bogus"], "Invalid argument --bogus"),
        ]
        for args, why in cases:
            with self.subTest(args=args):
                self.assertEqual(run_check(self.env, *args), (3, "KX7 UNKNOWN - " + why + "\n"))
        self.assertEqual(self.env.received(), [])


class Refusals(unittest.TestCase):
    """Every refusal before the unit is read is one UNKNOWN line, status 3,
    and nothing waits for a key (standard input stays open and silent)."""

    def test_start_up_refusals_and_no_unit(self):
        with Env(unit=False) as env:
            read_end, write_end = os.pipe()
            try:
                # Root is the effective user id: USER has no say either way.
                cases = [
                    ("not root, USER says root", {}, NOBODY, "must run as root (effective user id 65534)"),
                    ("USER unset, as root", {"USER": None}, None, "KX7 unit not found"),
                    ("USER another user's, as root", {"USER": "alice"}, None, "KX7 unit not found"),
                    ("HOME unset", {"HOME": None}, None, "HOME is not set; no data directory"),
                    ("no unit", {}, None, "KX7 unit not found"),
                ]
                for name, changes, user, text in cases:
                    with self.subTest(name), env.environment(**changes):
                        self.assertEqual(run_check(env, stdin=read_end, user=user),
                                         (3, "KX7 UNKNOWN - " + text + "\n"))
                os.remove(env.path("config"))
                self.assertEqual(run_check(env, stdin=read_end),
                                 (3, "KX7 UNKNOWN - installation config file not found\n"))
            finally:
                os.close(read_end)
                os.close(write_end)


class TimeLimit(unittest.TestCase):
    """-t: the whole check within its time limit, or UNKNOWN and why. An
    exchange under way is finished (no command file is left behind), none
    is begun past the limit."""

    def reads(self, env):
        return [r.sub for r in env.received() if r.cmd == READ]

    def test_a_slow_unit(self):
        with Env(serial=False) as env:
            env.ctl("fault", "slow", 1500)  # each answer 1.5 s late
            # The search's read of the configuration fits in 2 s; the array's
            # is begun before the limit and finished after it.
            self.assertEqual(run_check(env, "-t", "2"),
                             (3, "KX7 UNKNOWN - timed out after 2 s: the unit answered too slowly\n"))
            self.assertEqual(self.reads(env), [0, 2])
            self.assertEqual(os.listdir(env.volume), [])
            # Within the default 10 s the same unit is judged.
            env.ctl("log", "clear")
            status, out = run_check(env)
            self.assertEqual((status, parse_check(out)[1]), (0, "mirror DATA IS IDENTICAL, both drives ok"))
            self.assertEqual(self.reads(env), [0, 2])

    def test_a_unit_that_never_answers(self):
        with Env() as env:
            env.ctl("fault", "noanswer", 0)  # every try, until cleared
            # 1 s: less than the 20 tries of one exchange take.
            self.assertEqual(run_check(env, "--timeout", "1"),
                             (3, "KX7 UNKNOWN - timed out after 1 s: the unit did not answer\n"))
            # The retries ended at the limit, and no serial port was tried after it.
            got = env.received()
            self.assertLess(len(got), 20)
            self.assertEqual({r.transport for r in got}, {"file"})

    def test_another_program_holding_the_exchange_lock(self):
        with Env(serial=False) as env:
            self.assertEqual(run_check(env)[0], 0)  # leaves the unit's lock file
            locks = glob.glob(os.path.join(env.home, "kx7-*.lock"))
            self.assertEqual(len(locks), 1, locks)
            with open(locks[0]) as held:
                fcntl.flock(held, fcntl.LOCK_EX)
                env.ctl("log", "clear")
                self.assertEqual(run_check(env, "-t", "2"),
                                 (3, "KX7 UNKNOWN - timed out after 2 s: another program held the unit's "
                                     "exchange lock\n"))
            self.assertEqual(env.received(), [])


if __name__ == "__main__":
    unittest.main()
