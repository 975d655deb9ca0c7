"""The console's firmware upgrade screen (Tools, 2) against kx7sim: the path
prompt, the confirmation, a screen per block, Esc with its question in both
phases, failures and cancels with their closing lines, Ctrl-C, and the
monitor stopped before and started after in every outcome."""

import os
import re
import signal
import unittest

from console_io import CLEAR, HEADER, MENU_PROMPT, Console
from fw_support import MonitorStubs, flash_bytes, make_hex, sent
from kx7env import SharedEnvTestCase, wait_until

TITLE = HEADER + "    Firmware Upgrade\n\n"
PROMPT_END = "    Press enter alone to abort upgrade\n\n"
CONFIRM = "    Are you sure you want to upgrade the firmware\n    from %s? [y/N]: "
CANCEL = "    Are you sure you want to cancel the firmware upgrade? [y/N]: "
ERASING = HEADER + "    Erasing Flash Memory. Please Wait...\n"
SUCCESS = (HEADER + "    Flash Upgrade Was Successful. You must power down your system\n"
           "    and start up again for the change to take effect.\n")
NOT_OK = "    Flash Upgrade Was NOT Successful.\n"
CANCELLED = "    Flash Upgrade Cancelled by user.\n"
NO_FIRMWARE = ("    The KX7 unit has no valid firmware now. Repeat the firmware upgrade\n"
               "    before you power down the system.\n")
NO_FIRMWARE_LOGGED = ["Firmware Upgrade", "The KX7 unit has no valid firmware now. The firmware upgrade "
                                          "must be repeated before the system is powered down."]
BLOCK = re.compile(re.escape(HEADER) + r"    (Programming|Verifying)\.\.\.\n    Press 'Esc' to cancel\.\n\n"
                   r"    (\d+)% completed\n    Time elapsed: \d+:\d\d   Time remaining: (calculating|\d+:\d\d)\n$")

# The console's start (unit search, copy check), the screen's two reads and
# the download offer's array read: all before the monitor is stopped.
READS = [(4, 0), (4, 2), (4, 2), (4, 0), (4, 2)]
STOPPED = "pkill -9 kx7mon after %d" % len(READS)
VALIDATE = (1, 1)


# Why the download offer gave no file, said before the path prompt.
NOT_OFFERED = "    No firmware download is offered for this unit's array type.\n"
NO_FILE = "    No firmware file could be had from the server %s (see the application log).\n"


def prompt(example_tail, said):
    return (TITLE + said + "    Enter the full path name of the hex file.\n    Example: ~/Documents/" +
            example_tail + PROMPT_END)


def log_entries(env):
    return [line.split(": ", 2)[1:] for line in env.app_log().splitlines() if line]


