"""instcon installing from the CD tree that scripts/make-cd built, into
throwaway places: the layout, a second installation over a running
monitor, root's crontab, names that are not ours, refusals and a CD that
lacks a folder."""

import filecmp
import os
import signal
import subprocess
import tarfile
import time
import unittest

from instenv import InstEnv, cd_tree, mode, read

PROGRAMS = ("KX7App", "kx7mon", "kx7-console")
STEP_LINES = ["Installing binaries.", "Installing libraries.", "Copying images.",
              "Setting up background monitor.", "Creating directory for log files.",
              "Creating the configuration file.", "Starting the background monitor."]
CRON = "@reboot {links}/kx7mon"
NOT_ROOT = "You must be logged int as root to install this application.\n"


def lib_archive():
    """The library archive's members and their contents."""
    with tarfile.open(os.path.join(cd_tree(), "Linux", "lib", "kx7_app_libs.tar.bz2")) as t:
        return {m.name: t.extractfile(m).read() for m in t.getmembers()}


class FirstInstall(unittest.TestCase):
    def test_layout_modes_links_crontab_and_one_detached_monitor(self):
        with InstEnv() as e:
            e.set_crontab("MAILTO=ops\n0 3 * * * /usr/sbin/backup")  # no final line end
            r = e.install(umask=0)  # directories are 0755 whatever the umask
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.splitlines(), STEP_LINES + ["Mirvox successfully installed."])
            for name in PROGRAMS + ("kx7launch",):
                installed = e.data("bin", name)
                self.assertTrue(filecmp.cmp(installed, os.path.join(cd_tree(), "Linux", "bin", name), False))
                self.assertEqual(mode(installed), 0o755)
            self.assertEqual(mode(e.data("uninstall")), 0o755)
            for name in PROGRAMS:
                self.assertEqual(os.readlink(os.path.join(e.links, name)), e.data("bin", "kx7launch"))
            for d in ("", "bin", "images", "logs"):
                self.assertEqual(mode(e.data(d)), 0o755, d)
            libs = lib_archive()
            for member, content in libs.items():
                with open(e.under_root(member), "rb") as f:
                    self.assertEqual(f.read(), content, member)
            self.assertEqual(mode(e.under_root("usr", "local", "lib")), 0o755)
            images = sorted(os.listdir(e.data("images")))
            self.assertEqual(images, sorted(os.listdir(os.path.join(cd_tree(), "Linux", "images"))))
            self.assertTrue(all(mode(e.data("images", n)) == 0o644 for n in images))
            self.assertEqual(read(e.data("config")), "LAST_IM_TM= \n")
            self.assertEqual(e.crontab(), "MAILTO=ops\n0 3 * * * /usr/sbin/backup\n" +
                             CRON.format(links=e.links) + "\n")
            manifest = read(e.data("manifest")).splitlines()
            self.assertIn("data bin/kx7launch", manifest)
            self.assertTrue(all("lib " + member in manifest for member in libs))
            # tar as root keeps owners and directory modes unless told not to.
            (listing, unpack) = e.tar_calls()
            self.assertEqual(listing[:2], ["-tjf", os.path.join(cd_tree(), "Linux/lib/kx7_app_libs.tar.bz2")])
            self.assertIn("--no-same-owner", unpack)
            self.assertIn("--no-overwrite-dir", unpack)
            self.assertEqual(unpack[unpack.index("-C") + 1], e.lib_root)
            starts = e.settled_monitor_starts(1)
            self.assertEqual(len(starts), 1)
            start = starts[0]
            self.assertNotEqual(start["sid"], os.getsid(0), "the monitor runs in a session of its own")
            self.assertEqual(set(start["fds"].values()), {"/dev/null"})
            self.assertEqual(start["cwd"], "/", "the monitor keeps no directory (the CD's, say) busy")
            self.assertEqual(e.pkill_calls(), ["-9 kx7mon"])
            self.assertEqual(e.pwned(), [])


