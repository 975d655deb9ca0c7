"""The Debian package scripts/make-deb builds from this build tree: its
contents and control fields, lintian, the systemd unit (verified and its
sandbox rated), the manual pages, the desktop entry with its icons, the
shell completions, and an installation into a scratch root with `dpkg --root` whose service
starts are denied. The package is never installed on this machine."""

import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
from xml.etree import ElementTree

PROGRAMS = ("KX7App", "kx7-console", "kx7mon")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
FILES = {"./lib/systemd/system/kx7mon.service", "./usr/lib/kx7/libkx7core.so", "./usr/lib/kx7/libkx7smtp.so",
         "./usr/share/doc/kx7/changelog.gz", "./usr/share/doc/kx7/copyright",
         "./usr/share/applications/kx7app.desktop", "./usr/share/polkit-1/actions/example.orvane.kx7app.policy",
         "./usr/libexec/kx7/kx7app-pkexec"} | \
    {"./usr/bin/" + p for p in PROGRAMS} | {"./usr/share/man/man8/%s.8.gz" % p for p in PROGRAMS} | \
    {"./usr/share/bash-completion/completions/" + p for p in PROGRAMS} | \
    {"./usr/share/zsh/vendor-completions/_" + p for p in PROGRAMS} | \
    {"./usr/share/icons/hicolor/%dx%d/apps/kx7app.png" % (n, n) for n in ICON_SIZES} | \
    {"./usr/share/kx7/images/%sAnim.gif" % c for c in ("Red", "Orange", "Green", "Backup")}
