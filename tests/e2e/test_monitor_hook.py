"""kx7mon's alert hook against kx7sim: the program named by KX7MON_HOOK (or
ALERT_HOOK in .orvanekx7/kx7mon-settings) runs on each change of state with
the change in its environment, and one that hangs or fails never stops the
monitor's checks."""

import os
import unittest

from kx7env import read_text, wait_until
from monitor_env import MonitorEnv

RECORD = '''#!/bin/sh
echo "$1|$KX7_EVENT|$KX7_CHANNEL|$KX7_SERIAL|$KX7_UNIT_SERIAL|$KX7_MESSAGE" >> "%s"
'''
UNIT_SERIAL = "00A7C31E5B90D2F4"
DRIVE2 = "ZS7K2B0049913"


def write_script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)
    return path


class Hook(unittest.TestCase):
    def recorded(self, path, count):
        wait_until(lambda: len(read_text(path).splitlines()) >= count, what="%d hook runs" % count)
        return [line.split("|") for line in read_text(path).splitlines()]

    def test_each_change_runs_the_hook_with_the_change(self):
        with MonitorEnv() as m:
            record = os.path.join(m.env.home, "events")
            hook = write_script(os.path.join(m.env.home, "hook"), RECORD % record)
            m.write_options(once=1)
            m.start(KX7MON_HOOK=hook)
            m.wait_checks(5)
            self.assertEqual(read_text(record), "")  # a healthy unit at start is no change
            m.env.ctl("drive", 2, "failed")
            runs = self.recorded(record, 2)
            self.assertEqual(runs, [
                ["drive-failed", "drive-failed", "2", DRIVE2, UNIT_SERIAL,
                 "channel 2 failed: Zentra ZS500-7K2, serial number " + DRIVE2],
                ["mirror-broken", "mirror-broken", "2", DRIVE2, UNIT_SERIAL, "channel 2 failed; mirror not intact"],
            ])
            before = len(runs)
            m.env.ctl("drive", 2, "ok")
            runs = self.recorded(record, before + 2)
            self.assertEqual([r[1] for r in runs[before:]], ["drive-working", "mirror-restored"])
            self.assertEqual(runs[-1][5], "mirror restored: DATA IS IDENTICAL")
            before = len(runs)
            m.env.ctl("fault", "unplug")
            m.wait_log("unable to read the KX7 unit's status")
            m.env.ctl("fault", "plug")
            runs = self.recorded(record, before + 2)
            self.assertEqual([(r[1], r[2], r[4]) for r in runs[before:]],
                             [("unit-lost", "", UNIT_SERIAL), ("unit-back", "", UNIT_SERIAL)])
            m.wait_checks(20)
            self.assertEqual(len(read_text(record).splitlines()), before + 2)  # each change once

    def test_the_setting_in_the_data_directory(self):
        with MonitorEnv() as m:
            record = os.path.join(m.env.home, "events")
            hook = write_script(os.path.join(m.env.home, "hook"), RECORD % record)
            settings = m.env.path("kx7mon-settings")
            with open(settings, "w") as f:
                f.write("# the site's pager\nALERT_HOOK=%s\nALERT_HOOK_SECONDS=5\n" % hook)
            m.write_options(once=1)
            m.start()
            m.wait_checks(3)
            m.env.ctl("drive", 1, "absent")
            runs = self.recorded(record, 2)
            self.assertEqual([(r[1], r[2]) for r in runs], [("drive-absent", "1"), ("mirror-broken", "1")])
            # A file others may change is not trusted: said once, nothing run.
            os.chmod(settings, 0o666)
            m.env.ctl("drive", 1, "ok")
            m.wait_log("kx7mon-settings may be changed by other users (mode 0666); no alert hook is run")
            m.env.ctl("drive", 1, "absent")
            m.wait_checks(20)
            self.assertEqual(len(read_text(record).splitlines()), 2)
            self.assertEqual(m.log_count("may be changed by other users"), 1)

    def test_a_hook_that_hangs_or_fails_does_not_stop_the_checks(self):
        with MonitorEnv() as m:
            started = os.path.join(m.env.home, "started")
            hook = write_script(os.path.join(m.env.home, "hook"),
                                '#!/bin/sh\necho "$1" >> "%s"\n'
                                '[ "$1" = mirror-broken ] && exec sleep 600\n'
                                'echo "no pager for $1" >&2\nexit 4\n' % started)
            m.write_options(once=1)
            m.start(KX7MON_HOOK=hook, KX7MON_HOOK_SECONDS="2")
            m.wait_checks(3)
            m.env.ctl("field", "data_identical", 0)
            wait_until(lambda: "mirror-broken" in read_text(started), what="the hook to start")
            m.wait_checks(20)  # checks go on while it hangs
            m.sink.wait_for(1)  # and so does mail
            m.wait_log("alert hook %s for mirror-broken stopped: it did not end within 2 seconds" % hook)
            m.env.ctl("field", "data_identical", 1)
            m.wait_log("alert hook %s for mirror-restored failed with exit status 4: no pager for mirror-restored"
                       % hook)
            m.wait_checks(10)
            # Nothing of the hook is left behind.
            wait_until(lambda: not m.children(), what="the hook's watcher to be reaped")


if __name__ == "__main__":
    unittest.main()
