"""kx7-console --get and --set against kx7sim, asserting on the buffers the
unit received: one --set call is one read and one write of the whole
configuration in which only the named settings' bytes change; refusals
write nothing; what --get all gives, fed back through --set, changes nothing."""

import json
import unittest

from kx7env import SharedEnvTestCase

READ, WRITE = 4, 5
CONFIG_SUB = 0
DATA = 256  # the data block of a command buffer

# key, a value as a script may give it, the configuration bytes it must
# become (written here from the unit's layout, not from the program) and
# what --get prints afterwards.
EVERY_KEY = [
    ("baud_rate", "9600", {4: 0}, "9600"),
    ("image_copy_type", "block", {27: 1}, "Block"),
    ("lazy_drive_delay", "7 Seconds", {6: 7}, "7 Seconds"),
    ("hardware_logs", "Disabled", {22: 0}, "Disabled"),
    ("buzzer_mode", "1", {70: 1}, "Beep Continously"),
    ("buzzer_off_at_start", "3 Minutes", {14: 0x20, 15: 0xBF}, "3 Minutes"),  # 180000 ms, its low 16 bits
    ("beep_on_time", "10 Seconds", {72: 3}, "10 Seconds"),
    ("beep_off_time", "5 Seconds", {74: 2}, "5 Seconds"),
    ("beep_if_drive_failed", "Disabled", {7: 0}, "Disabled"),
    ("beep_if_single_mode", "0", {8: 0}, "Disabled"),
    ("copy_percent", "37", {16: 37}, "37"),
    ("reject_count", "100", {62: 100}, "100"),
    ("rebuild_release_time", "255", {52: 255}, "255"),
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
                self.assertEqual(self.env.run_console("--set", "%s=%s" % (key, value)), (0, ""))
                written = self.writes()
                self.assertEqual(len(written), 1)
                self.assert_only_bytes_changed(before, written[0], expected)
                self.assert_only_bytes_changed(before, self.config(), expected)
                self.assertEqual(self.env.run_console("--get", key), (0, shown + "\n"))

    def test_many_sets_are_one_read_modify_write(self):
        before = self.config()
        status, out = self.env.run_console("-v", "--set", "copy_percent=50", "--set", "baud_rate=19200",
                                           "--set", "copy_percent=60")
        self.assertEqual((status, out), (0, "Settings written: baud_rate=19200, copy_percent=60\n"))
        got = self.env.received()
        # The search's read, the read of the change, its write.
        self.assertEqual([(r.cmd, r.sub) for r in got], [(READ, 0), (READ, 0), (WRITE, 0)])
        self.assert_only_bytes_changed(before, self.writes()[0], {4: 1, 16: 60})
        self.assertIn(": Command Line Settings: Settings baud_rate=19200, copy_percent=60: written\n",
                      self.env.app_log())

    def test_refusals_write_nothing(self):
        cases = [
            (["--set", "bogus=1"], 'Unknown setting "bogus"; the settings are baud_rate, '),
            (["--set", "copy_percent=0"], '"0" is not a value of copy_percent: give a whole number from 1 to 100.'),
            (["--set", "copy_percent=101"], "from 1 to 100"),
            (["--set", "reject_count=abc"], '"abc" is not a value of reject_count'),
            (["--set", "baud_rate=115200"],
             '"115200" is not a value of baud_rate: give one of "9600", "19200", "38400" (or its number, 0 to 2).'),
            (["--set", "buzzer_off_at_start=7"], "is not a value of buzzer_off_at_start"),
            (["--set", "copy_percent"], 'The --set option takes NAME=VALUE, not "copy_percent".'),
            # One bad value refuses the whole call, also the good ones before it.
            (["--set", "baud_rate=9600", "--set", "lazy_drive_delay=11"], "is not a value of lazy_drive_delay"),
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
        # Away from the factory state first, so a round trip has something to keep.
        self.assertEqual(self.env.run_console("--set", "buzzer_off_at_start=5", "--set", "copy_percent=77",
                                              "--set", "buzzer_mode=Disable")[0], 0)
        before = self.config()
        values = self.get_all_json()
        self.assertEqual((values["buzzer_off_at_start"], values["copy_percent"], values["buzzer_mode"]),
                         ("5 Minutes", 77, "Disable"))
        status, plain = self.env.run_console("--get", "all")
        self.assertEqual(status, 0)
        self.assertEqual(plain.splitlines(), ["%s=%s" % (k, v) for k, v in values.items()])
        feeds = {"json": ["%s=%s" % kv for kv in values.items()], "plain": plain.splitlines()}
        for name, pairs in feeds.items():
            with self.subTest(name):
                self.env.ctl("log", "clear")
                argv = [word for pair in pairs for word in ("--set", pair)]
                self.assertEqual(self.env.run_console(*argv), (0, ""))
                self.assertEqual(self.writes(), [])  # nothing to change: the unit is not written
                self.assertEqual(self.config(), before)

    def test_usage_names_the_options_and_every_key(self):
        status, out = self.env.run_console("--help")
        self.assertEqual(status, 0)
        for word in ["--check", "--get NAME", "--set NAME=VALUE"] + [row[0] for row in EVERY_KEY]:
            self.assertIn(word, out)


if __name__ == "__main__":
    unittest.main()