# The most systemd-analyze security may rate the monitor's service.
MAX_EXPOSURE = 2.5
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
        # The suite's version is the package's; the programs' own come beside it.
        self.assertIn("\n KX7 host suite %s: KX7App 1.00.26, kx7-console 1.00.01.\n" % os.environ["KX7_VERSION"],
                      self.field("Description") + "\n")
        depends = self.field("Depends")
        for package in ("libc6", "libqt6widgets6", "libcurl4"):
            self.assertIn(package, depends)
        self.assertNotIn("kx7", depends)
        self.assertEqual(self.field("Recommends"), "tnftp, pkexec")
        for program in PROGRAMS:
            dynamic = run("readelf", "-d", os.path.join(self.extracted(), "usr/bin", program)).stdout
            self.assertIn("Library runpath: [/usr/lib/kx7]", dynamic)

    def test_lintian_finds_no_error_or_warning(self):
        r = run("lintian", "--fail-on", "error,warning", self.deb)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual([l for l in r.stdout.splitlines() if l[:2] in ("E:", "W:")], [])

    def test_monitor_unit(self):
        unit = os.path.join(self.extracted(), "lib/systemd/system/kx7mon.service")
        with open(unit) as f:
            text = f.read()
        lines = set(text.splitlines())
        for line in ("User=root", "Environment=HOME=/root", "ExecStart=/usr/bin/kx7mon", "Restart=on-failure",
                     "Environment=KX7MON_TEXTFILE=/var/lib/prometheus/node-exporter/kx7.prom",
                     "EnvironmentFile=-/etc/default/kx7mon", "RestartPreventExitStatus=SIGKILL",
                     "WantedBy=multi-user.target", "Documentation=man:kx7mon(8)"):
            self.assertIn(line, lines)
        # What the unit names is in the package: its program and its manual page.
        self.assertTrue(os.access(os.path.join(self.extracted(), "usr/bin/kx7mon"), os.X_OK))
        self.assertTrue(os.path.exists(os.path.join(self.extracted(), "usr/share/man/man8/kx7mon.8.gz")))
        # Every directive of the service says why, in a comment just above it.
        body = text.split("[Service]\n", 1)[1].split("[Install]")[0].splitlines()
        for previous, line in zip([""] + body, body):
            if line and not line.startswith("#"):
                self.assertTrue(previous.startswith("#"), "no comment above " + line)

        # systemd checks the unit as it would load it (the program's path
        # taken as the package's own, which is not installed here), and
        # rates its sandbox.
        check = os.path.join(self.work, "unit-check")
        os.makedirs(check, exist_ok=True)
        program = os.path.join(self.extracted(), "usr/bin/kx7mon")
        with open(os.path.join(check, "kx7mon.service"), "w") as f:
            f.write(text.replace("ExecStart=/usr/bin/kx7mon\n", "ExecStart=%s\n" % program))
        r = run("systemd-analyze", "verify", "--man=no", os.path.join(check, "kx7mon.service"))
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        r = run("systemd-analyze", "security", "--offline=true", "--no-pager", unit)
        exposure = re.search(r"Overall exposure level for kx7mon.service: ([0-9.]+)", r.stdout)
        self.assertIsNotNone(exposure, r.stdout + r.stderr)
        self.assertLessEqual(float(exposure.group(1)), MAX_EXPOSURE, r.stdout)
        # What the monitor needs stays open to it.
        for kept in ("PrivateDevices=", "PrivateNetwork=", "ProtectHome=", "ProcSubset=", "ReadOnlyPaths=",
                     "InaccessiblePaths=", "IPAddressDeny=", "PrivateUsers=", "NoExecPaths="):
            self.assertFalse(any(line.startswith(kept) for line in lines), kept)
        for needed in ("ProtectSystem=full", "DeviceAllow=char-ttyS rw",
                       "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6"):
            self.assertIn(needed, lines)

    def test_manual_pages_are_the_programs_own_help(self):
        # Section 8, as for the peers' programs that act on the machine's disks as root.
        for program, words in (("kx7-console", ("--percent", "--check-hex")), ("kx7mon", ("--test",)),
                               ("KX7App", ("--serial", "Search for the unit on the serial ports only"))):
            with gzip.open(os.path.join(self.extracted(), "usr/share/man/man8", program + ".8.gz"), "rt") as f:
                page = f.read()
            self.assertIn(".TH %s \"8\"" % program.upper(), page)
            self.assertIn(os.environ["KX7_VERSION"], page)
            for word in words:
                self.assertIn(word.replace("-", "\\-"), page, program)

    def test_desktop_entry_and_icons(self):
        root = self.extracted()
        entry = os.path.join(root, "usr/share/applications/kx7app.desktop")
        r = run("desktop-file-validate", entry)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        with open(entry) as f:
            fields = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        # The menu starts the packaged program as root through pkexec, whose
        # action for it keeps the display; root starts it at once.
        self.assertEqual(fields["Exec"], "/usr/libexec/kx7/kx7app-pkexec")
        # The wrapper, with stand-ins for id, pkexec and the program itself.
        with open(os.path.join(root, fields["Exec"].lstrip("/"))) as f:
            wrapper = f.read()
        bins = {}
        for case in ("with-pkexec", "without-pkexec"):
            bins[case] = os.path.join(self.work, "wrapper-" + case)
            os.makedirs(bins[case], exist_ok=True)
            names = ("id", "pkexec", "KX7App") if case == "with-pkexec" else ("id", "KX7App")
            for name in names:
                body = 'echo "$ID_SAYS"' if name == "id" else 'echo "%s $*" >> "$CALLS"' % name
                with open(os.path.join(bins[case], name), "w") as f:
                    f.write("#!/bin/sh\n" + body + "\n")
                os.chmod(os.path.join(bins[case], name), 0o755)
        cases = [("with-pkexec", "1000", "pkexec {bin}/KX7App --serial"), ("with-pkexec", "0", "KX7App --serial"),
                 ("without-pkexec", "1000", "KX7App --serial")]
        for case, uid, said in cases:
            with self.subTest(case=case, uid=uid):
                calls = os.path.join(self.work, "wrapper-calls")
                if os.path.exists(calls):
                    os.remove(calls)
                script = wrapper.replace("/usr/bin/KX7App", os.path.join(bins[case], "KX7App"))
                r = run("/bin/sh", "-c", script, "kx7app-pkexec", "--serial",
                        env={"PATH": bins[case], "ID_SAYS": uid, "CALLS": calls})
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(calls) as f:
                    self.assertEqual(f.read(), said.format(bin=bins[case]) + "\n")
        action = ElementTree.parse(
            os.path.join(root, "usr/share/polkit-1/actions/example.orvane.kx7app.policy")).getroot().find("action")
        self.assertEqual(action.get("id"), "example.orvane.kx7app")
        annotations = {a.get("key"): a.text for a in action.findall("annotate")}
        self.assertEqual(annotations, {"org.freedesktop.policykit.exec.path": "/usr/bin/KX7App",
                                       "org.freedesktop.policykit.exec.allow_gui": "true"})
        self.assertEqual(action.find("defaults/allow_active").text, "auth_admin_keep")
        # The icon it names, at every size, square PNGs drawn as the window's own.
        for size in ICON_SIZES:
            path = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, fields["Icon"]))
            with open(path, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", path)
            self.assertEqual(struct.unpack(">II", head[16:24]), (size, size), path)

    def test_shell_completions_are_the_built_ones(self):
        for program in PROGRAMS:
            with open(os.path.join(self.extracted(), "usr/share/bash-completion/completions", program)) as f:
                packaged = f.read()
            with open(os.path.join(os.environ["KX7_BUILD"], "completion/bash", program)) as f:
                self.assertEqual(packaged, f.read(), program)
            self.assertIn("complete -F _kx7_complete_", packaged)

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