class FirmwareScreen(SharedEnvTestCase):

    def setUp(self):
        super().setUp()
        self.stubs = MonitorStubs(self.env)
        for path in (self.stubs.record, self.stubs.clear_runs, self.env.path("logs", "kx7_application.log")):
            if os.path.exists(path):
                os.remove(path)

    def no_file(self):
        return NO_FILE % self.env.env["KX7_FTP_HOST"]  # no server there

    def open_screen(self, expect=None):
        if expect is None:
            expect = prompt("Mirvox<version number>_U.hex.\n", self.no_file())
        con = Console(self.env)
        con.screen(MENU_PROMPT)
        con.keys("3\r")
        con.screen(MENU_PROMPT)
        con.keys("2\r")
        self.assertEqual(con.screen(expect[expect.rindex("\n", 0, -2) + 1:]), expect)
        return con

    def start_upgrade(self, path):
        con = self.open_screen()
        con.keys(path + "\r")
        con.upto(CONFIRM % path)
        return con

    def leave(self, con):
        con.keys("\r")           # the closing wait
        con.screen(MENU_PROMPT)  # tools
        con.keys("0\r")
        con.screen(MENU_PROMPT)
        con.keys("0\r")
        status, _ = con.finish()
        self.assertEqual(status, 0)

    def test_upgrade_from_a_typed_path(self):
        path, data = make_hex(self.env, 4000, base=0x8000)
        con = self.start_upgrade(path)
        con.keys("y")
        out = con.upto(SUCCESS)
        screens = out.split(CLEAR)[1:]
        self.assertEqual(screens[0], HEADER + "    Processing File: %s\n\n" % path)
        self.assertEqual(screens[1], ERASING)
        blocks = [BLOCK.match(s) for s in screens[2:-1]]
        self.assertTrue(all(blocks), screens[2:-1])
        expected = [("Programming", "%.0f" % (k * 12.5)) for k in range(8)] + \
                   [("Verifying", "%.0f" % (k * 12.5)) for k in range(8)]
        self.assertEqual([(b.group(1), b.group(2)) for b in blocks], expected)
        self.assertEqual(blocks[0].group(3), "calculating")
        self.assertEqual(screens[-1], SUCCESS)
        self.assertEqual(self.stubs.clear_count(), 1)  # looked up once for every screen
        con.wait_input()
        self.assertEqual(self.stubs.wait_started(), [STOPPED, "start"])
        self.leave(con)

        self.assertEqual(sent(self.env), READS + [(4, 0), (2, 1)] + [(12, 2)] * 8 + [(12, 0)] * 8 + [VALIDATE])
        image = bytearray(data) + b"\xff" * 96
        image[80:88] = bytes.fromhex("00A7C31E5B90D2F4")
        self.assertEqual(flash_bytes(self.env, 0x8000, 4096), bytes(image))
        self.assertEqual(log_entries(self.env), [
            ["get_file_from_ftp", "Download of MirvoxTxt.txt failed: status 1."],  # no server here
            ["Firmware Upgrade", "Firmware Upgrade started from file " + path],
            ["Firmware Upgrade", "Firmware Update Completed Successfully."]])

    def test_path_prompt_by_array_type_and_refused_paths(self):
        cases = [(11, "Kopvane<>_U.hex.\n", self.no_file()), (12, "\n", NOT_OFFERED)]
        for array_type, tail, said in cases:
            with self.subTest(array_type=array_type):
                self.env.ctl("field", "array_type", array_type)
                con = self.open_screen(prompt(tail, said))
                con.keys("\r")  # Enter alone: back to the menu
                con.leave()
        self.env.ctl("reset")
        missing = os.path.join(self.env.home, "missing.hex")
        refusals = [(missing, "Unable to get information on %s: No such file or directory\n" % missing),
                    (self.env.home, "%s is not a regular file\n" % self.env.home),
                    ("~/missing.hex", "Unable to get information on %s: No such file or directory\n" % missing)]
        for typed, message in refusals:
            with self.subTest(path=typed):
                con = self.open_screen()
                con.keys(typed + "\r")
                self.assertTrue(con.upto(message).endswith(typed + "\n" + message))
                con.wait_input()
                con.keys("\r")
                con.leave()
        path, _ = make_hex(self.env, 600)
        con = self.start_upgrade(path)
        con.keys("n")
        con.leave()
        self.assertTrue(all(cmd == 4 for cmd, _ in sent(self.env)))
        self.assertEqual(self.stubs.lines(), [])  # the monitor was never stopped

    def test_copy_running(self):
        con = Console(self.env)
        con.screen(MENU_PROMPT)
        self.env.ctl("copy", "start")
        self.env.ctl("log", "clear")
        con.keys("3\r")
        con.screen(MENU_PROMPT)
        con.keys("2\r")
        text = "    You must stop background copy operation before performing Firmware Upgrade.\n"
        self.assertEqual(con.screen(text), TITLE + text)
        con.keys("\r")
        con.leave()
        self.assertEqual(sent(self.env), [(4, 2), (4, 0)])
        self.assertEqual(self.stubs.lines(), [])

    def test_esc_answered_n_or_enter_goes_on_in_both_phases(self):
        path, _ = make_hex(self.env, 4000)
        con = self.start_upgrade(path)
        self.env.ctl("fault", "slow", 150)  # time to press Esc between blocks
        con.keys("y")
        for phase in ("Programming...", "Verifying..."):
            for answer, echo in (("n", "n\n"), ("\r", "\n")):
                con.upto(phase)
                con.upto(phase)  # the keyboard is raw from the first block on
                con.child.send("\x1b")
                con.upto(CANCEL)
                con.keys(answer)
                self.assertEqual(con.upto(CLEAR), echo + CLEAR)
        con.upto(SUCCESS)
        self.env.ctl("fault", "clear")
        self.leave(con)
        self.assertEqual(sent(self.env)[-1], VALIDATE)
        self.assertEqual(self.stubs.wait_started()[-1], "start")

    def test_esc_answered_y_cancels_in_either_phase(self):
        for phase, last in (("Programming...", (12, 2)), ("Verifying...", (12, 0))):
            with self.subTest(phase=phase):
                self.fresh_unit()
                if os.path.exists(self.stubs.record):
                    os.remove(self.stubs.record)
                path, _ = make_hex(self.env, 4000)
                con = self.start_upgrade(path)
                self.env.ctl("fault", "slow", 150)
                con.keys("y")
                con.upto(phase)
                con.upto(phase)
                con.child.send("\x1b")
                con.upto(CANCEL)
                con.keys("y")
                self.assertEqual(con.upto(NO_FIRMWARE), "y\n" + CANCELLED + NO_FIRMWARE)
                self.env.ctl("fault", "clear")
                self.assertEqual(self.stubs.wait_started(), [STOPPED, "start"])
                self.leave(con)
                got = sent(self.env)
                self.assertEqual(got[-1], last)
                self.assertNotIn(VALIDATE, got)
                self.assertEqual(log_entries(self.env)[-2:], [
                    ["Firmware Upgrade", "Flash Upgrade Cancelled by user."],
                    NO_FIRMWARE_LOGGED])

    def test_refused_block_is_not_successful_and_not_validated(self):
        path, _ = make_hex(self.env, 4000)
        con = self.start_upgrade(path)
        self.env.ctl("fault", "refuse", 5, 1, "only", 12, 2)
        con.keys("y")
        self.assertTrue(con.upto("Error programming flash\n").endswith(CLEAR + HEADER + "    Programming...\n"
                        "    Press 'Esc' to cancel.\n\n    0% completed\n"
                        "    Time elapsed: 0:00   Time remaining: calculating\nError programming flash\n"))
        con.wait_input()
        con.keys("\r")
        self.assertEqual(con.upto(NO_FIRMWARE), "\n" + NOT_OK + NO_FIRMWARE)
        self.assertEqual(self.stubs.wait_started(), [STOPPED, "start"])
        self.leave(con)
        self.assertNotIn(VALIDATE, sent(self.env))
        self.assertIn(["Firmware Upgrade", "Error programming flash"], log_entries(self.env))
        self.assertIn(["Firmware Upgrade", "Flash Upgrade Was NOT Successful."], log_entries(self.env))

    def test_broken_file_sends_nothing(self):
        path, _ = make_hex(self.env, 600)
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(text.replace(":00000001FF\n", ""))  # cut before its end
        con = self.start_upgrade(path)
        con.keys("y")
        con.upto("No end-of-file record in the file.\n")
        con.keys("\r")
        self.assertEqual(con.upto(NOT_OK), "\n" + NOT_OK)  # no warning: the unit was not touched
        self.leave(con)
        self.assertEqual(sent(self.env), READS)
        self.assertEqual(self.stubs.wait_started(), [STOPPED, "start"])

    def at_the_cancel_question(self, path):
        con = self.start_upgrade(path)
        self.env.ctl("fault", "slow", 150)
        con.keys("y")
        con.upto("Programming...")
        con.upto("Programming...")
        con.child.send("\x1b")
        con.upto(CANCEL)
        return con

    def test_ctrl_c_at_the_cancel_question_cancels(self):
        path, _ = make_hex(self.env, 4000)
        con = self.at_the_cancel_question(path)
        con.keys("\x03")
        status, rest = con.finish()
        self.assertEqual((status, rest), (1, "\n" + CANCELLED + NO_FIRMWARE))
        self.assertEqual(self.stubs.wait_started(), [STOPPED, "start"])
        self.env.ctl("fault", "clear")
        self.assertEqual(log_entries(self.env)[-2:], [
            ["Firmware Upgrade", "Flash Upgrade Cancelled by user."],
            NO_FIRMWARE_LOGGED])
        self.assertNotIn(VALIDATE, sent(self.env))

    def test_ctrl_backslash_at_the_cancel_question_ends_it_said_and_logged(self):
        path, _ = make_hex(self.env, 4000)
        con = self.at_the_cancel_question(path)
        con.keys("\x1c")
        status, _ = con.finish()
        self.assertIsNone(status)
        self.assertEqual(con.child.signalstatus, signal.SIGQUIT)
        self.assertEqual(self.stubs.wait_started(), [STOPPED, "start"])
        self.env.ctl("fault", "clear")
        self.assertEqual(log_entries(self.env)[-2:], [
            ["Firmware Upgrade", "Flash Upgrade Was NOT Successful: the program was ended by SIGQUIT."],
            NO_FIRMWARE_LOGGED])

    def test_ctrl_c_while_the_unit_erases_starts_the_monitor_first(self):
        # Line mode: Ctrl-C is SIGINT.
        path, _ = make_hex(self.env, 4000)
        con = self.start_upgrade(path)
        con.keys("y")
        con.upto(ERASING)
        wait_until(lambda: (2, 1) in sent(self.env), "the erase")
        con.child.sendintr()
        status, _ = con.finish()
        self.assertIsNone(status)
        self.assertEqual(con.child.signalstatus, signal.SIGINT)
        self.assertEqual(self.stubs.wait_started(), [STOPPED, "start"])
        self.assertNotIn(VALIDATE, sent(self.env))
        self.assertEqual(log_entries(self.env)[-2:], [
            ["Firmware Upgrade", "Flash Upgrade Was NOT Successful: the program was ended by SIGINT."],
            NO_FIRMWARE_LOGGED])


if __name__ == "__main__":
    unittest.main()
