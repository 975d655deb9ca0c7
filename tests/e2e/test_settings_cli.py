"""kx7-console --get and --set against kx7sim, asserting on the buffers the
unit received: one --set call reads the configuration, writes it once with
only the named settings' bytes changed and reads it back; values are given
as people read them (numbers in the setting's unit, choices by word);
refusals write nothing; what --get all gives, fed back through --set,
changes nothing; two scripts setting at once never undo each other."""

import json
import os
import subprocess
import threading
import unittest

from kx7env import SharedEnvTestCase

READ, WRITE = 4, 5
CONFIG_SUB = 0
DATA = 256  # the data block of a command buffer
COPY_PERCENT, REJECT_COUNT = 16, 62

# key, a value as a script may give it, the configuration bytes it must
# become (written here from the unit's layout, not from the program) and
# what --get prints afterwards: the form --set takes.
EVERY_KEY = [
    ("baud_rate", "9600", {4: 0}, "9600"),
    ("image_copy_type", "block", {27: 1}, "block"),
    ("lazy_drive_delay", "7", {6: 7}, "7"),
    ("hardware_logs", "Disabled", {22: 0}, "disabled"),  # the text the menus show is taken too
    ("buzzer_mode", "CONTINUOUS", {70: 1}, "continuous"),
    ("buzzer_off_at_start", "180", {14: 0x20, 15: 0xBF}, "3m"),  # 3 minutes in seconds; 180000 ms, its low 16 bits
    ("beep_on_time", "10", {72: 3}, "10"),
    ("beep_off_time", "5s", {74: 2}, "5"),
    ("beep_if_drive_failed", "disabled", {7: 0}, "disabled"),
    ("beep_if_single_mode", "disabled", {8: 0}, "disabled"),
    ("copy_percent", "37", {16: 37}, "37"),
    ("reject_count", "100", {62: 100}, "100"),
    ("rebuild_release_time", "255", {52: 255}, "255"),
]

# Stored values no menu offers: a copy percentage of 0 (the whole drive),
# a time off that is no whole minute, codes no choice stands for, numbers
# out of range. (control request words, the form --get prints)
OFF_TABLE = [
    (("set", "config", 16, "00"), ("copy_percent", "100")),
    (("field", "buzzer_off_time", 59999), ("buzzer_off_at_start", "stored:59999")),
    (("field", "beep_on_time", 7), ("beep_on_time", "stored:7")),
    (("field", "buzzer_mode", 9), ("buzzer_mode", "stored:9")),
    (("field", "lazy_delay", 42), ("lazy_drive_delay", "stored:42")),
    (("field", "reject_count", 200), ("reject_count", "200")),
]


