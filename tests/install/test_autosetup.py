"""autosetup finding the CD through the mount table, among decoys and at a
mount point with a blank, and installing from a real ISO image made by
make-cd and mounted with fuseiso: the graphical installer finds no display,
the console installer installs, the installed programs run through their
links, and the uninstaller takes them away again."""

import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from instenv import InstEnv, cd_image, cd_tree, lib_members, read

NOBODY = 65534  # a user who is not root

DECOY = '''#!/bin/sh
echo "$0" >> %s
'''


class TheCd(unittest.TestCase):
    def test_layout_and_library_archive(self):
        tree = cd_tree()
        self.assertEqual(sorted(os.listdir(tree)), ["Linux", "autosetup"])
        self.assertEqual(sorted(os.listdir(os.path.join(tree, "Linux", "bin"))),
                         ["KX7App", "KX7Install", "instcon", "kx7-console", "kx7launch", "kx7mon", "uninstall"])
        self.assertTrue(os.listdir(os.path.join(tree, "Linux", "images")))
        # The suite's own libraries only, as plain files owned by root.
        with tarfile.open(os.path.join(tree, "Linux", "lib", "kx7_app_libs.tar.bz2")) as t:
            members = t.getmembers()
        self.assertEqual(sorted(m.name for m in members),
                         ["usr/local/lib/libkx7core.so", "usr/local/lib/libkx7smtp.so"])
        self.assertTrue(all(m.isfile() and m.uid == 0 and m.gid == 0 for m in members))


