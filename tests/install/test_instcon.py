"""instcon installing from the CD tree that scripts/make-cd built, into
throwaway places: the layout, a second installation over a running
monitor, root's crontab, names that are not ours, refusals, a CD that lacks
a folder, hostile CD trees and library archives, and signals at each
step."""

import filecmp
import io
import os
import re
import signal
import subprocess
import tarfile
import time
import unittest

from instenv import InstEnv, alive, cd_tree, lock_held, mode, read

PROGRAMS = ("KX7App", "kx7mon", "kx7-console")
STEP_LINES = ["Installing binaries.", "Installing libraries.", "Copying images.",
              "Setting up background monitor.", "Creating directory for log files.",
              "Creating the configuration file.", "Starting the background monitor."]
CRON = "@reboot {links}/kx7mon"
NOT_ROOT = "You must be logged int as root to install this application.\n"
LIBS_FAILED = "There was an error installing the libraries."
START_FAILED = "There was an error starting the background monitor."
# A program that is not a monitor holding the monitor's lock.
HOLD_LOCK = "import fcntl, os, sys, time; fcntl.flock(os.open(sys.argv[1], os.O_RDONLY), fcntl.LOCK_EX); time.sleep(600)"
# What a replace leaves when it is cut short: NAME.XXXXXX beside the file.
SCRATCH = re.compile(r"\.[A-Za-z0-9]{6}$")


def lib_archive():
    """The library archive's members and their contents."""
    with tarfile.open(os.path.join(cd_tree(), "Linux", "lib", "kx7_app_libs.tar.bz2")) as t:
        return {m.name: t.extractfile(m).read() for m in t.getmembers()}


def default_signals():
    """The signals' own actions, whatever the test runner ignores."""
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, signal.SIG_DFL)


def files_under(top):
    """Every file below top, as paths relative to it."""
    return {os.path.relpath(os.path.join(d, n), top) for d, _, names in os.walk(top) for n in names}


def manifest_entries(e):
    return set((read(e.data("manifest")) or "").splitlines()[1:])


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
                st = os.lstat(e.under_root(member))
                self.assertEqual((mode(e.under_root(member)), st.st_uid, st.st_gid), (0o644, 0, 0), member)
            self.assertEqual(mode(e.under_root("usr", "local", "lib")), 0o755)
            images = sorted(os.listdir(e.data("images")))
            self.assertEqual(images, sorted(os.listdir(os.path.join(cd_tree(), "Linux", "images"))))
            self.assertTrue(all(mode(e.data("images", n)) == 0o644 for n in images))
            self.assertEqual(read(e.data("config")), "LAST_IM_TM= \n")
            self.assertEqual(e.crontab(), "MAILTO=ops\n0 3 * * * /usr/sbin/backup\n" +
                             CRON.format(links=e.links) + "\n")
            manifest = manifest_entries(e)
            self.assertIn("data bin/kx7launch", manifest)
            self.assertTrue(all("lib " + member in manifest for member in libs))
            # tar only reads: the listing, then each library on its output.
            calls = e.tar_calls()
            self.assertEqual(calls[0][:2], ["--list", "--verbose"])
            self.assertEqual(sorted(c[-1] for c in calls[1:]), sorted(libs))
            self.assertTrue(all("--to-stdout" in c for c in calls[1:]))
            starts = e.settled_monitor_starts(1)
            self.assertEqual(len(starts), 1)
            start = starts[0]
            self.assertNotEqual(start["sid"], os.getsid(0), "the monitor runs in a session of its own")
            self.assertEqual(set(start["fds"].values()), {"/dev/null"})
            self.assertEqual(start["cwd"], "/", "the monitor keeps no directory (the CD's, say) busy")
            self.assertEqual(len(e.running_monitors()), 1)
            self.assertEqual(e.pkill_calls(), [], "no monitor but this HOME's is ever stopped")
            self.assertEqual(e.pwned(), [])


