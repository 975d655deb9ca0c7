"""The Debian package scripts/make-deb builds from this build tree: its
contents and control fields, lintian, the systemd unit, the manual pages,
and an installation into a scratch root with `dpkg --root` whose service
starts are denied. The package is never installed on this machine."""

import gzip
import os
import shutil
import subprocess
import tempfile
import unittest

PROGRAMS = ("KX7App", "kx7-console", "kx7mon")
FILES = {"./lib/systemd/system/kx7mon.service", "./usr/lib/kx7/libkx7core.so", "./usr/lib/kx7/libkx7smtp.so",
         "./usr/share/doc/kx7/changelog.gz", "./usr/share/doc/kx7/copyright"} | \
    {"./usr/bin/" + p for p in PROGRAMS} | {"./usr/share/man/man1/%s.1.gz" % p for p in PROGRAMS} | \
    {"./usr/share/kx7/images/%sAnim.gif" % c for c in ("Red", "Orange", "Green", "Backup")}
# Service starts and enables are refused, as a policy-rc.d refuses them.
DENY = '''#!/bin/sh
echo "%s $*" >> "%s"
exit 101
'''


def run(*args, **kw):
    return subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300, **kw)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kx7deb.", dir="/tmp")
        made = run(os.path.join(os.environ["KX7_SOURCE"], "scripts", "make-deb"), os.environ["KX7_BUILD"], cls.work)
        if made.returncode != 0:
            shutil.rmtree(cls.work)
            raise AssertionError("make-deb failed: " + made.stderr)
        cls.deb = made.stdout.strip()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def extracted(self):
        root = os.path.join(self.work, "x")
        if not os.path.exists(root):
            subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        return root

    def test_contents_and_control(self):
        listing = run("dpkg-deb", "-c", self.deb).stdout.splitlines()
        files = {line.split()[-1] for line in listing if line.startswith("-")}
        self.assertEqual(files, FILES)
        self.assertTrue(all(" root/root " in line for line in listing))
        info = run("dpkg-deb", "-I", self.deb).stdout
        for script in ("postinst", "prerm", "postrm"):
            self.assertIn(script, info)
        self.assertEqual(self.field("Package"), "kx7")
        self.assertEqual(self.field("Version"), os.environ["KX7_VERSION"])
        depends = self.field("Depends")
        for package in ("libc6", "libqt6widgets6", "libcurl4"):
            self.assertIn(package, depends)
        self.assertNotIn("kx7", depends)
        for program in PROGRAMS:
            dynamic = run("readelf", "-d", os.path.join(self.extracted(), "usr/bin", program)).stdout
            self.assertIn("Library runpath: [/usr/lib/kx7]", dynamic)

    def test_lintian_finds_no_error_or_warning(self):
        r = run("lintian", "--fail-on", "error,warning", self.deb)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual([l for l in r.stdout.splitlines() if l[:2] in ("E:", "W:")], [])

    def test_monitor_unit(self):
        with open(os.path.join(self.extracted(), "lib/systemd/system/kx7mon.service")) as f:
            lines = set(f.read().splitlines())
        for line in ("User=root", "Environment=HOME=/root", "ExecStart=/usr/bin/kx7mon", "Restart=on-failure",
                     "Environment=KX7MON_TEXTFILE=/var/lib/prometheus/node-exporter/kx7.prom",
                     "EnvironmentFile=-/etc/default/kx7mon", "RestartPreventExitStatus=SIGKILL",
                     "WantedBy=multi-user.target"):
            self.assertIn(line, lines)

    def test_manual_pages_are_the_programs_own_help(self):
        for program, words in (("kx7-console", ("--percent", "--check-hex")), ("kx7mon", ("--test",)),
                               ("KX7App", ("--serial", "Search for the unit on the serial ports only"))):
            with gzip.open(os.path.join(self.extracted(), "usr/share/man/man1", program + ".1.gz"), "rt") as f:
                page = f.read()
            self.assertIn(".TH %s \"1\"" % program.upper(), page)
            self.assertIn(os.environ["KX7_VERSION"], page)
            for word in words:
                self.assertIn(word.replace("-", "\\-"), page, program)

    def test_install_into_a_scratch_root(self):
        root = os.path.join(self.work, "root")
        stand_ins = os.path.join(self.work, "stand-ins")
        calls = os.path.join(self.work, "calls")
        for d in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/log"):
            os.makedirs(os.path.join(root, d))
        for f in ("status", "available"):
            open(os.path.join(root, "var/lib/dpkg", f), "w").close()
        os.makedirs(stand_ins)
        for name in ("deb-systemd-helper", "deb-systemd-invoke", "systemctl", "crontab"):
            with open(os.path.join(stand_ins, name), "w") as f:
                f.write(DENY % (name, calls))
            os.chmod(os.path.join(stand_ins, name), 0o755)
        env = dict(os.environ, PATH=stand_ins + ":/usr/sbin:/usr/bin:/sbin:/bin")
        real_data = os.path.exists("/root/.orvanekx7")

        def dpkg_install():
            r = run("dpkg", "--root=" + root, "--force-script-chrootless", "--force-depends",
                    "--log=" + os.path.join(root, "var/log/dpkg.log"), "-i", self.deb, env=env)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

        dpkg_install()
        data = os.path.join(root, "root/.orvanekx7")
        with open(os.path.join(data, "config")) as f:
            self.assertEqual(f.read(), "LAST_IM_TM= \n")
        self.assertTrue(os.path.isdir(os.path.join(data, "logs")))
        self.assertEqual(sorted(os.listdir(os.path.join(data, "images"))),
                         sorted(os.listdir(os.path.join(root, "usr/share/kx7/images"))))
        with open(calls) as f:
            made = f.read().splitlines()
        self.assertTrue(all(c.startswith("deb-systemd-helper ") for c in made), made)
        self.assertEqual(os.path.exists("/root/.orvanekx7"), real_data, "the machine's root was not touched")

        # Again over it: the configuration's time and the logs stay.
        with open(os.path.join(data, "config"), "w") as f:
            f.write("LAST_IM_TM= 03/05/2024 2:02:11 PM\n")
        dpkg_install()
        with open(os.path.join(data, "config")) as f:
            self.assertEqual(f.read(), "LAST_IM_TM= 03/05/2024 2:02:11 PM\n")

        # The programs run with the package's own libraries.
        r = run(os.path.join(root, "usr/bin/kx7-console"), "--help",
                env=dict(os.environ, LD_LIBRARY_PATH=os.path.join(root, "usr/lib/kx7")))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("\nUsage: kx7-console", r.stdout)


if __name__ == "__main__":
    unittest.main()
