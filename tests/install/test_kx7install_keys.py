"""KX7Install on a private X server (Xvfb started with -displayfd), used
from the keyboard alone: the window opens on Install, Return installs, the
message box answers to Return, Tab walks to Exit and Return ends the
program with 0."""

import os
import subprocess
import time
import unittest

from guienv import XDOTOOL, Xvfb
from instenv import InstEnv, cd_tree

SUPPRESSIONS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "gui",
                            "lsan-suppressions.txt")
TABS_FROM_INSTALL_TO_EXIT = 5  # View the User Guide, Contact Us, Other Products, Register, Exit


class Keyboard(unittest.TestCase):
    def wait_window(self, x, proc, name, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                self.fail("KX7Install ended: " + proc.stdout.read())
            ids = x.run(XDOTOOL, "search", "--all", "--onlyvisible", "--pid", str(proc.pid), "--name", name,
                        check=False).stdout.split()
            if ids:
                time.sleep(0.5)  # let it paint
                return ids[-1]
            time.sleep(0.1)
        self.fail("no window named %r appeared" % name)

    def wait_gone(self, x, window, timeout=30):
        deadline = time.monotonic() + timeout
        while window in x.run(XDOTOOL, "search", "--onlyvisible", "--name", ".*", check=False).stdout.split():
            self.assertLess(time.monotonic(), deadline, "the box did not close")
            time.sleep(0.1)
        time.sleep(0.5)

    def key(self, x, *keys):
        for k in keys:
            x.run(XDOTOOL, "key", k)
            time.sleep(0.2)
        time.sleep(0.3)

    def test_install_and_exit_from_the_keyboard(self):
        with InstEnv() as e, Xvfb() as x:
            env = x.env(e.env)
            env["LSAN_OPTIONS"] = "suppressions=" + SUPPRESSIONS
            program = os.path.join(cd_tree(), "Linux", "bin", "KX7Install")
            proc = subprocess.Popen([program, cd_tree()], env=env, cwd=e.work, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            try:
                window = self.wait_window(x, proc, "KX7Install")
                # No window manager here: the keyboard focus is given to the
                # window as one would give it, and back to it after the box.
                x.run(XDOTOOL, "windowfocus", "--sync", window)
                self.key(x, "Return")
                # The box takes the focus itself, as a modal box does.
                box = self.wait_window(x, proc, "Mirvox Install", timeout=120)
                self.key(x, "Return")
                self.wait_gone(x, box)
                x.run(XDOTOOL, "windowfocus", "--sync", window)
                time.sleep(0.5)
                self.assertTrue(os.path.islink(os.path.join(e.links, "kx7mon")))
                self.assertEqual(len(e.settled_monitor_starts(1)), 1)
                self.key(x, *["Tab"] * TABS_FROM_INSTALL_TO_EXIT, "Return")
                status = proc.wait(30)
                self.assertEqual(status, 0, proc.stdout.read())
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()


if __name__ == "__main__":
    unittest.main()