class SecondInstall(unittest.TestCase):
    def start_installed_monitor(self, e, home=None):
        """The installed kx7mon itself, running from its place in bin with
        the libraries the installation unpacked, for this HOME or another;
        it runs once it holds its data directory's lock."""
        env = {"LD_LIBRARY_PATH": e.under_root("usr", "local", "lib"), "KX7MON_SEARCH_SECONDS": "60"}
        if home:
            env["HOME"] = home
            os.makedirs(os.path.join(home, ".orvanekx7"), exist_ok=True)
        open(e.env["KX7_MOUNTS"], "w").close()
        os.makedirs(e.env["KX7_SERIAL_DIR"], exist_ok=True)
        monitor = e.start(e.data("bin", "kx7mon"), env=env)
        lock = os.path.join(home or e.home, ".orvanekx7", "kx7mon.lock")
        deadline = time.monotonic() + 20
        while not lock_held(lock) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertTrue(lock_held(lock), "the installed monitor did not start")
        return monitor

    def test_reinstall_stops_only_this_homes_monitor_replaces_everything_and_starts_one(self):
        with InstEnv() as e:
            self.assertEqual(e.install().returncode, 0)
            e.stop_monitors()
            with open(e.data("config"), "w") as f:
                f.write("LAST_IM_TM= 03/05/2024 2:02:11 PM\n")
            mine = self.start_installed_monitor(e)
            theirs = self.start_installed_monitor(e, e.path("another home"))
            e.let_pkill_kill()  # a pkill that ends every kx7mon, as the real one would
            r = e.install()
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(mine.wait(10), -signal.SIGKILL)
            self.assertIsNone(theirs.poll(), "another HOME's monitor runs on")
            # Its program file was replaced, not written into ("Text file busy").
            self.assertTrue(os.readlink("/proc/%d/exe" % theirs.pid).endswith(" (deleted)"))
            self.assertEqual(e.pkill_calls(), [])
            self.assertEqual(len(e.settled_monitor_starts(2)), 2)
            self.assertEqual(len(e.running_monitors()), 1)
            self.assertEqual(read(e.data("config")), "LAST_IM_TM= 03/05/2024 2:02:11 PM\n")
            self.assertEqual(e.crontab().count("kx7mon"), 1)
            self.assertEqual(len(e.crontab_writes()), 1, "an existing line is not written again")
            for name in PROGRAMS:
                self.assertEqual(os.readlink(os.path.join(e.links, name)), e.data("bin", "kx7launch"))

    def test_a_lock_held_by_another_program_is_left_alone_and_no_second_monitor_starts(self):
        with InstEnv() as e:
            self.assertEqual(e.install().returncode, 0)
            e.stop_monitors()
            holder = e.start("/usr/bin/python3", "-c", HOLD_LOCK, e.data("kx7mon.lock"))
            deadline = time.monotonic() + 10
            while not lock_held(e.data("kx7mon.lock")) and time.monotonic() < deadline:
                time.sleep(0.02)
            r = e.install()
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout.splitlines()[-1], START_FAILED)
            self.assertIn("is not a kx7mon; it was left alone", r.stderr)
            self.assertIn("a monitor still runs", r.stderr)
            self.assertIsNone(holder.poll())
            self.assertEqual(len(e.settled_monitor_starts(1)), 1)


class MonitorStart(unittest.TestCase):
    def test_success_only_when_the_started_monitor_runs(self):
        with InstEnv() as e:
            e.fail_monitor()
            r = e.install()
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout.splitlines()[-1], START_FAILED)
            self.assertIn("does not run", r.stderr)
            self.assertNotIn("successfully", r.stdout)

    def test_a_failed_installation_starts_a_monitor_only_when_it_stopped_one(self):
        for running in (False, True):
            with self.subTest(running=running), InstEnv() as e:
                if running:
                    e.run_monitor()
                before = len(e.monitor_starts())
                e.break_crontab()
                r = e.install()
                self.assertEqual(r.stdout.splitlines()[-1], "There was an error seting up the monitor.")
                starts = e.settled_monitor_starts(before + running)
                self.assertEqual(len(starts) - before, int(running))
                self.assertEqual(len(e.running_monitors()), int(running))

    def test_a_fifo_at_the_monitor_lock_holds_nothing_up(self):
        with InstEnv() as e:
            os.makedirs(e.data())
            os.mkfifo(e.data("kx7mon.lock"))
            r = e.install()
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout.splitlines()[-1], START_FAILED)
            self.assertIn("kx7mon.lock is not a regular file", r.stderr)
            self.assertEqual(e.settled_monitor_starts(0), [])


