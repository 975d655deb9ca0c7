"""Every program's --help and --version need nothing (no root, no data
directory, no unit, no display) and make man pages with help2man; KX7App
that cannot open a window says why and exits 1 instead of aborting."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from console_io import HEADER
from guienv import app_path

HELP_SECTIONS = ("Exit status:\n", "Files:\n", "Environment:\n")
# "NAME (KX7 host suite) 1.0.1", and the program's own version where it has one.
VERSION_LINE = re.compile(r"^(\S+) \(KX7 host suite\) (\d+\.\d+\.\d+)(?:, program version (\S+))?\n$")
OWN_VERSIONS = {"kx7-console": HEADER.split("Version ")[1].strip(), "KX7App": "1.00.26"}


def programs():
    """(name, path) of each program the build has (KX7App may be left out)."""
    found = [("kx7-console", os.environ["KX7_CONSOLE"]), ("kx7mon", os.environ["KX7MON"]),
             ("kx7sim", os.environ["KX7SIM"]), ("KX7App", app_path())]
    return [(name, path) for name, path in found if os.path.exists(path)]


def bare_env(**extra):
    """Only a PATH: no HOME, USER, display or test seams."""
    env = {"PATH": "/usr/bin:/bin"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    env.update(extra)
    return env


def run(path, *args, **env):
    return subprocess.run([path] + list(args), env=bare_env(**env), cwd="/", stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)


class HelpAndVersion(unittest.TestCase):
    def test_need_nothing(self):
        for name, path in programs():
            with self.subTest(name):
                r = run(path, "--version")
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertEqual(VERSION_LINE.match(r.stdout).group(1), name, r.stdout)
                for option in ("-h", "--help"):
                    r = run(path, option)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertTrue(r.stdout.startswith(name + " - "), r.stdout[:80])
                    self.assertIn("\nUsage: " + name + " ", r.stdout)
                    if name != "kx7sim":
                        for section in HELP_SECTIONS:
                            self.assertIn(section, r.stdout)

    def test_one_suite_version_and_each_programs_own(self):
        suite = set()
        for name, path in programs():
            with self.subTest(name):
                m = VERSION_LINE.match(run(path, "--version").stdout)
                suite.add(m.group(2))
                # The console's is the one its screens' header shows.
                self.assertEqual(m.group(3), OWN_VERSIONS.get(name))
        self.assertEqual(len(suite), 1, suite)

    @unittest.skipUnless(shutil.which("help2man"), "help2man is not installed")
    def test_help2man_makes_a_man_page(self):
        for name, path in programs():
            with self.subTest(name):
                r = subprocess.run(["help2man", "--no-info", path], env=bare_env(), capture_output=True, text=True,
                                   timeout=60)
                self.assertEqual(r.returncode, 0, r.stderr)
                page = r.stdout
                self.assertIn('.TH %s "1"' % name.upper(), page)
                sections = re.findall(r"^\.SH (.*)$", page, re.M)
                wanted = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS"]
                if name != "kx7sim":
                    wanted += ["ENVIRONMENT", "FILES"]
                for section in wanted:
                    self.assertIn(section, sections)
                self.assertIn(".SS \"Exit status:\"", page)
                # Every option became an entry of its own.
                self.assertIn(".TP\n\\fB\\-\\-version\\fR", page)


@unittest.skipUnless(os.path.exists(app_path()), "KX7App is not built")
class NoWindow(unittest.TestCase):
    def test_exits_1_with_the_reason_instead_of_aborting(self):
        home = tempfile.mkdtemp(prefix="kx7home.")
        try:
            unreachable = next(":%d" % n for n in range(987, 1100)
                               if not os.path.exists("/tmp/.X11-unix/X%d" % n))
            cases = [
                ("no display", {}, "no display found"),
                ("unreachable X display", {"DISPLAY": unreachable},
                 'cannot open the X display "%s"' % unreachable),
                ("unknown platform", {"QT_QPA_PLATFORM": "nosuch"}, 'Qt has no platform plugin "nosuch"'),
                ("unknown platforms", {"QT_QPA_PLATFORM": "nosuch;other:size=1"}, 'Qt has no platform plugin "other"'),
            ]
            for name, env, reason in cases:
                with self.subTest(name):
                    r = run(app_path(), HOME=home, USER="root", **env)
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertTrue(r.stderr.startswith("KX7App: "), r.stderr)
                    self.assertIn(reason, r.stderr)
                    self.assertIn("use kx7-console", r.stderr)
            r = run(app_path(), "-platform", "nosuch", HOME=home, USER="root", QT_QPA_PLATFORM="offscreen")
            self.assertEqual(r.returncode, 1, r.stderr)  # Qt's own option wins, as in Qt
        finally:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