class SecondInstall(unittest.TestCase):
    def start_installed_monitor(self, e):
        """The installed kx7mon itself, running from its place in bin with
        the libraries the installation unpacked; its data directory lock
        shows it runs."""
        env = {"LD_LIBRARY_PATH": e.under_root("usr", "local", "lib"), "KX7MON_SEARCH_SECONDS": "60"}
        open(e.env["KX7_MOUNTS"], "w").close()
        os.makedirs(e.env["KX7_SERIAL_DIR"], exist_ok=True)
        monitor = e.start(e.data("bin", "kx7mon"), env=env)
        lock = e.data("kx7mon.lock")
        deadline = time.monotonic() + 20
        while not os.path.exists(lock) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertTrue(os.path.exists(lock), "the installed monitor did not start")
        return monitor

    def test_reinstall_stops_the_running_monitor_replaces_everything_and_starts_one(self):
        with InstEnv() as e:
            self.assertEqual(e.install().returncode, 0)
            e.settled_monitor_starts(1)
            with open(e.data("config"), "w") as f:
                f.write("LAST_IM_TM= 03/05/2024 2:02:11 PM\n")
            monitor = self.start_installed_monitor(e)
            e.let_pkill_kill()
            r = e.install()
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(monitor.wait(10), -signal.SIGKILL)
            self.assertEqual(len(e.settled_monitor_starts(2)), 2)
            self.assertEqual(read(e.data("config")), "LAST_IM_TM= 03/05/2024 2:02:11 PM\n")
            self.assertEqual(e.crontab().count("kx7mon"), 1)
            self.assertEqual(len(e.crontab_writes()), 1, "an existing line is not written again")
            for name in PROGRAMS:
                self.assertEqual(os.readlink(os.path.join(e.links, name)), e.data("bin", "kx7launch"))

    def test_programs_are_replaced_while_a_monitor_that_cannot_be_stopped_runs(self):
        with InstEnv() as e:
            self.assertEqual(e.install().returncode, 0)
            monitor = self.start_installed_monitor(e)
            r = e.install()  # this pkill stops nothing
            # The running program's file was replaced, not written into
            # ("Text file busy"); no second monitor joins the one that runs.
            self.assertTrue(os.readlink("/proc/%d/exe" % monitor.pid).endswith(" (deleted)"))
            self.assertTrue(filecmp.cmp(e.data("bin", "kx7mon"), os.path.join(cd_tree(), "Linux/bin/kx7mon"), False))
            self.assertEqual(r.returncode, 1)
            self.assertIn("There was an error starting the background monitor.", r.stdout)
            self.assertIn("a monitor still runs", r.stderr)
            self.assertEqual(len(e.settled_monitor_starts(1)), 1)
            self.assertIsNone(monitor.poll())


class RootCrontab(unittest.TestCase):
    def test_tables(self):
        cases = [
            ("none", None, "{cron}\n"),
            ("user lines kept in order", "a\n\nb c\n", "a\n\nb c\n{cron}\n"),
            ("line there already, blanks around it", "x\n  {cron}\t\ny\n", "x\n  {cron}\t\ny\n"),
        ]
        for name, before, after in cases:
            with self.subTest(name), InstEnv() as e:
                cron = CRON.format(links=e.links)
                if before is not None:
                    e.set_crontab(before.format(cron=cron))
                self.assertEqual(e.install().returncode, 0)
                self.assertEqual(e.crontab(), after.format(cron=cron))

    def test_a_crontab_that_cannot_be_read_is_left_alone(self):
        with InstEnv() as e:
            e.set_crontab("0 3 * * * /usr/sbin/backup\n")
            e.break_crontab()
            r = e.install()
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout.splitlines()[-1], "There was an error seting up the monitor.")
            self.assertIn("Permission denied", r.stderr)
            self.assertEqual(e.crontab(), "0 3 * * * /usr/sbin/backup\n")
            self.assertEqual(e.crontab_writes(), [])
            # The monitor this run stopped runs again.
            self.assertEqual(len(e.settled_monitor_starts(1)), 1)