class FindsTheCd(unittest.TestCase):
    def decoy(self, e, name):
        """A directory that has an installer, which says when it is run."""
        d = e.path(name)
        os.makedirs(os.path.join(d, "Linux", "bin"))
        for program in ("KX7Install", "instcon"):
            path = os.path.join(d, "Linux", "bin", program)
            with open(path, "w") as f:
                f.write(DECOY % e.path("decoys-run"))
            os.chmod(path, 0o755)
        return d

    def test_first_device_mount_holding_the_installers_with_escaped_blank(self):
        with InstEnv() as e:
            cd = e.path("cd dir")
            shutil.copytree(cd_tree(), cd)
            with open(e.env["KX7_MOUNTS"], "w") as f:
                f.write("server:/export %s nfs rw 0 0\n" % self.decoy(e, "network"))
                f.write("/dev/sdz1 %s ext4 rw 0 0\n" % e.path("links"))
                f.write("/dev/kx7cd %s iso9660 ro 0 0\n" % cd.replace(" ", "\\040"))
                f.write("/dev/sdy1 %s ext4 rw 0 0\n" % self.decoy(e, "later"))
            os.makedirs(e.data())
            with open(e.data("config"), "w") as f:
                f.write("LAST_IM_TM= 03/05/2024 2:02:11 PM\n")
            r = e.run(os.path.join(cd, "autosetup"))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("KX7Install: no display found", r.stderr)
            self.assertIn("Mirvox successfully installed.", r.stdout)
            self.assertIsNone(read(e.path("decoys-run")))
            for program in ("KX7Install", "instcon"):
                with open(e.data("tmp", program), "rb") as a, open(os.path.join(cd, "Linux/bin", program), "rb") as b:
                    self.assertEqual(a.read(), b.read())
            self.assertEqual(read(e.data("config")), "LAST_IM_TM= 03/05/2024 2:02:11 PM\n")

    def test_statuses(self):
        with InstEnv(user="alice") as e:
            with open(e.env["KX7_MOUNTS"], "w") as f:
                f.write("/dev/kx7cd %s iso9660 ro 0 0\n" % cd_tree())
            # Not root by the effective user id: alice's own HOME, as alice would have.
            os.chmod(e.root, 0o755)
            os.chown(e.home, NOBODY, NOBODY)
            r = e.run("setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                      os.path.join(cd_tree(), "autosetup"))
            self.assertEqual(r.returncode, 1, "the console installer's refusal")
            self.assertIn("You must be logged int as root", r.stdout)
            self.assertEqual(read(e.data("config")), "LAST_IM_TM= \n")
        with InstEnv() as e:
            with open(e.env["KX7_MOUNTS"], "w") as f:
                f.write("server:/x %s nfs rw 0 0\n" % cd_tree())
            r = e.run(os.path.join(cd_tree(), "autosetup"))
            self.assertEqual(r.returncode, 255)
            self.assertIn("no mounted CD", r.stderr)
            r = e.run(os.path.join(cd_tree(), "autosetup"), env={"HOME": None})
            self.assertEqual(r.returncode, 255)
            r = e.run(os.path.join(cd_tree(), "autosetup"), env={"HOME": "home"})
            self.assertEqual(r.returncode, 255)
            self.assertIn("HOME (home) is not an absolute path", r.stderr)
            self.assertEqual(os.listdir(e.work), [])


class ProgramStarts(unittest.TestCase):
    def test_graphical_installer_ends_before_qt_without_a_display(self):
        with InstEnv() as e:
            program = os.path.join(cd_tree(), "Linux", "bin", "KX7Install")
            for args, status, out, err in [((), 255, "usage : KX7Install <cd mount directory>\n", ""),
                                           ((e.path(),), 255, "Invalid CD-ROM Directory\n", ""),
                                           ((cd_tree(),), 1, "", "no display found")]:
                r = e.run(program, *args)
                self.assertEqual((r.returncode, r.stdout), (status, out), args)
                self.assertIn(err, r.stderr)

    def test_help_and_version_need_nothing(self):
        version = os.environ["KX7_VERSION"]
        programs = [os.path.normpath(os.path.join(cd_tree(), "Linux", "bin", name))
                    for name in ("instcon", "KX7Install", "kx7launch", "uninstall", "../../autosetup")]
        programs.append(os.path.join(os.environ["KX7_BUILD"], "gui", "KX7App"))
        with InstEnv(user="nobody") as e:
            for program in programs:
                r = e.run(program, "--version")
                name = os.path.basename(program)
                own = ", program version 1.00.26" if name == "KX7App" else ""  # the About page's
                self.assertEqual((r.returncode, r.stdout), (0, "%s (KX7 host suite) %s%s\n" % (name, version, own)))
                r = e.run(program, "--help")
                self.assertEqual(r.returncode, 0)
                self.assertIn("Usage: ", r.stdout)


    def test_graphical_program_checks_its_options_before_qt(self):
        app = os.path.join(os.environ["KX7_BUILD"], "gui", "KX7App")
        with InstEnv() as e:
            r = e.run(app, "--percent")
            self.assertEqual(r.returncode, 2)
            self.assertIn("KX7App: unknown option --percent", r.stderr)
            r = e.run(app, "--serialport")
            self.assertEqual(r.returncode, 1, "--serial (first eight characters) is known; no display")
            self.assertIn("no display found", r.stderr)


class FromTheIsoImage(unittest.TestCase):
    def test_install_run_and_uninstall(self):
        with InstEnv() as e:
            mount = tempfile.mkdtemp(prefix="kx7cd mnt.", dir="/tmp")
            subprocess.run(["fuseiso", "-n", cd_image(), mount, "-o", "ro,fsname=/dev/kx7cd"], check=True)
            try:
                self.install_from(e, mount)
            finally:
                subprocess.run(["fusermount", "-u", mount], check=False)
                os.rmdir(mount)

    def install_from(self, e, mount):
        # The kernel's own line for this mount, its blank written \040.
        with open("/proc/mounts") as f:
            line = next(l for l in f if l.split()[1] == mount.replace(" ", "\\040"))
        with open(e.env["KX7_MOUNTS"], "w") as f:
            f.write("/dev/sdz1 %s ext4 rw 0 0\n" % e.links + line)
        e.set_crontab("MAILTO=ops\n0 3 * * * /usr/sbin/backup\n")
        r = e.run(os.path.join(mount, "autosetup"))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

        # The installed programs run through their names, with the libraries
        # the archive brought; nothing in them points into the build tree.
        run = e.run(os.path.join(e.links, "kx7-console"), "--help",
                    env={"LD_LIBRARY_PATH": e.under_root("usr", "local", "lib")})
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("\nUsage: kx7-console", run.stdout)
        for path in [e.data("bin", n) for n in ("KX7App", "kx7mon", "kx7-console", "kx7launch")] + \
                [e.under_root(m) for m in lib_members()]:
            dynamic = subprocess.run(["readelf", "-d", path], stdout=subprocess.PIPE, text=True, check=True).stdout
            self.assertNotIn("PATH", dynamic, path)  # no RPATH or RUNPATH

        # User data and other jobs outlive the uninstall.
        with open(e.data("email-opts"), "w") as f:
            f.write("TO= ops@example.com\n")
        with open(e.data("logs", "kx7_application.log"), "w") as f:
            f.write("entry\n")
        r = e.run(e.data("uninstall"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(e.crontab(), "MAILTO=ops\n0 3 * * * /usr/sbin/backup\n")
        self.assertEqual(os.listdir(e.links), [])
        self.assertEqual(os.listdir(e.under_root("usr", "local", "lib")), [])
        self.assertEqual(sorted(os.listdir(e.data())), ["config", "email-opts", "logs"])
        self.assertEqual(read(e.data("logs", "kx7_application.log")), "entry\n")


if __name__ == "__main__":
    unittest.main()