class RootCrontab(unittest.TestCase):
    def test_tables(self):
        cases = [
            ("none", None, "{cron}\n"),
            ("user lines kept in order", "a\n\nb c\n", "a\n\nb c\n{cron}\n"),
            ("line there already, blanks around it", "x\n  {cron}\t\ny\n", "x\n  {cron}\t\ny\n"),
            ("with a variable and a comment", "@reboot KX7MON_TEXTFILE=/x.prom {links}/kx7mon # watch\n",
             "@reboot KX7MON_TEXTFILE=/x.prom {links}/kx7mon # watch\n"),
            ("other blanks", "@reboot\t\t{links}/kx7mon\n", "@reboot\t\t{links}/kx7mon\n"),
            ("commented out", "#{cron}\n", "#{cron}\n{cron}\n"),
        ]
        for name, before, after in cases:
            with self.subTest(name), InstEnv() as e:
                cron = CRON.format(links=e.links)
                if before is not None:
                    e.set_crontab(before.format(cron=cron, links=e.links))
                self.assertEqual(e.install().returncode, 0)
                self.assertEqual(e.crontab(), after.format(cron=cron, links=e.links))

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
            # No monitor ran, so none was stopped and none is started.
            self.assertEqual(e.settled_monitor_starts(0), [])

    def test_a_crontab_that_never_answers_is_given_up(self):
        with InstEnv() as e:
            e.set_crontab("0 3 * * * /usr/sbin/backup\n")
            e.hang_crontab()
            began = time.monotonic()
            r = e.install()
            self.assertLess(time.monotonic() - began, 60)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout.splitlines()[-1], "There was an error seting up the monitor.")
            self.assertIn("crontab -l did not end in time", r.stderr)
            self.assertEqual(e.crontab(), "0 3 * * * /usr/sbin/backup\n")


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
                e.run_monitor()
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
                self.assertEqual(len(e.running_monitors()), 1, "the monitor was not stopped")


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

    def test_a_relative_home_is_refused(self):
        with InstEnv() as e:
            r = e.install(env={"HOME": "home"})
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout.splitlines(), ["Installing binaries.",
                                                     "There was an error installing the binaries."])
            self.assertIn("HOME (home) is not an absolute path", r.stderr)
            self.assertEqual(os.listdir(e.links), [])
            self.assertEqual(os.listdir(e.work), [])


class IncompleteCd(unittest.TestCase):
    def test_a_missing_folder_fails_its_step(self):
        cases = [("Linux/images", "There was an error copying the images from the CD.", "opendir"),
                 ("Linux/lib", LIBS_FAILED, "No such file")]
        for folder, failed, why in cases:
            with self.subTest(folder), InstEnv() as e:
                cd = e.copy_cd()
                subprocess.run(["rm", "-r", os.path.join(cd, folder)], check=True)
                r = e.install(cd)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stdout.splitlines()[-1], failed)
                self.assertIn(why, r.stderr)
                self.assertTrue(os.path.exists(e.data("bin", "kx7launch")), "earlier steps stay done")
                self.assertIn("data bin/kx7launch", manifest_entries(e), "and are recorded")
                # No monitor ran before: none is started.
                self.assertEqual(e.settled_monitor_starts(0), [])


