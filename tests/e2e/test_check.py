"""kx7-console --check against kx7sim, as a monitoring system runs it: one
line, its exit status, and performance data parsed as such a system does."""

import os
import re
import subprocess
import unittest

from kx7env import Env, SharedEnvTestCase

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


def run_check(env, *extra, stdin=subprocess.DEVNULL):
    """kx7-console --check; (status, stdout). stdin may be a descriptor that
    never gives a character: the check must not wait for one."""
    r = subprocess.run([os.environ["KX7_CONSOLE"], "--check"] + list(extra), env=env.env, cwd=env.home,
                       stdin=stdin, capture_output=True, text=True, timeout=60)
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

    def test_unit_not_answering_is_unknown(self):
        self.env.ctl("fault", "noanswer", 20, "only", 4, 2)
        self.assertEqual(run_check(self.env), (3, "KX7 UNKNOWN - KX7 unit not answering\n"))

    def test_counts_as_one_action(self):
        # Refused before the unit is even looked for.
        self.assertEqual(run_check(self.env, "--percent"), (255, ""))
        self.assertEqual(self.env.received(), [])


class Refusals(unittest.TestCase):
    """Every refusal before the unit is read is one UNKNOWN line, status 3,
    and nothing waits for a key (standard input stays open and silent)."""

    def test_start_up_refusals_and_no_unit(self):
        with Env(unit=False) as env:
            read_end, write_end = os.pipe()
            try:
                cases = [
                    ("not root", {"USER": "alice"}, "must run as root (USER is not root)"),
                    ("USER unset", {"USER": None}, "must run as root (USER is not root)"),
                    ("HOME unset", {"HOME": None}, "HOME is not set; no data directory"),
                    ("no unit", {}, "KX7 unit not found"),
                ]
                for name, changes, text in cases:
                    with self.subTest(name), env.environment(**changes):
                        self.assertEqual(run_check(env, stdin=read_end), (3, "KX7 UNKNOWN - " + text + "\n"))
                os.remove(env.path("config"))
                self.assertEqual(run_check(env, stdin=read_end),
                                 (3, "KX7 UNKNOWN - installation config file not found\n"))
            finally:
                os.close(read_end)
                os.close(write_end)


if __name__ == "__main__":
    unittest.main()
