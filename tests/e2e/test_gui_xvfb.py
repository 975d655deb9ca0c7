"""KX7App end to end on a private Xvfb: the window opens against kx7sim and
paints, File > Exit ends it with status 0; a refused start shows only its
box and ends with 255 once the box is answered; without a display the
program says so and exits before Qt starts."""
import os
import subprocess
import tempfile
import unittest

from kx7env import NOBODY, Env
from guienv import App, Xvfb, app_path


class GuiEndToEnd(unittest.TestCase):
    def setUp(self):
        self.shots = tempfile.mkdtemp(prefix="kx7shots.")

    def tearDown(self):
        for name in os.listdir(self.shots):
            os.remove(os.path.join(self.shots, name))
        os.rmdir(self.shots)

    def test_window_opens_paints_and_exits_from_the_file_menu(self):
        with Env() as env, Xvfb() as x, App(env, x) as app:
            window = app.wait_window("KX7-R1 SATA")
            shot = os.path.join(self.shots, "main.png")
            x.screenshot(shot, window=window)
            self.assertGreater(x.colours(shot), 20)  # drawn, not a blank frame
            app.click(20, 11)  # File
            app.key("Down", "Return")  # Exit, its only entry
            self.assertEqual(app.wait_exit(), 0)
            log = env.app_log()
            self.assertIn("Application Started", log)
            self.assertIn("Application Closing", log)

    def test_not_root_shows_only_its_box_and_exits_255(self):
        with Env() as env, Xvfb() as x:
            with App(env, x, user=NOBODY) as app:  # USER says root
                box = app.wait_window("Non root user")
                shot = os.path.join(self.shots, "box.png")
                x.screenshot(shot, window=box)
                self.assertGreater(x.colours(shot), 2)
                self.assertEqual(app.window_names(), ["Non root user"])
                app.key("Return")
                self.assertEqual(app.wait_exit(), 255)
            self.assertEqual(env.received(), [])

    def test_no_display_exits_before_qt(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        r = subprocess.run([app_path()], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True, timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertIn("no display found", r.stderr)


if __name__ == "__main__":
    unittest.main()
