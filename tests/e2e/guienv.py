"""Running KX7App on a private X server for end-to-end runs and screenshots.

    from kx7env import Env
    from guienv import Xvfb, App

    with Env() as env, Xvfb() as x:
        with App(env, x) as app:          # KX7App against env's kx7sim
            app.wait_window()
            app.click(700, 60)            # window coordinates
            x.screenshot("shot.png")

Xvfb is started with -displayfd (it picks a free display itself, so it never
collides with other X servers); nothing here uses xvfb-run. KX7App is found
beside the simulator in the build tree (KX7SIM=BUILD/sim/kx7sim gives
BUILD/gui/KX7App) unless KX7APP is set; the animations come from
BUILD/gui/images. Everything started is stopped on leaving its block.
"""

import os
import shutil
import subprocess
import time

from kx7env import Closing, stop_process

XDOTOOL = "/usr/bin/xdotool"
IMPORT = "/usr/bin/import"  # ImageMagick; another "import" may stand first on PATH
NO_SESSION_BUS = "unix:path=/nonexistent/kx7-no-session-bus"


def build_dir():
    return os.path.dirname(os.path.dirname(os.path.abspath(os.environ["KX7SIM"])))


def app_path():
    return os.environ.get("KX7APP") or os.path.join(build_dir(), "gui", "KX7App")


class Xvfb(Closing):
    def __init__(self, size="800x600x24"):
        self.size = size
        self.proc = None
        self.display = None

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = r.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        return self

    def close(self):
        if self.proc is not None:
            stop_process(self.proc)
            self.proc = None

    def env(self, base):
        e = dict(base)
        e["DISPLAY"] = self.display
        # No session bus: otherwise libdbus forks a "dbus-launch" from the
        # threaded KX7App, and under AddressSanitizer that child can deadlock
        # on an allocator lock and spin on after the test.
        e["DBUS_SESSION_BUS_ADDRESS"] = NO_SESSION_BUS
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            e.pop(name, None)
        return e

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env(os.environ), check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30)

    def screenshot(self, path, window=None, crop=None):
        """Saves the root window (or one window, by id) as a PNG."""
        target = window if window is not None else "root"
        args = [IMPORT, "-display", self.display, "-window", target]
        if crop:
            args += ["-crop", crop]
        self.run(*args, path)

    def colours(self, path):
        """How many distinct colours a PNG holds (a blank screen has one)."""
        out = subprocess.run(["/usr/bin/identify", "-format", "%k", path], check=True,
                             stdout=subprocess.PIPE, text=True).stdout
        return int(out.strip())


class App(Closing):
    """KX7App on the X server, against the Env's simulator."""

    def __init__(self, env, xvfb, *args, user=None):
        self.env = env
        self.x = xvfb
        self.args = list(args)
        self.user = user  # a user id to run it as, or None
        self.proc = None
        self.window = None

    def __enter__(self):
        images = self.env.path("images")
        os.makedirs(images, exist_ok=True)
        src = os.path.join(build_dir(), "gui", "images")
        for name in ("RedAnim.gif", "OrangeAnim.gif", "GreenAnim.gif", "BackupAnim.gif"):
            shutil.copy(os.path.join(src, name), images)
        env = self.x.env(self.env.env)
        supp = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "gui",
                            "lsan-suppressions.txt")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "suppressions=" + supp]))
        as_user = {} if self.user is None else {"user": self.user, "group": self.user, "extra_groups": []}
        self.proc = subprocess.Popen([app_path()] + self.args, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, **as_user)
        return self

    def close(self):
        if self.proc is not None:
            stop_process(self.proc)
        self.proc = None

    def wait_window(self, name=None, timeout=30):
        """Waits until a visible window whose title contains `name` (any of
        the program's windows when None) is mapped; returns its id."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("KX7App ended: %s" % self.proc.stdout.read().decode(errors="replace"))
            ids = self.visible_windows(name)
            if ids:
                self.window = ids[-1]
                time.sleep(0.5)  # let it paint
                return self.window
            time.sleep(0.1)
        raise RuntimeError("no KX7App window named %r appeared; its windows: %r; application log:\n%s"
                           % (name, self.window_names(), self.env.app_log()))

    def click(self, x, y):
        self.x.run(XDOTOOL, "mousemove", "--window", self.window, str(x), str(y), "click", "1")
        time.sleep(0.4)

    def hover(self, x, y):
        self.x.run(XDOTOOL, "mousemove", "--window", self.window, str(x), str(y))
        time.sleep(0.3)

    def key(self, *keys):
        # Real key presses (XTEST) go where the pointer and grabs send them,
        # as a user's do; Qt ignores events sent to a window directly.
        for k in keys:
            self.x.run(XDOTOOL, "key", k)
            time.sleep(0.2)
        time.sleep(0.3)

    def visible_windows(self, name=None):
        """Ids of the program's visible windows, those whose title contains
        `name` when it is given."""
        args = [XDOTOOL, "search", "--onlyvisible", "--pid", str(self.proc.pid)]
        if name:
            args += ["--name", name]
        return self.x.run(*args, check=False).stdout.split()

    def window_names(self):
        """Titles of the program's visible windows."""
        return [self.x.run(XDOTOOL, "getwindowname", w).stdout.strip() for w in self.visible_windows()]

    def wait_exit(self, timeout=20):
        return self.proc.wait(timeout)
