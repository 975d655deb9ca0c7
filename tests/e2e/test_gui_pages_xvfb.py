"""KX7App's copy and firmware pages end to end on a private Xvfb, driven
by real key presses and clicks, with a screenshot of each page mid-way (kept
in KX7_SCREENSHOT_DIR when it is set): Sync starts a copy that the copy page
follows; Tools > Upgrade Firmware from the keyboard, a file typed into the
real file dialog, the real confirmation box, and the firmware page while a
slow unit is programmed."""
import os
import shutil
import tempfile
import time
import unittest

from fw_support import MonitorStubs, flash_bytes, make_hex
from guienv import XDOTOOL, App, Xvfb
from kx7env import Env, wait_until

SYNC_BUTTON = (643, 63)  # window coordinates of the Sync image button
NEUTRAL = (300, 300)  # an empty place on the Array tab
SLOW_ANSWER_MS = 30  # per exchange: programming takes a few seconds


class GuiPages(unittest.TestCase):
    def setUp(self):
        keep = os.environ.get("KX7_SCREENSHOT_DIR")
        self.shots = keep or tempfile.mkdtemp(prefix="kx7shots.")
        if keep:
            os.makedirs(keep, exist_ok=True)
        else:
            self.addCleanup(shutil.rmtree, self.shots)

    def shoot(self, x, app, name):
        path = os.path.join(self.shots, name + ".png")
        x.screenshot(path, window=app.window)
        self.assertGreater(x.colours(path), 20)  # drawn, not a blank frame
        return path

    def test_copy_page_follows_a_copy_started_with_sync(self):
        with Env() as env, Xvfb() as x:
            env.ctl("copy", "rate", "2000000")
            with App(env, x) as app:
                app.wait_window("KX7-R1 SATA")
                app.click(*SYNC_BUTTON)
                wait_until(lambda: "Started Mirror Copy from Ch 1 to Ch 2" in env.app_log(), "the copy started")
                time.sleep(4.5)  # the first progress poll, and one more
                self.shoot(x, app, "copy-page-mid-way")
                self.assertEqual(env.ctl("field", "array_status").strip(), "1")

    def test_firmware_page_from_the_keyboard(self):
        with Env() as env, Xvfb() as x:
            MonitorStubs(env)  # pkill and kx7mon stand-ins; no FTP server answers
            path, data = make_hex(env, 60000)
            with App(env, x) as app:
                app.wait_window("KX7-R1 SATA")
                app.click(*NEUTRAL)  # the pointer on the window: keys go there
                app.key("alt+t", "u")  # Tools > Upgrade Firmware
                dialog = app.wait_window("Open")
                x.run(XDOTOOL, "type", "--window", dialog, path)
                app.key("Return")
                app.wait_window("Firmware Upgrade")
                env.ctl("fault", "slow", SLOW_ANSWER_MS)
                app.key("Tab", "space")  # from Cancel, the default, to Ok
                wait_until(lambda: "Firmware Upgrade started from file" in env.app_log(), "the upgrade started")
                time.sleep(6.5)  # the 5 s erase, then programming
                app.window = app.wait_window("KX7-R1 SATA")
                self.shoot(x, app, "firmware-page-mid-way")
                wait_until(lambda: "Firmware Update Completed Successfully." in env.app_log(), "the upgrade ended",
                           timeout=120)
                env.ctl("fault", "clear")
                app.wait_window("Firmware Upgrade")  # the closing box
                app.key("Return")
            padded = (len(data) // 512 + 1) * 512
            image = bytearray(data) + b"\xff" * (padded - len(data))
            image[80:88] = bytes.fromhex("00A7C31E5B90D2F4")
            self.assertEqual(flash_bytes(env, 0, padded), bytes(image))


if __name__ == "__main__":
    unittest.main()
