"""kx7-console --check-hex and --upgrade as scripts run them: exit statuses,
what is printed, what reaches the unit over each transport, and the monitor
started again in every outcome."""

import os
import signal
import subprocess
import time
import unittest

from fw_support import MonitorStubs, flash_bytes, make_hex, sent
from kx7env import Env, wait_until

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

            self.assertEqual(env.run_console("--check-hex"), (2, ""))
            self.assertEqual(env.last_stderr, "The --check-hex option needs a value.\n")

            # Inside the high window but not at its start: the unit would
            # refuse it only after the erase.
            off_window, _ = make_hex(env, 600, base=0x1000200, name="off.hex")
            self.assertEqual(env.run_console("--check-hex", off_window),
                             (255, "Firmware address 16777728 is out of range.\n"))

            # One action at a time; no unit is searched for any of this.
            self.assertEqual(env.run_console("--check-hex", good, "--stop"), (2, ""))
            status, out = env.run_console("-v", "--upgrade", good, "--check-hex", good)
            self.assertEqual(status, 2)
            self.assertEqual((out, env.last_stderr),
                             ("", "Only one of [--copy] [--stop] [--pause] [--percent] [--status] [--log] [--check-hex] "
                                  "[--upgrade] [--check] [--get] [--set] can be sent at once.\n"))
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
            self.assertEqual(env.app_log().count("KX7 console: --upgrade"), 1)
            self.assertIn("KX7 console: --upgrade %s: done (exit status 0)\n" % path, env.app_log())

    def test_failures_exit_255_and_start_the_monitor_again(self):
        with Env() as env:
            status, out = env.run_console("-h")
            self.assertIn("    --check-hex FILE  Read and check a firmware HEX file", out)
            self.assertIn("    --upgrade FILE  Upgrade the unit's firmware", out)
            self.assertEqual(env.run_console("--upgrade"), (2, ""))
            self.assertEqual(env.last_stderr, "The --upgrade option needs a value.\n")
            stubs = MonitorStubs(env)
            path, _ = make_hex(env, 1000)
            cases = [
                ("fault noanswer 20 only 1 1", "Unable to Validate Firmware Upgrade.\n" + NOT_OK + NO_FIRMWARE),
                ("fault refuse 6 1 only 12 0", "Error reading from flash at adress 0\n" + NOT_OK + NO_FIRMWARE),
                # Refused, the erase never happened: the firmware is still valid.
                ("fault refuse 5 1 only 2 1", "Unable to send unvalidate command.\n" + NOT_OK),
                ("fault noanswer 20 only 2 1", "Unable to send unvalidate command.\n" + NOT_OK + NO_FIRMWARE),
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
                    self.assertIn("KX7 console: --upgrade %s: failed (exit status 255)\n" % path, env.app_log())

            env.ctl("copy", "start")
            self.assertEqual(env.run_console("--upgrade", path),
                             (255, "You must stop background copy operation before performing Firmware Upgrade.\n"))
            env.ctl("copy", "stop")
            self.assertEqual(env.run_console("--upgrade", env.home),
                             (255, "%s is not a regular file\n" % env.home))
            self.assertIn("KX7 console: --upgrade %s: not started (exit status 255)\n" % env.home, env.app_log())

    def test_the_services_monitor_stays_under_the_service(self):
        with Env() as env:
            stubs = MonitorStubs(env)
            stubs.service_runs()
            path, data = make_hex(env, 1000)
            env.ctl("log", "clear")
            self.assertEqual(env.run_console("--upgrade", path), (0, ""))
            self.check_upgrade(env, data, 0)
            lines = stubs.lines()
            # Stopped before the first buffer of the upgrade, started after the last.
            self.assertEqual(lines[:2], ["systemctl stop kx7mon.service after 3", "pkill -9 kx7mon after 3"])
            self.assertEqual(lines[2:], ["systemctl start kx7mon.service after %d" % len(env.received())])

    def test_a_monitor_that_cannot_be_started_again_is_said(self):
        with Env() as env:
            MonitorStubs(env)
            os.remove(os.path.join(env.home, "stub-bin", "kx7mon"))
            path, _ = make_hex(env, 1000)
            said = ("Unable to start kx7mon: it is not on PATH, in %s or in %s. Start it by hand."
                    % (env.env["KX7_LINK_DIR"], env.path("bin")))
            self.assertEqual(env.run_console("--upgrade", path), (0, said + "\n"))
            self.assertIn("kx7mon: " + said, env.app_log())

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


class WhileItRuns(unittest.TestCase):
    """An upgrade slowed down by the unit, and what happens meanwhile."""

    def start(self, env, path, *args, stdout=subprocess.DEVNULL):
        env.ctl("fault", "slow", 100)
        proc = subprocess.Popen([os.environ["KX7_CONSOLE"]] + list(args) + ["--upgrade", path], env=env.env,
                                cwd=env.home, stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        wait_until(lambda: any(r.cmd == 12 for r in env.received()), "programming")
        return proc

    def test_a_second_upgrade_of_the_unit_is_refused_at_once(self):
        with Env() as env:
            stubs = MonitorStubs(env)
            path, data = make_hex(env, 20000)
            other, _ = make_hex(env, 20000, seed=2, name="other.hex")
            env.ctl("log", "clear")
            first = self.start(env, path)
            # The same unit over its serial port.
            serial_only = dict(env.env, KX7_MOUNTS=os.path.join(env.home, "no-mounts"))
            open(serial_only["KX7_MOUNTS"], "w").close()
            second = subprocess.run([os.environ["KX7_CONSOLE"], "--upgrade", other], env=serial_only, cwd=env.home,
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
            self.assertEqual((second.returncode, second.stdout),
                             (255, "Another firmware upgrade of this KX7 unit is running; this one was not started.\n"))
            self.assertFalse(any(r.cmd != 4 and r.transport == "serial" for r in env.received()))
            env.ctl("fault", "clear")
            self.assertEqual(first.wait(120), 0)
            self.assertEqual(len([line for line in stubs.lines() if line.startswith("pkill")]), 1)
            self.assertEqual(flash_bytes(env, 0, 2000), bytearray(data[:80]) + SERIAL + data[88:2000])
            self.assertIn("KX7 console: --upgrade %s: not started (exit status 255)" % other, env.app_log())

    def test_a_reader_that_goes_away_ends_it_with_the_monitor_started_and_logged(self):
        # kx7-console -v --upgrade f | head -2
        with Env() as env:
            stubs = MonitorStubs(env)
            path, _ = make_hex(env, 20000)
            env.ctl("log", "clear")
            proc = self.start(env, path, "-v", stdout=subprocess.PIPE)
            proc.stdout.readline()
            proc.stdout.close()
            self.assertEqual(proc.wait(60), -signal.SIGPIPE)
            env.ctl("fault", "clear")
            self.assertEqual(stubs.wait_started()[-1], "start")
            self.assertIn("Firmware Upgrade: Flash Upgrade Was NOT Successful: the program was ended by SIGPIPE.\n\n",
                          env.app_log())
            self.assertIn("Firmware Upgrade: The KX7 unit has no valid firmware now.", env.app_log())


if __name__ == "__main__":
    unittest.main()
