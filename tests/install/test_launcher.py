"""kx7launch under each name: which program it runs, with which arguments
and library path, the exit status it ends with, the KX7App fallback, and
names and places it refuses."""

import json
import os
import shutil
import unittest

from instenv import InstEnv, cd_tree, read

PROGRAM = r'''#!/usr/bin/python3
import json, os, sys
state = %(state)r
name = os.path.basename(sys.argv[0])
with open(os.path.join(state, "runs"), "a") as f:
    f.write(json.dumps({"name": name, "argv0": sys.argv[0], "args": sys.argv[1:],
                        "ld": os.environ.get("LD_LIBRARY_PATH")}) + "\n")
status = os.path.join(state, "status." + name)
sys.exit(int(open(status).read()) if os.path.exists(status) else 0)
'''
UNSET = object()


class Launcher(unittest.TestCase):
    def setUp(self):
        self.e = InstEnv().__enter__()
        self.addCleanup(self.e.close)
        os.makedirs(self.e.data("bin"))
        shutil.copy(os.path.join(cd_tree(), "Linux", "bin", "kx7launch"), self.e.data("bin", "kx7launch"))
        for name in ("KX7App", "kx7mon", "kx7-console", "other", "kx7launch"):
            os.symlink(self.e.data("bin", "kx7launch"), os.path.join(self.e.links, name))
        for name in ("KX7App", "kx7mon", "kx7-console"):
            path = self.e.data("bin", name)
            with open(path, "w") as f:
                f.write(PROGRAM % {"state": self.e.root})
            os.chmod(path, 0o755)

    def exits(self, name, status):
        with open(self.e.path("status." + name), "w") as f:
            f.write(str(status))

    def launch(self, name, *args, ld=UNSET, env=None):
        env = dict(env or {})
        env["LD_LIBRARY_PATH"] = None if ld is UNSET else ld
        r = self.e.run(os.path.join(self.e.links, name), *args, env=env)
        runs = [json.loads(line) for line in (read(self.e.path("runs")) or "").splitlines()]
        if runs:
            os.unlink(self.e.path("runs"))
        return r, runs

    def test_each_name_runs_its_program_with_the_arguments_whole(self):
        cases = [("kx7-console", ["-v", "--copy"]), ("KX7App", ["--serial"]), ("kx7mon", ["--test"]),
                 ("kx7-console", ["a b", "$(x);y", "line\nend", ""])]
        for name, args in cases:
            with self.subTest(name=name, args=args):
                r, runs = self.launch(name, *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual([(x["name"], x["args"]) for x in runs], [(name, args)])
                self.assertEqual(runs[0]["argv0"], self.e.data("bin", name))

    def test_library_path(self):
        for old, new in [(UNSET, "/usr/local/lib"), ("", "/usr/local/lib"), ("/opt/x", "/opt/x:/usr/local/lib")]:
            with self.subTest(old=old):
                _, runs = self.launch("kx7mon", ld=old)
                self.assertEqual(runs[0]["ld"], new)

    def test_exit_status_and_the_graphical_fallback(self):
        self.exits("kx7-console", 37)
        r, runs = self.launch("kx7-console", "--percent")
        self.assertEqual(r.returncode, 37, "kx7-console --percent works through its link")
        self.exits("kx7mon", 3)
        r, runs = self.launch("kx7mon")
        self.assertEqual((r.returncode, [x["name"] for x in runs]), (3, ["kx7mon"]), "no fallback for the monitor")
        self.exits("KX7App", 1)  # no display, say
        r, runs = self.launch("KX7App")
        self.assertEqual((r.returncode, [x["name"] for x in runs]), (37, ["KX7App", "kx7-console"]))
        self.assertEqual(runs[1]["args"], [])
        r, runs = self.launch("KX7App", "--serial")
        self.assertEqual((r.returncode, [x["name"] for x in runs]), (1, ["KX7App"]), "with arguments, no fallback")
        os.unlink(self.e.data("bin", "KX7App"))
        r, runs = self.launch("KX7App")
        self.assertEqual((r.returncode, [x["name"] for x in runs]), (37, ["kx7-console"]))

    def test_nothing_runs_for_unknown_names_or_places(self):
        cases = [("other", {}, 'started as "other"'), ("kx7launch", {}, 'started as "kx7launch"'),
                 ("kx7mon", {"HOME": None}, "HOME is not set"), ("kx7mon", {"HOME": ""}, "HOME is not set")]
        for name, env, text in cases:
            with self.subTest(name=name, env=env):
                r, runs = self.launch(name, env=env)
                self.assertEqual((r.returncode, runs), (127, []))
                self.assertIn(text, r.stderr)
        os.unlink(self.e.data("bin", "kx7mon"))
        r, runs = self.launch("kx7mon")
        self.assertEqual(r.returncode, 127)
        self.assertIn("cannot run " + self.e.data("bin", "kx7mon"), r.stderr)

    def test_a_program_that_is_the_launcher_itself_is_not_run(self):
        """bin/NAME a link to the launcher, or a copy of it, would run the
        launcher again and again: it is refused at once."""
        launcher = self.e.data("bin", "kx7launch")
        cases = [("link", lambda p: os.symlink(launcher, p)), ("copy", lambda p: shutil.copy(launcher, p)),
                 ("hard link", lambda p: os.link(launcher, p))]
        for how, make in cases:
            for name, args in (("kx7-console", ["-v"]), ("kx7mon", [])):
                with self.subTest(how=how, name=name):
                    program = self.e.data("bin", name)
                    os.unlink(program)
                    make(program)
                    r, runs = self.launch(name, *args)  # within the run's time limit
                    self.assertEqual((r.returncode, runs), (127, []))
                    self.assertIn(program + " is the launcher itself", r.stderr)
        # KX7App falls back to the console, which is the launcher too.
        os.unlink(self.e.data("bin", "KX7App"))
        os.symlink(launcher, self.e.data("bin", "KX7App"))
        r, runs = self.launch("KX7App")
        self.assertEqual((r.returncode, runs), (127, []))
        self.assertIn(self.e.data("bin", "KX7App") + " is the launcher itself", r.stderr)


if __name__ == "__main__":
    unittest.main()