class HostileCd(unittest.TestCase):
    def secret(self, e):
        """A root-only file outside the CD."""
        path = e.path("secret")
        with open(path, "w") as f:
            f.write("root's secret\n")
        os.chmod(path, 0o600)
        return path

    def test_cd_files_that_are_not_regular_files_fail_their_step_at_once(self):
        def fifo(path):
            os.unlink(path)
            os.mkfifo(path)

        cases = [("a FIFO at a program", "Linux/bin/kx7mon", fifo, "There was an error installing the binaries.",
                  "is not a regular file"),
                 ("a link out at the uninstaller", "Linux/bin/uninstall", None,
                  "There was an error installing the binaries.", "is a symbolic link"),
                 ("a FIFO at the library archive", "Linux/lib/kx7_app_libs.tar.bz2", fifo, LIBS_FAILED,
                  "is not a regular file")]
        for name, at, make, failed, why in cases:
            with self.subTest(name), InstEnv() as e:
                cd = e.copy_cd()
                secret = self.secret(e)
                if make:
                    make(os.path.join(cd, at))
                else:
                    os.unlink(os.path.join(cd, at))
                    os.symlink(secret, os.path.join(cd, at))
                r = e.install(cd)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stdout.splitlines()[-1], failed)
                self.assertIn(os.path.join(cd, at) + " " + why, r.stderr)
                for f in files_under(e.data()):
                    self.assertNotIn("root's secret", read(e.data(f)) or "", f)

    def test_images_that_link_out_or_have_odd_names_are_skipped(self):
        with InstEnv() as e:
            cd = e.copy_cd()
            images = os.path.join(cd, "Linux", "images")
            wanted = sorted(os.listdir(images))
            os.symlink(self.secret(e), os.path.join(images, "leak.gif"))
            os.mkfifo(os.path.join(images, "pipe.gif"))
            odd = "x.gif\ndata email-opts"
            with open(os.path.join(images, odd), "w") as f:
                f.write("GIF89a")
            os.makedirs(e.data())
            with open(e.data("email-opts"), "w") as f:
                f.write("TO= ops@example.com\n")
            r = e.install(cd)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(sorted(os.listdir(e.data("images"))), wanted)
            for name in ("leak.gif", "pipe.gif", "x.gif\\ndata email-opts"):
                self.assertIn(name, r.stderr)
            self.assertNotIn("data email-opts", manifest_entries(e))
            r = e.run(e.data("uninstall"))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(read(e.data("email-opts")), "TO= ops@example.com\n")


class HostileArchive(unittest.TestCase):
    """Library archives made member by member with Python's tarfile; each
    also holds a sound libkx7core.so first, so "nothing unpacked" shows."""

    def make_archive(self, e, members):
        cd = e.copy_cd()
        with tarfile.open(os.path.join(cd, "Linux", "lib", "kx7_app_libs.tar.bz2"), "w:bz2") as t:
            for info, data in [(self.member("usr/local/lib/libkx7core.so", 0o644), b"core")] + members:
                if data is not None:
                    info.size = len(data)
                t.addfile(info, None if data is None else io.BytesIO(data))
        return cd

    @staticmethod
    def member(name, mode, kind=tarfile.REGTYPE, uid=0, **kw):
        info = tarfile.TarInfo(name)
        info.mode, info.type, info.uid, info.gid = mode, kind, uid, uid
        for k, v in kw.items():
            setattr(info, k, v)
        return info

    def test_members_that_are_not_plain_libraries_refuse_the_archive(self):
        m = self.member
        cases = [
            ("link to /etc/shadow", m("usr/local/lib/libx.so", 0o777, tarfile.SYMTYPE, linkname="/etc/shadow"), None),
            ("hard link to a 0600 file", m("usr/local/lib/libx.so", 0o600, tarfile.LNKTYPE,
                                           linkname="usr/local/lib/libkx7core.so"), None),
            ("0666 character device", m("usr/local/lib/libx.so", 0o666, tarfile.CHRTYPE, devmajor=1, devminor=3), None),
            ("FIFO", m("usr/local/lib/libx.so", 0o644, tarfile.FIFOTYPE), None),
            ("directory", m("usr/local/lib/libx.so", 0o755, tarfile.DIRTYPE), None),
            ("outside the library directory", m("etc/cron.d/kx7", 0o644), b"* * * * * root sh\n"),
            ("through ..", m("usr/local/lib/../../../etc/libx.so", 0o644), b"x"),
            ("not a library", m("usr/local/lib/kx7.conf", 0o644), b"x"),
            ("a name given twice", m("usr/local/lib/libkx7core.so", 0o644), b"other"),
        ]
        for name, info, data in cases:
            with self.subTest(name), InstEnv() as e:
                r = e.install(self.make_archive(e, [(info, data)]))
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stdout.splitlines()[-1], LIBS_FAILED)
                self.assertIn("nothing was unpacked", r.stderr)
                self.assertEqual(os.listdir(e.under_root("usr", "local", "lib")), [])
                self.assertFalse(os.path.exists(e.under_root("etc")))

    def test_modes_and_owners_of_the_archive_are_not_taken(self):
        m = self.member
        members = [(m("usr/local/lib/libsetuid.so", 0o4755, uid=1000), b"setuid"),
                   (m("usr/local/lib/libsetgid.so.1", 0o2755, uid=1000), b"setgid"),
                   (m("usr/local/lib/libopen.so", 0o666, uid=1000), b"world-writable")]
        with InstEnv() as e:
            r = e.install(self.make_archive(e, members))
            self.assertEqual(r.returncode, 0, r.stderr)
            for info, data in members:
                path = e.under_root(info.name)
                st = os.lstat(path)
                self.assertEqual((mode(path), st.st_uid, st.st_gid), (0o644, 0, 0), info.name)
                self.assertEqual(read(path), data.decode())


