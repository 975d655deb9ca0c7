"""Where the programs look for the unit: --unit, KX7_UNIT and the data
directory's unit file name it, and then nothing else is written to; what a
start reads of the unit; the monitor watching a named unit."""

import os
import unittest

from kx7env import SharedEnvTestCase, read_text
from monitor_env import MonitorEnv, wait_until

PLANTED = "not written to"
SILENT_VOLUMES = 12
NOT_FOUND = "Unable to find KX7 unit. Application will close.\n"


def silent_volumes(env, count=SILENT_VOLUMES):
    """count plain directories, each with a command file planted in it, and a
    mount table listing them ahead of the unit's volume."""
    volumes = []
    for i in range(count):
        path = os.path.join(env.home, "silent%d" % i)
        os.makedirs(path, exist_ok=True)
        with open(os.path.join(path, "kx7cmd"), "w") as f:
            f.write(PLANTED)
        volumes.append(path)
    table = os.path.join(env.home, "mounts.silent")
    with open(table, "w") as f:
        for i, path in enumerate(volumes):
            f.write("/dev/sd%s1 %s ext4 rw 0 0\n" % (chr(ord("a") + i), path))
        f.write("/dev/kx7sim %s fuse rw 0 0\n" % env.volume)
    return volumes, table


def written(volumes):
    return [v for v in volumes if read_text(os.path.join(v, "kx7cmd")) != PLANTED]


class StartReads(SharedEnvTestCase):

    def test_the_searchs_configuration_read_is_not_repeated(self):
        # After the search's read of the configuration, each command reads
        # only what the search did not: the array for the state, nothing for
        # a setting.
        for args, reads in ((("--status",), [0, 2]), (("--status", "--json"), [0, 2]), (("--check",), [0, 2]),
                            (("--get", "all"), [0]), (("--get", "copy_percent", "--json"), [0])):
            with self.subTest(args):
                self.env.ctl("log", "clear")
                status, out = self.env.run_console(*args)
                self.assertEqual(status, 0, out + self.env.last_stderr)
                sent = self.env.received()
                self.assertEqual([(r.cmd, r.sub) for r in sent], [(4, sub) for sub in reads])


class NamedUnit(SharedEnvTestCase):

    def setUp(self):
        super().setUp()
        self.volumes, table = silent_volumes(self.env)
        self.saved = dict(self.env.env)
        self.env.env["KX7_MOUNTS"] = table
        unit_file = self.env.path("unit")
        if os.path.exists(unit_file):
            os.remove(unit_file)

    def tearDown(self):
        self.env.env = self.saved

    def test_every_way_of_naming_the_unit_leaves_other_volumes_alone(self):
        with open(self.env.path("unit"), "w") as f:
            f.write(self.env.volume + "\n")
        for how, args, env in (("--unit", ("--unit", self.env.volume), {}),
                               ("KX7_UNIT", (), {"KX7_UNIT": self.env.volume}),
                               ("unit file", (), {})):
            with self.subTest(how), self.env.environment(**env):
                self.env.ctl("log", "clear")
                status, out = self.env.run_console(*(args + ("--status", "--json")))
                self.assertEqual(status, 0, out)
                self.assertEqual(len(self.env.received()), 2)
                self.assertEqual(written(self.volumes), [])

    def test_a_named_unit_that_does_not_answer_is_an_error_that_says_so(self):
        silent = self.volumes[3]
        missing = os.path.join(self.env.home, "no-such-volume")
        line = "The KX7 unit %s (named by KX7_UNIT) does not answer.\n" % silent
        with self.env.environment(KX7_UNIT=silent):
            status, out = self.env.run_console("--status")
        self.assertEqual(status, 255)
        self.assertEqual(out, line + NOT_FOUND)
        self.assertIn("KX7 Application: " + line, self.env.app_log())
        self.assertEqual(self.env.received(), [])
        self.assertEqual(written(self.volumes), [silent])

        status, out = self.env.run_console("--check", "--unit", missing)
        self.assertEqual(status, 3)
        self.assertTrue(out.startswith("KX7 UNKNOWN - The KX7 unit %s (named by --unit) cannot be used: "
                                       "No such file or directory." % missing), out)

    def test_the_unit_named_alone_opens_the_menus(self):
        child = self.env.spawn_console("--unit", self.env.volume)
        child.expect("Main Menu")
        child.sendline("x")
        child.close(force=True)
        self.assertEqual(written(self.volumes), [])


class MonitorWithNamedUnit(unittest.TestCase):

    def test_the_monitor_watches_the_named_unit_and_says_when_it_does_not_answer(self):
        with MonitorEnv() as m:
            volumes, table = silent_volumes(m.env, 3)
            m.write_options()
            m.env.ctl("log", "clear")
            lost = m.start(KX7_MOUNTS=table, KX7_UNIT=volumes[1])
            m.wait_log("The KX7 unit %s (named by KX7_UNIT) does not answer. KX7 unit not found;" % volumes[1])
            self.assertIsNone(lost.poll())
            lost.kill()
            lost.wait()
            self.assertEqual(m.received_count(), 0)
            watcher = m.start("--unit", m.env.volume, KX7_MOUNTS=table)
            m.wait_checks(3)
            self.assertIsNone(watcher.poll())
            self.assertEqual(written(volumes), [volumes[1]])


if __name__ == "__main__":
    unittest.main()
