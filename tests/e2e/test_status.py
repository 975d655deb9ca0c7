"""kx7-console --status and --status --json against kx7sim: the state a
script or monitoring system reads, parsed with a real JSON parser."""

import json
import os
import unittest

from kx7env import NOBODY, Env, SharedEnvTestCase

ONLY_ONE = ("Only one of [--copy] [--stop] [--pause] [--percent] [--status] [--log] [--check-hex] [--upgrade] "
            "[--check] [--get] [--set] can be sent at once.\n")


class Status(SharedEnvTestCase):

    def status_json(self):
        status, out = self.env.run_console("--status", "--json")
        self.assertEqual(status, 0, out)
        return json.loads(out)

    def test_healthy_unit(self):
        j = self.status_json()
        self.assertEqual(j["product"], "KX7-R1 SATA")
        self.assertEqual(j["unit_serial"], "00A7C31E5B90D2F4")
        self.assertEqual((j["array_type"], j["array_type_code"]), ("RAID-1", 10))
        self.assertEqual((j["array_status"], j["array_status_code"]), ("IDLE", 0))
        self.assertEqual(j["mirror_status"], "DATA IS IDENTICAL")
        self.assertTrue(j["mirror_intact"])
        self.assertEqual((j["copy_running"], j["copy_percent"]), (False, 0))
        self.assertEqual(j["firmware"], {"base": "0.10.5", "upgrade": "1.10.2"})
        self.assertEqual(j["fpga"], {"base": "0.20.3", "upgrade": "None"})
        self.assertEqual(j["connection"], "Normal")
        ch1, ch2 = j["channels"]
        self.assertEqual(ch1, {"channel": 1, "present": True, "mode": "R/W", "model": "HDX-500A SATA 7200",
                               "serial": "HX5A07712394", "capacity_gb": 500.1, "error_count": 0,
                               "state": "ok"})
        self.assertEqual((ch2["channel"], ch2["mode"], ch2["model"]), (2, "W/O", "Zentra ZS500-7K2"))

    def test_broken_mirror_and_failed_drive(self):
        self.env.ctl("drive", 2, "failed")
        self.env.ctl("field", "data_identical", 0)
        self.env.ctl("drive", 1, "errors", 3, 4)
        j = self.status_json()
        self.assertEqual(j["mirror_status"], "DATA NOT IDENTICAL")
        self.assertFalse(j["mirror_intact"])
        self.assertFalse(j["channels"][1]["present"])
        self.assertEqual(j["channels"][1]["state"], "failed")
        self.assertEqual(j["channels"][0]["error_count"], 7)

    def test_failed_or_missing_drive_is_never_intact(self):
        # The mirror bytes still say identical: the drive decides.
        for command, state, text in (("failed", "failed", "drive failed"), ("absent", "absent", "no drive")):
            with self.subTest(state):
                self.env.ctl("drive", 2, command)
                j = self.status_json()
                self.assertEqual(j["mirror_status"], "DATA IS IDENTICAL")
                self.assertFalse(j["mirror_intact"])
                self.assertEqual((j["channels"][1]["present"], j["channels"][1]["state"]), (False, state))
                status, out = self.env.run_console("--status")
                self.assertIn("Channel 2:        " + text + "\n", out)
                self.env.ctl("drive", 2, "ok")

    def test_running_copy(self):
        self.env.ctl("copy", "start")
        self.env.ctl("copy", "set", 250, 1000)
        j = self.status_json()
        self.assertEqual(j["array_status"], "REBUILD IN PROGRESS")
        self.assertEqual((j["copy_running"], j["copy_percent"]), (True, 25))
        status, text = self.env.run_console("--status")
        self.assertEqual(status, 0)
        self.assertIn("Array status:     REBUILD IN PROGRESS\n", text)
        self.assertIn("Copy percent:     25\n", text)

    def test_text_is_aligned(self):
        status, text = self.env.run_console("--status")
        self.assertEqual(status, 0)
        lines = text.splitlines()
        self.assertEqual(lines[0], "Product:          KX7-R1 SATA")
        self.assertIn("Channel 1:        R/W  HDX-500A SATA 7200", lines)
        self.assertIn("  Capacity:       500.1 GB", lines)
        # Every value starts in the same column.
        for line in lines:
            self.assertEqual((line[17], line[18] != " "), (" ", True), line)

    def test_unit_not_answering_and_rules(self):
        self.env.ctl("fault", "noanswer", 40, "only", 4, 2)
        self.assertEqual(self.env.run_console("--status"), (255, "Unable to access KX7 unit.\n"))
        self.env.ctl("fault", "clear")
        self.assertEqual(self.env.run_console("-v", "--status", "--percent"), (2, ""))
        self.assertEqual(self.env.last_stderr, ONLY_ONE)


class JsonFailures(unittest.TestCase):
    """With --json, standard output holds JSON whatever happens: a failure is
    one object naming it, with the exit status; the words for people go to
    standard error."""

    def failure(self, env, *args, **kw):
        status, out = env.run_console(*args, **kw)
        self.assertEqual(out.count("\n"), 1, out)
        j = json.loads(out)
        self.assertEqual(set(j), {"error", "message", "exit_status"})
        self.assertEqual(j["exit_status"], status)
        self.assertIn(j["message"], env.last_stderr)
        return status, j["error"]

    def test_every_failure_is_a_json_object(self):
        with Env() as env:
            env.ctl("fault", "noanswer", 40, "only", 4, 2)
            self.assertEqual(self.failure(env, "--status", "--json"), (255, "unit_not_answering"))
            env.ctl("fault", "clear")
            env.ctl("log", "clear")
            for args in (["--json"], ["--status", "--json", "--percent"], ["--status", "--json", "--bogus"],
                         ["--status", "--json", "-c", "5"]):
                with self.subTest(args=args):
                    self.assertEqual(self.failure(env, *args), (2, "usage"))
            # Not root by the effective user id (USER says root): no key is
            # waited for, standard input stays open and silent.
            read_end, write_end = os.pipe()
            try:
                self.assertEqual(self.failure(env, "--status", "--json", user=NOBODY, stdin=read_end),
                                 (1, "not_root"))
            finally:
                os.close(read_end)
                os.close(write_end)
            with env.environment(HOME=None):
                self.assertEqual(self.failure(env, "--status", "--json"), (1, "no_home"))
            os.remove(env.path("config"))
            self.assertEqual(self.failure(env, "--status", "--json"), (1, "no_installation"))
            self.assertEqual(env.received(), [])
        with Env(unit=False) as env:
            self.assertEqual(self.failure(env, "--status", "--json"), (255, "unit_not_found"))
            self.assertIn("Unable to find KX7 unit.", env.app_log())


if __name__ == "__main__":
    unittest.main()
