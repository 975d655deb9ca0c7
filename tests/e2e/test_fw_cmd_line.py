"""kx7-console --check-hex and --upgrade as scripts run them: exit statuses,
what is printed, what reaches the unit over each transport, and the monitor
started again in every outcome."""

import os
import signal
import subprocess
import time
import unittest

from fw_support import MonitorStubs, flash_bytes, make_hex, sent
from kx7env import Env

NOT_OK = "    Flash Upgrade Was NOT Successful.\n"
NO_FIRMWARE = ("    The KX7 unit has no valid firmware now. Repeat the firmware upgrade\n"
               "    before you power down the system.\n")
SERIAL = bytes.fromhex("00A7C31E5B90D2F4")


class CheckHex(unittest.TestCase):
    def test_reports_the_image_or_the_first_error_without_a_unit(self):
        with Env(unit=False) as env:
            good, _ = make_hex(env, 700000, base=0x1000000, block=32)
            status, out = env.run_console("--check-hex", good)
            self.assertEqual((status, out), (0, "Base address: 0x01000000\nData length: 700000 bytes\nBlocks: 1368\n"))

            bad = os.path.join(env.home, "bad.hex")
            with open(good) as f, open(bad, "w") as g:
                g.write(f.read().replace(":00000001FF\n", ":00000001FE\n"))
            status, out = env.run_console("-v", "--check-hex", bad)
            self.assertEqual(status, 255)
            self.assertRegex(out, r"^Check Sum Error at Line \d+: chk1=1, chk2=254\n$")

            self.assertEqual(env.run_console("--check-hex"), (255, "The --check-hex option needs a value.\n"))

            # One action at a time; no unit is searched for any of this.
            self.assertEqual(env.run_console("--check-hex", good, "--stop"), (255, ""))
            status, out = env.run_console("-v", "--upgrade", good, "--check-hex", good)
            self.assertEqual(status, 255)
            self.assertEqual((out, env.last_stderr),
                             ("", "Only one of [--copy] [--stop] [--pause] [--percent] can be sent at once.\n"))
            self.assertEqual(env.app_log(), "")


class Upgrade(unittest.TestCase):
    def check_upgrade(self, env, data, base):
        got = sent(env)
        self.assertEqual(got[:3], [(4, 0), (4, 2), (4, 0)], got)  # the unit search, the array and configuration
        blocks = len([1 for cmd in got if cmd == (12, 2)])
        self.assertEqual(got[3:], [(4, 0), (2, 1)] + [(12, 2)] * blocks + [(12, 0)] * blocks + [(1, 1)])
        image = bytearray(data) + b"\xff" * (blocks * 512 - len(data))
        image[80:88] = SERIAL
        self.assertEqual(flash_bytes(env, base, blocks * 512), bytes(image))

    def test_serial_unit_quietly(self):
        with Env(serial_only=True) as env:
            stubs = MonitorStubs(env)
            path, data = make_hex(env, 3000, base=0x10000, block=32, crlf=True)
            env.ctl("log", "clear")
            self.assertEqual(env.run_console("--upgrade", path), (0, ""))
            self.assertEqual({r.transport for r in env.received()}, {"serial"})
            self.check_upgrade(env, data, 0x10000)
            self.assertEqual(stubs.wait_started(), ["pkill -9 kx7mon after 3", "start"])

    def test_file_unit_verbose(self):
        with Env() as env:
            stubs = MonitorStubs(env)
            path, data = make_hex(env, 1000)
            env.ctl("log", "clear")
            status, out = env.run_console("-v", "--upgrade", path)
            self.assertEqual(status, 0)
            lines = out.splitlines()
            self.assertEqual(lines[:2], ["    Processing File: " + path, "    Erasing Flash Memory. Please Wait..."])
            self.assertEqual(lines[2:4], ["    Programming...", "    0% completed"])
            self.assertIn("    Verifying...", lines)
            self.assertEqual(lines[-2:], ["    Flash Upgrade Was Successful. You must power down your system",
                                          "    and start up again for the change to take effect."])
            self.assertEqual({r.transport for r in env.received()}, {"file"})
            self.check_upgrade(env, data, 0)
            self.assertEqual(stubs.wait_started()[-1], "start")

    def test_failures_exit_255_and_start_the_monitor_again(self):
        with Env() as env:
            status, out = env.run_console("-h")
            self.assertIn("    --check-hex FILE  Read and check a firmware HEX file", out)
            self.assertIn("    --upgrade FILE  Upgrade the unit's firmware", out)
            self.assertEqual(env.run_console("--upgrade"), (255, "The --upgrade option needs a value.\n"))
            stubs = MonitorStubs(env)
            path, _ = make_hex(env, 1000)
            cases = [
                ("fault noanswer 20 only 1 1", "Unable to Validate Firmware Upgrade.\n" + NOT_OK + NO_FIRMWARE),
                ("fault refuse 6 1 only 12 0", "Error reading from flash at adress 0\n" + NOT_OK + NO_FIRMWARE),
                ("fault refuse 5 1 only 2 1", "Unable to send unvalidate command.\n" + NOT_OK + NO_FIRMWARE),
            ]
            for fault, printed in cases:
                with self.subTest(fault=fault):
                    env.ctl("reset")
                    env.ctl("log", "clear")
                    if os.path.exists(stubs.record):
                        os.remove(stubs.record)
                    env.ctl(*fault.split())
                    self.assertEqual(env.run_console("--upgrade", path), (255, printed))
                    env.ctl("fault", "clear")
                    self.assertNotIn((1, 1), [(r.cmd, r.sub) for r in env.received() if r.outcome == "done"])
                    self.assertEqual(stubs.wait_started()[-1], "start")

            env.ctl("copy", "start")
            self.assertEqual(env.run_console("--upgrade", path),
                             (255, "You must stop background copy operation before performing Firmware Upgrade.\n"))
            env.ctl("copy", "stop")
            self.assertEqual(env.run_console("--upgrade", env.home),
                             (255, "%s is not a regular file\n" % env.home))

    def test_terminated_while_programming(self):
        with Env() as env:
            stubs = MonitorStubs(env)
            path, _ = make_hex(env, 20000)
            env.ctl("fault", "slow", 100)
            proc = subprocess.Popen([os.environ["KX7_CONSOLE"], "--upgrade", path], env=env.env, cwd=env.home,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                deadline = time.monotonic() + 60
                while not any(r.cmd == 12 for r in env.received()):
                    self.assertLess(time.monotonic(), deadline, "programming never began")
                    time.sleep(0.05)
                proc.send_signal(signal.SIGTERM)
                self.assertEqual(proc.wait(30), -signal.SIGTERM)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
            env.ctl("fault", "clear")
            self.assertEqual(stubs.wait_started()[-1], "start")
            self.assertNotIn((1, 1), sent(env))


if __name__ == "__main__":
    unittest.main()