class Settings(SharedEnvTestCase):

    def config(self):
        return bytes.fromhex("".join(self.env.ctl("get", "config", 0, 512).split()))

    def writes(self):
        """The data blocks of the configuration writes received."""
        return [self.env.received_bytes(r.index)[DATA:DATA + 512] for r in self.env.received()
                if (r.cmd, r.sub) == (WRITE, CONFIG_SUB)]

    def get_all_json(self):
        status, out = self.env.run_console("--get", "all", "--json")
        self.assertEqual(status, 0, self.env.last_stderr)
        return json.loads(out)

    def assert_only_bytes_changed(self, before, written, expected):
        changed = {i: written[i] for i in range(512) if written[i] != before[i]}
        self.assertEqual(changed, expected)

    def test_every_key_changes_only_its_bytes(self):
        self.assertEqual([row[0] for row in EVERY_KEY], list(self.get_all_json()))
        for key, value, expected, shown in EVERY_KEY:
            with self.subTest(key):
                self.fresh_unit()
                before = self.config()
                self.assertEqual(self.env.run_console("--set", "%s=%s" % (key, value)), (0, ""),
                                 self.env.last_stderr)
                written = self.writes()
                self.assertEqual(len(written), 1)
                self.assert_only_bytes_changed(before, written[0], expected)
                self.assert_only_bytes_changed(before, self.config(), expected)
                self.assertEqual(self.env.run_console("--get", key), (0, shown + "\n"))
                # What --get printed is what --set takes: nothing more to write.
                self.env.ctl("log", "clear")
                self.assertEqual(self.env.run_console("--set", "%s=%s" % (key, shown)), (0, ""))
                self.assertEqual(self.writes(), [])

    def test_many_sets_are_one_write_read_back(self):
        before = self.config()
        status, out = self.env.run_console("-v", "--set", "copy_percent=60", "--set", "baud_rate=19200")
        self.assertEqual((status, out), (0, "Settings written: baud_rate=19200, copy_percent=60\n"))
        got = self.env.received()
        # The search's read, the read under the unit's lock, the write, the read back.
        self.assertEqual([(r.cmd, r.sub) for r in got], [(READ, 0), (READ, 0), (WRITE, 0), (READ, 0)])
        self.assert_only_bytes_changed(before, self.writes()[0], {4: 1, 16: 60})
        self.assertIn(": Command Line Settings: Settings baud_rate=19200, copy_percent=60: written\n",
                      self.env.app_log())
        status, out = self.env.run_console("-v", "--set", "copy_percent=60")
        self.assertEqual((status, out), (0, "Settings already so: copy_percent=60\n"))

    def test_json_gives_the_value_and_the_text_shown(self):
        status, out = self.env.run_console("--get", "buzzer_mode", "--json")
        self.assertEqual(status, 0)
        self.assertEqual(json.loads(out), {"buzzer_mode": {"value": "on_off", "text": "Beep On/Off"}})
        values = self.get_all_json()
        self.assertEqual(values["beep_off_time"], {"value": 2, "text": "2 Seconds"})
        self.assertEqual(values["buzzer_off_at_start"], {"value": "1m", "text": "1 Minute"})
        self.assertEqual(values["baud_rate"], {"value": 38400, "text": "38400"})
        self.assertEqual(values["copy_percent"], {"value": 100, "text": "100"})

    def test_refusals_write_nothing(self):
        cases = [
            (["--set", "bogus=1"], 'Unknown setting "bogus"; the settings are baud_rate, '),
            (["--set", "copy_percent=0"], '"0" is not a value of copy_percent: give a whole number from 1 to 100.'),
            (["--set", "copy_percent=101"], "from 1 to 100"),
            (["--set", "reject_count=abc"], '"abc" is not a value of reject_count'),
            (["--set", "baud_rate=115200"],
             '"115200" is not a value of baud_rate: give one of 9600, 19200, 38400.'),
            # A choice's place in its list is no value any more.
            (["--set", "baud_rate=2"], '"2" is not a value of baud_rate'),
            (["--set", "buzzer_mode=1"],
             '"1" is not a value of buzzer_mode: give one of disable, continuous, on_off.'),
            (["--set", "beep_if_single_mode=0"], '"0" is not a value of beep_if_single_mode'),
            (["--set", "beep_on_time=3"],
             '"3" is not a value of beep_on_time: give one of 1, 2, 5, 10 (seconds).'),
            (["--set", "buzzer_off_at_start=7"], "is not a value of buzzer_off_at_start"),
            (["--set", "buzzer_off_at_start=stored:59999"], '"stored:59999" is not a value of buzzer_off_at_start'),
            (["--set", "copy_percent"], 'The --set option takes NAME=VALUE, not "copy_percent".'),
            # One bad value refuses the whole call, also the good ones before it.
            (["--set", "baud_rate=9600", "--set", "lazy_drive_delay=11"], "is not a value of lazy_drive_delay"),
            (["--set", "copy_percent=50", "--set", "copy_percent=60"],
             "The setting copy_percent is given twice; give each setting once."),
            (["--get", "Baud_Rate"], 'Unknown setting "Baud_Rate"'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.env.ctl("log", "clear")
                self.assertEqual(self.env.run_console(*args), (2, ""))
                self.assertIn(message, self.env.last_stderr)
                self.assertEqual(self.writes(), [])

    def test_unanswered_write_is_not_reported_as_done(self):
        # Never answered, never carried out: the unit is read again and does
        # not hold the value.
        self.env.ctl("fault", "noanswer", 20, "only", WRITE)
        self.assertEqual(self.env.run_console("--set", "copy_percent=40")[0], 255)
        self.assertIn("Settings not written: the unit did not answer the write.", self.env.last_stderr)
        self.assertEqual(self.config()[16], 100)
        self.assertIn("copy_percent=40: not written, the unit did not answer the write", self.env.app_log())

    def test_get_all_fed_back_changes_nothing(self):
        # Away from the factory state first, with values no menu offers, so a
        # round trip has something to keep.
        self.assertEqual(self.env.run_console("--set", "beep_off_time=10", "--set", "image_copy_type=block",
                                              "--set", "hardware_logs=disabled")[0], 0)
        for request, _ in OFF_TABLE:
            self.env.ctl(*request)
        before = self.config()
        values = self.get_all_json()
        for _, (key, word) in OFF_TABLE:
            self.assertEqual(str(values[key]["value"]), word, key)
        self.assertEqual(values["buzzer_off_at_start"]["text"], "unknown (stored 59999)")
        status, plain = self.env.run_console("--get", "all")
        self.assertEqual(status, 0)
        self.assertEqual(plain.splitlines(), ["%s=%s" % (k, v["value"]) for k, v in values.items()])
        feeds = {"json": ["%s=%s" % (k, v["value"]) for k, v in values.items()], "plain": plain.splitlines()}
        for name, pairs in feeds.items():
            with self.subTest(name):
                self.env.ctl("log", "clear")
                argv = [word for pair in pairs for word in ("--set", pair)]
                self.assertEqual(self.env.run_console(*argv), (0, ""), self.env.last_stderr)
                self.assertEqual(self.writes(), [])  # nothing to change: the unit is not written
                self.assertEqual(self.config(), before)
        with self.subTest("one change among them"):
            pairs = [p for p in plain.splitlines() if not p.startswith("rebuild_release_time=")]
            argv = [word for pair in pairs + ["rebuild_release_time=3"] for word in ("--set", pair)]
            self.assertEqual(self.env.run_console(*argv), (0, ""), self.env.last_stderr)
            self.assert_only_bytes_changed(before, self.config(), {52: 3})

    def test_usage_names_the_options_and_every_key(self):
        status, out = self.env.run_console("--help")
        self.assertEqual(status, 0)
        for word in ["--check", "--get NAME", "--set NAME=VALUE", "disable, continuous, on_off",
                     "0m, 1m, 2m, 3m, 4m, 5m, 6m (minutes)"] + [row[0] for row in EVERY_KEY]:
            self.assertIn(word, out)

    def test_racing_sets_never_undo_each_other(self):
        # Two scripts, each setting its own value over and over: a call that
        # read before the other's write and wrote after it would put the
        # other's old value back. The unit answers a little late, so the
        # calls overlap.
        self.env.ctl("fault", "slow", 5)
        before = self.config()
        plans = {"copy_percent": list(range(10, 20)), "reject_count": list(range(20, 30))}
        results = {key: [] for key in plans}

        def run(key):
            for value in plans[key]:
                r = subprocess.run([os.environ["KX7_CONSOLE"], "--set", "%s=%d" % (key, value)], env=self.env.env,
                                   cwd=self.env.home, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   timeout=120)
                results[key].append((value, r.returncode, r.stderr))

        threads = [threading.Thread(target=run, args=(key,)) for key in plans]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for key, runs in results.items():
            self.assertEqual([(v, 0, "") for v, _, _ in runs], runs, key)
        # Each write, in the order the unit carried them out, changes one
        # setting of what the unit held: never the other script's.
        state = before
        writes = self.writes()
        self.assertEqual(len(writes), 20)
        for written in writes:
            changed = {i for i in range(512) if written[i] != state[i]}
            self.assertIn(changed, ({COPY_PERCENT}, {REJECT_COUNT}))
            state = written
        final = self.config()
        self.assertEqual((final[COPY_PERCENT], final[REJECT_COUNT]), (19, 29))


if __name__ == "__main__":
    unittest.main()