class NamesNotOurs(unittest.TestCase):
    def test_something_else_at_a_link_name_stops_before_any_copy(self):
        def regular(p):
            with open(p, "w") as f:
                f.write("someone's\n")

        cases = [("regular file", regular, "is not a symbolic link"),
                 ("directory", os.mkdir, "is not a symbolic link"),
                 ("link elsewhere", lambda p: os.symlink("/usr/bin/true", p), "not to a kx7launch")]
        for name, make, text in cases:
            with self.subTest(name), InstEnv() as e:
                make(os.path.join(e.links, "kx7mon"))
                before = os.lstat(os.path.join(e.links, "kx7mon"))
                r = e.install()
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stdout.splitlines(), ["Installing binaries.",
                                                         "There was an error installing the binaries."])
                self.assertIn(os.path.join(e.links, "kx7mon") + " ", r.stderr)
                self.assertIn(text, r.stderr)
                self.assertEqual(os.listdir(e.data("bin")), [])
                self.assertEqual(os.listdir(e.links), ["kx7mon"])
                self.assertEqual(os.lstat(os.path.join(e.links, "kx7mon")).st_ino, before.st_ino)
                self.assertEqual(e.pkill_calls(), [])


class Refusals(unittest.TestCase):
    def test_usage_and_cd_directory(self):
        with InstEnv() as e:
            instcon = os.path.join(cd_tree(), "Linux", "bin", "instcon")
            r = e.run(instcon)
            self.assertEqual((r.returncode, r.stdout), (255, "usage : instcon <cd mount directory>\n"))
            r = e.run(instcon, e.path())
            self.assertEqual((r.returncode, r.stdout), (255, "Invalid CD-ROM Directory\n"))

    def test_not_root(self):
        """Root is the effective user id; USER has no say either way."""
        instcon = os.path.join(cd_tree(), "Linux", "bin", "instcon")
        nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        cases = [("USER=root", {}), ("USER=alice", {"USER": "alice"}), ("USER unset", {"USER": None})]
        for name, env in cases:
            with self.subTest(name), InstEnv() as e:
                os.chmod(e.root, 0o755)
                r = e.run(*nobody, instcon, cd_tree(), env=env)
                self.assertEqual((r.returncode, r.stdout), (1, NOT_ROOT))
                self.assertFalse(os.path.exists(e.data()))
                self.assertEqual(e.crontab_writes() + e.pkill_calls(), [])
        with self.subTest("root without USER"), InstEnv() as e:
            self.assertEqual(e.install(env={"USER": None}).returncode, 0)
            self.assertTrue(os.path.exists(e.data("config")))

    def test_user_rootx_passes(self):
        with InstEnv(user="rootx") as e:
            self.assertEqual(e.install().returncode, 0)


class IncompleteCd(unittest.TestCase):
    def test_a_missing_folder_fails_its_step(self):
        cases = [("Linux/images", "There was an error copying the images from the CD.", "opendir"),
                 ("Linux/lib", "There was an error installing the libraries.", "tar")]
        for folder, failed, why in cases:
            with self.subTest(folder), InstEnv() as e:
                cd = e.copy_cd()
                subprocess.run(["rm", "-r", os.path.join(cd, folder)], check=True)
                r = e.install(cd)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stdout.splitlines()[-1], failed)
                self.assertIn(why, r.stderr)
                self.assertTrue(os.path.exists(e.data("bin", "kx7launch")), "earlier steps stay done")
                self.assertEqual(len(e.settled_monitor_starts(1)), 1)

    def test_an_archive_member_outside_the_library_directory_refuses_the_archive(self):
        with InstEnv() as e:
            cd = e.copy_cd()
            os.makedirs(e.path("bad", "usr", "local", "lib"))
            os.makedirs(e.path("bad", "etc"))
            for name in ("usr/local/lib/libkx7core.so", "etc/cron.d"):
                open(e.path("bad", name), "w").close()
            subprocess.run(["tar", "-cjf", os.path.join(cd, "Linux/lib/kx7_app_libs.tar.bz2"), "-C", e.path("bad"),
                            "usr/local/lib/libkx7core.so", "etc/cron.d"], check=True)
            r = e.install(cd)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout.splitlines()[-1], "There was an error installing the libraries.")
            self.assertIn('"etc/cron.d"', r.stderr)
            self.assertEqual(os.listdir(e.under_root("usr", "local", "lib")), [])
            self.assertFalse(os.path.exists(e.under_root("etc")))


if __name__ == "__main__":
    unittest.main()
