"""The firmware screen's download offer against a real FTP server on
loopback (pyftpdlib) through the real ftp client (tnftp): which information
file is fetched, the offer, the download and upgrade, and every way the
offer is skipped for the path prompt without a stale or partial file ever
being offered or flashed."""

import os
import shutil
import signal
import unittest

import pexpect

from console_io import HEADER, MENU_PROMPT, Console
from fw_support import FtpServer, MonitorStubs, flash_bytes, make_hex, sent
from kx7env import Env, wait_until

TITLE = HEADER + "    Firmware Upgrade\n\n"
OFFER = ("The system has determined that software version %s  is available for download on the "
         "Orvane web site. Would you like to automatically download that file now? [Y/n]: ")
PATH_PROMPT = ("    Enter the full path name of the hex file.\n    Example: ~/Documents/%s"
               "    Press enter alone to abort upgrade\n\n")
MIRVOX_TAIL = "Mirvox<version number>_U.hex.\n"
CONFIRM = "    Are you sure you want to upgrade the firmware\n    from %s? [y/N]: "
SUCCESS = (HEADER + "    Flash Upgrade Was Successful. You must power down your system\n"
           "    and start up again for the change to take effect.\n")
HEX_NAME = "Mirvox0110_U.hex"
# What the screen says when the offer gives no file, before the path prompt.
NOT_OFFERED = "    No firmware download is offered for this unit's array type.\n"
NO_FILE = "    No firmware file could be had from the server %s (see the application log).\n"
DOWNLOAD_FAILED = "    The download of %s from %s failed (see the application log).\n"


def info_text(name=HEX_NAME, version="1.10.2", size=0, end="\r\n"):
    return end.join(["Mirvox KX7 firmware", "HexFileName", name, "UpgradeVersion", version,
                     "HexFileDate", "03/14/2006", "HexFileSize", str(size)]) + end