class Interrupted(unittest.TestCase):
    """A signal at each step that waits on something: the monitor that
    runs is started again, the manifest names everything in place, no
    scratch file stays, and the uninstaller then takes it all away."""

    def test_signals_at_each_step(self):
        cases = [("stopping the monitor", signal.SIGTERM, None, None),
                 ("unpacking the second library", signal.SIGINT, "tar", "3"),
                 ("reading root's crontab", signal.SIGHUP, "crontab", "-l"),
                 ("writing root's crontab", signal.SIGTERM, "crontab", "write")]
        for name, sig, tool, when in cases:
            with self.subTest(name), InstEnv() as e:
                e.set_crontab("0 3 * * * /usr/sbin/backup\n")
                if tool:
                    e.signal_installer(tool, sig, when)
                else:
                    e.keep_lock_after_kill()  # the stop then waits for the lock
                monitor = e.run_monitor()
                installer = subprocess.Popen([os.path.join(cd_tree(), "Linux", "bin", "instcon"), cd_tree()],
                                             env=e.env, cwd=e.work, stdin=subprocess.DEVNULL,
                                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                             preexec_fn=default_signals)
                if not tool:
                    deadline = time.monotonic() + 20
                    while alive(monitor) and time.monotonic() < deadline:
                        time.sleep(0.01)
                    time.sleep(0.2)
                    installer.send_signal(sig)
                out, err = installer.communicate(timeout=120)
                self.assertEqual(installer.returncode, -sig, out + err)
                self.assertIn("interrupted by %s" % sig.name, err)
                self.assertIn("The monitor it had stopped was started again.", err)
                self.assertEqual(len(e.settled_monitor_starts(2)), 2)
                self.assertEqual(e.crontab(), "0 3 * * * /usr/sbin/backup\n")
                placed = {"data " + f for f in files_under(e.data())
                          if f.startswith(("bin/", "images/")) or f == "uninstall"}
                placed |= {"lib " + f for f in files_under(e.lib_root)}
                self.assertLessEqual(placed, manifest_entries(e))
                self.assertEqual([f for f in placed if SCRATCH.search(f)], [])
                e.stop_monitors()
                if tool:
                    os.unlink(e.path(tool + ".signal"))
                if not placed:
                    continue  # cut off before anything was put in place
                r = e.run(os.path.join(cd_tree(), "Linux", "bin", "uninstall"))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(files_under(e.lib_root), set())
                self.assertFalse(os.path.exists(e.data("bin")))


if __name__ == "__main__":
    unittest.main()
