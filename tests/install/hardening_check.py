"""Debian's hardening on every binary of the package made from this build
tree: position-independent executables, a stack protector, fortified
libc calls, relocations read-only and bound at start-up (hardening-check
from devscripts). Registered for builds without the sanitizers, whose
binaries are instrumented instead."""

import os
import shutil
import subprocess
import tempfile
import unittest

# What Debian's packages carry. Not required: control-flow protection, which
# Debian 12's C library start files do not mark (no program linked here
# shows it), and stack clash protection, which shows only in functions with
# large frames.
FEATURES = ("Position Independent Executable", "Stack protected", "Fortify Source functions", "Read-only relocations",
            "Immediate binding")


def run(*args):
    return subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)


class Hardening(unittest.TestCase):
    def test_every_packaged_binary_is_hardened(self):
        work = tempfile.mkdtemp(prefix="kx7harden.", dir="/tmp")
        self.addCleanup(shutil.rmtree, work, True)
        made = run(os.path.join(os.environ["KX7_SOURCE"], "scripts", "make-deb"), os.environ["KX7_BUILD"], work)
        self.assertEqual(made.returncode, 0, made.stderr)
        root = os.path.join(work, "x")
        subprocess.run(["dpkg-deb", "-x", made.stdout.strip(), root], check=True)
        binaries = []
        for d in ("usr/bin", "usr/lib/kx7"):
            binaries += [os.path.join(root, d, f) for f in sorted(os.listdir(os.path.join(root, d)))]
        self.assertGreaterEqual(len(binaries), 5)
        for binary in binaries:
            with self.subTest(binary=os.path.relpath(binary, root)):
                r = run("hardening-check", "--nocfprotection", binary)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                report = dict(line.strip().split(": ", 1) for line in r.stdout.splitlines()[1:] if ": " in line)
                self.assertLessEqual(set(FEATURES), set(report), r.stdout)
                for feature in FEATURES:
                    if feature == "Position Independent Executable" and binary.endswith(".so"):
                        continue  # a shared library is position-independent by nature
                    self.assertTrue(report[feature].startswith("yes"), "%s: %s" % (feature, report[feature]))


if __name__ == "__main__":
    unittest.main()