class Download(unittest.TestCase):

    def setUp(self):
        self.env = Env().__enter__()
        self.addCleanup(self.env.close)
        self.stubs = MonitorStubs(self.env)
        self.server = FtpServer(self.env)
        self.addCleanup(self.server.close)
        self.hex_path, self.data = make_hex(self.env, 3000, block=32)
        with open(self.hex_path, "rb") as f:
            self.hex_bytes = f.read()

    def firmware(self, name):
        return self.env.path("firmware", name)

    def no_file(self):
        return NO_FILE % self.env.env["KX7_FTP_HOST"]

    def download_failed(self):
        return DOWNLOAD_FAILED % (HEX_NAME, self.env.env["KX7_FTP_HOST"])

    def open_screen(self, upto):
        self.env.ctl("log", "clear")
        con = Console(self.env)
        con.screen(MENU_PROMPT)
        con.keys("3\r")
        con.screen(MENU_PROMPT)
        con.keys("2\r")
        return con, con.screen(upto)

    def to_path_prompt_and_leave(self, con, before):
        """The path prompt follows `before`; Enter alone leaves the screen."""
        self.assertEqual(con.upto(PATH_PROMPT % MIRVOX_TAIL), before + PATH_PROMPT % MIRVOX_TAIL)
        con.keys("\r")
        con.leave()
        self.assertTrue(all(cmd == 4 for cmd, _ in sent(self.env)))  # nothing but reads
        self.assertEqual(self.stubs.lines(), [])

    def firmware_dir_names(self):
        return sorted(os.listdir(self.env.path("firmware")))

    def test_enter_downloads_and_flashes(self):
        self.server.put("MirvoxTxt.txt", info_text(size=len(self.hex_bytes)))
        self.server.put(HEX_NAME, self.hex_bytes)
        version = "1.10.2"
        con, screen = self.open_screen(OFFER % version)
        self.assertEqual(screen, TITLE + OFFER % version)
        con.keys("\r")
        local = self.firmware(HEX_NAME)
        self.assertEqual(con.upto(CONFIRM % local),
                         "\nLoading Upgrade File %s  from Orvane web site...\n    100%% completed\n" % HEX_NAME +
                         CONFIRM % local)
        con.keys("y")
        con.upto(SUCCESS)
        con.keys("\r")
        con.screen(MENU_PROMPT)
        self.assertEqual(self.server.events(),
                         ["connect", "RETR MirvoxTxt.txt", "connect", "RETR " + HEX_NAME])
        with open(local, "rb") as f:
            self.assertEqual(f.read(), self.hex_bytes)
        self.assertEqual(self.firmware_dir_names(), [HEX_NAME, "MirvoxTxt.txt"])  # no temporary files left
        image = bytearray(self.data) + b"\xff" * (3072 - len(self.data))
        image[80:88] = bytes.fromhex("00A7C31E5B90D2F4")
        self.assertEqual(flash_bytes(self.env, 0, 3072), bytes(image))
        self.assertEqual(sent(self.env)[-1], (1, 1))

    def test_lf_info_and_n_goes_to_the_path_prompt(self):
        self.server.put("MirvoxTxt.txt", info_text(version="1.10\x1b[2J.3\x07", end="\n"))
        self.server.put(HEX_NAME, self.hex_bytes)
        shown = OFFER % "1.10[2J.3"  # control characters are not printed
        con, screen = self.open_screen(shown)
        con.keys("n")
        self.to_path_prompt_and_leave(con, "n\n")
        self.assertEqual(self.server.events(), ["connect", "RETR MirvoxTxt.txt"])

    def test_variant_15_fetches_its_own_file(self):
        self.env.ctl("field", "variant", 15)
        self.server.put("BayvokTxt.txt", info_text(version="2.0.1"))
        con, _ = self.open_screen(OFFER % "2.0.1")
        con.keys("N")
        self.to_path_prompt_and_leave(con, "N\n")
        self.assertEqual(self.server.events(), ["connect", "RETR BayvokTxt.txt"])

    def test_array_type_without_a_file_fetches_nothing(self):
        self.env.ctl("field", "array_type", 12)
        self.server.put("MirvoxTxt.txt", info_text())
        con, screen = self.open_screen(PATH_PROMPT % "\n")
        self.assertEqual(screen, TITLE + NOT_OFFERED + PATH_PROMPT % "\n")
        con.keys("\r")
        con.screen(MENU_PROMPT)
        self.assertEqual(self.server.events(), [])

    def test_a_path_typed_once_the_failure_shows_is_kept(self):
        self.server.close()
        con, _ = self.open_screen(self.no_file())
        # Typed at once, before the path prompt is drawn.
        missing = self.env.path("missing.hex")
        con.child.send(missing + "\r")
        self.assertEqual(con.upto("Unable to get information on %s: No such file or directory\n" % missing),
                         PATH_PROMPT % MIRVOX_TAIL + missing + "\n"
                         "Unable to get information on %s: No such file or directory\n" % missing)
        con.keys("\r")
        con.screen(MENU_PROMPT)

    def test_server_down_never_offers_stale_files(self):
        os.makedirs(self.env.path("firmware"))
        with open(self.firmware("MirvoxTxt.txt"), "w") as f:
            f.write(info_text(version="0.9.9"))
        shutil.copy(self.hex_path, self.firmware(HEX_NAME))
        self.server.close()
        con, screen = self.open_screen(PATH_PROMPT % MIRVOX_TAIL)
        self.assertEqual(screen, TITLE + self.no_file() + PATH_PROMPT % MIRVOX_TAIL)
        con.keys("\r")
        con.screen(MENU_PROMPT)
        self.assertIn("get_file_from_ftp: Download of MirvoxTxt.txt failed: status 1.", self.env.app_log())
        self.assertEqual(self.firmware_dir_names(), [HEX_NAME, "MirvoxTxt.txt"])

    def test_missing_hex_on_the_server_keeps_the_old_file_unused(self):
        old = b":00000001FF\n"
        os.makedirs(self.env.path("firmware"))
        with open(self.firmware(HEX_NAME), "wb") as f:
            f.write(old)
        self.server.put("MirvoxTxt.txt", info_text(size=len(self.hex_bytes)))
        con, _ = self.open_screen(OFFER % "1.10.2")
        con.keys("y")
        self.to_path_prompt_and_leave(con, "y\n" + self.download_failed())
        with open(self.firmware(HEX_NAME), "rb") as f:
            self.assertEqual(f.read(), old)
        self.assertEqual(self.firmware_dir_names(), [HEX_NAME, "MirvoxTxt.txt"])
        self.assertIn("Download of %s failed: status 1." % HEX_NAME, self.env.app_log())

    def test_short_download_is_not_used(self):
        announced = len(self.hex_bytes) * 2
        self.server.put("MirvoxTxt.txt", info_text(size=announced))
        self.server.put(HEX_NAME, self.hex_bytes)
        con, _ = self.open_screen(OFFER % "1.10.2")
        con.keys("\r")
        self.to_path_prompt_and_leave(
            con, "\nLoading Upgrade File %s  from Orvane web site...\n    50%% completed\n" % HEX_NAME +
            self.download_failed())
        self.assertIn("Downloaded file %s is incomplete: %d of %d bytes." % (HEX_NAME, len(self.hex_bytes), announced),
                      self.env.app_log())

    def keep_old_hex(self):
        """A good earlier download of the HEX file; returns its bytes."""
        path, _ = make_hex(self.env, 1000, seed=9, name="old.hex")
        with open(path, "rb") as f:
            old = f.read()
        os.makedirs(self.env.path("firmware"), exist_ok=True)
        with open(self.firmware(HEX_NAME), "wb") as f:
            f.write(old)
        return old

    def offer_then_path_prompt(self, logged):
        """Enter at the offer; the download is not used: the path prompt."""
        con, _ = self.open_screen(OFFER % "1.10.2")
        con.keys("\r")
        con.upto(PATH_PROMPT % MIRVOX_TAIL)
        con.keys("\r")
        con.leave()
        self.assertIn(logged, self.env.app_log())
        self.assertTrue(all(cmd == 4 for cmd, _ in sent(self.env)))  # nothing but reads

    def test_aborted_stalled_or_oversized_download_keeps_the_earlier_file(self):
        # The ftp client ends with 0 after a 426 and after its own stall limit.
        size = len(self.hex_bytes)
        self.server.put(HEX_NAME, self.hex_bytes)
        cases = [
            ("abort", size, "Download of %s failed: the transfer did not complete." % HEX_NAME),
            ("stall", size, "Download of %s failed: the transfer did not complete." % HEX_NAME),
            (None, size - 10, "Downloaded file %s is larger than announced: %d of %d bytes."
             % (HEX_NAME, size, size - 10)),
        ]
        for mode, announced, logged in cases:
            with self.subTest(mode=mode, announced=announced):
                old = self.keep_old_hex()
                # A short stall limit only where the server stalls: a busy
                # machine may pause a sound transfer for a second.
                self.env.env["KX7_FTP_STALL_SECONDS"] = "1" if mode == "stall" else "60"
                self.server.behave()
                if mode:
                    self.server.misbehave(HEX_NAME, mode, size // 2)
                self.server.put("MirvoxTxt.txt", info_text(size=announced))
                self.offer_then_path_prompt(logged)
                with open(self.firmware(HEX_NAME), "rb") as f:
                    self.assertEqual(f.read(), old)
                self.assertEqual(self.firmware_dir_names(), [HEX_NAME, "MirvoxTxt.txt"])

    def test_information_file_cut_short_offers_nothing(self):
        self.server.put("MirvoxTxt.txt", info_text(version="9.9.9", size=len(self.hex_bytes)))
        self.server.misbehave("MirvoxTxt.txt", "abort", 40)  # the name and part of the version
        con, screen = self.open_screen(PATH_PROMPT % MIRVOX_TAIL)
        self.assertEqual(screen, TITLE + self.no_file() + PATH_PROMPT % MIRVOX_TAIL)
        con.keys("\r")
        con.leave()
        self.assertIn("Download of MirvoxTxt.txt failed: the transfer did not complete.", self.env.app_log())
        self.assertEqual(self.firmware_dir_names(), [])

    def test_without_an_announced_size_only_a_sound_hex_file_is_kept(self):
        self.server.put("MirvoxTxt.txt", info_text(size=0))
        self.server.put(HEX_NAME, b"<html>Not found</html>\n")
        self.offer_then_path_prompt("Downloaded file %s is not a firmware file: Line 1 does not start with ':'."
                                    % HEX_NAME)
        self.assertEqual(self.firmware_dir_names(), ["MirvoxTxt.txt"])

        self.server.put(HEX_NAME, self.hex_bytes)
        con, _ = self.open_screen(OFFER % "1.10.2")
        con.keys("\r")
        local = self.firmware(HEX_NAME)
        self.assertEqual(con.upto(CONFIRM % local),
                         "\nLoading Upgrade File %s  from Orvane web site...\n" % HEX_NAME + CONFIRM % local)
        con.keys("n")
        con.leave()

    def test_a_download_stops_at_the_largest_firmware_file(self):
        largest = 700000 * (15 + 17) + 13
        line = b":" + b"0" * 509 + b"\r\n"
        self.server.put("MirvoxTxt.txt", info_text(size=0))
        self.server.put(HEX_NAME, line * (largest // len(line) + 2))
        self.offer_then_path_prompt("Download of %s failed: larger than %d bytes." % (HEX_NAME, largest))
        self.assertEqual(self.firmware_dir_names(), ["MirvoxTxt.txt"])

    def test_ending_the_program_mid_download_removes_the_temporary_file(self):
        self.server.put("MirvoxTxt.txt", info_text())
        self.server.misbehave("MirvoxTxt.txt", "stall", 10)
        for how in ("SIGTERM", "Ctrl-C"):
            with self.subTest(how=how):
                con, _ = self.open_screen(TITLE)
                firmware = self.env.path("firmware")
                events = len(self.server.events())
                wait_until(lambda: len(self.server.events()) > events and os.listdir(firmware), "the download")
                if how == "SIGTERM":
                    os.kill(con.child.pid, signal.SIGTERM)
                else:
                    con.child.sendintr()
                con.child.expect(pexpect.EOF)
                wait_until(lambda: os.listdir(firmware) == [], "the temporary file's removal", timeout=10)

    def test_hostile_hex_file_names_are_refused(self):
        self.server.put("evil.hex", self.hex_bytes)
        for name in ("../evil.hex", "evil.hex\x1b[2J", "..", ""):
            with self.subTest(name=name):
                self.server.put("MirvoxTxt.txt", info_text(name=name))
                events = len(self.server.events())
                con, screen = self.open_screen(PATH_PROMPT % MIRVOX_TAIL)
                self.assertEqual(screen, TITLE + self.no_file() + PATH_PROMPT % MIRVOX_TAIL)  # no offer
                con.keys("\r")
                con.leave()
                self.assertEqual(self.server.events()[events:], ["connect", "RETR MirvoxTxt.txt"])
                self.assertIn("get_fw_hex_file_from_ftp: The firmware information file names no plain HEX "
                              "file name; nothing fetched.", self.env.app_log())
                os.remove(self.env.path("logs", "kx7_application.log"))


if __name__ == "__main__":
    unittest.main()
