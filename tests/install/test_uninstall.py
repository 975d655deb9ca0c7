"""The uninstaller an installation leaves in $HOME/.orvanekx7: what it
removes, what it keeps, and what it leaves alone."""

import os
import unittest

from instenv import InstEnv, lib_members, read

USER_DATA = {"email-opts": "TO= ops@example.com\n", "config": "LAST_IM_TM= 03/05/2024 2:02:11 PM\n",
             "logs/kx7_application.log": "entry\n\n", "smtp-settings": "SMTP_USER=kx7\n"}


class Uninstall(unittest.TestCase):
    def installed(self, e):
        e.set_crontab("MAILTO=ops\n0 3 * * * /usr/sbin/backup\n")
        self.assertEqual(e.install().returncode, 0)
        for name, text in USER_DATA.items():
            with open(e.data(name), "w") as f:
                f.write(text)

    def test_removes_the_installation_and_keeps_user_data_and_other_jobs(self):
        with InstEnv() as e:
            self.installed(e)
            # A name that some other program took over in the meantime.
            os.unlink(os.path.join(e.links, "KX7App"))
            os.symlink("/usr/bin/true", os.path.join(e.links, "KX7App"))
            theirs = e.run_monitor(e.path("another home"))
            e.let_pkill_kill()  # a pkill that ends every kx7mon, as the real one would
            r = e.run(e.data("uninstall"))
            self.assertEqual(r.returncode, 0, r.stderr)
            # This HOME's monitor was stopped, another HOME's runs on.
            self.assertEqual([m["pid"] for m in e.running_monitors()], [theirs])
            self.assertEqual(e.pkill_calls(), [])
            self.assertEqual(e.crontab(), "MAILTO=ops\n0 3 * * * /usr/sbin/backup\n")
            self.assertEqual(os.listdir(e.links), ["KX7App"])
            self.assertEqual(os.readlink(os.path.join(e.links, "KX7App")), "/usr/bin/true")
            self.assertFalse(any(os.path.exists(e.under_root(m)) for m in lib_members()))
            self.assertEqual(sorted(os.listdir(e.data())), ["config", "email-opts", "logs", "smtp-settings"])
            for name, text in USER_DATA.items():
                self.assertEqual(read(e.data(name)), text)

    def test_purge_removes_the_data_directory(self):
        with InstEnv() as e:
            self.installed(e)
            r = e.run(e.data("uninstall"), "--purge")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertFalse(os.path.exists(e.data()))
            self.assertTrue(os.path.isdir(e.home))

    def test_a_crontab_that_cannot_be_read_stays_and_the_rest_goes(self):
        with InstEnv() as e:
            self.installed(e)
            e.break_crontab()
            writes = len(e.crontab_writes())
            r = e.run(e.data("uninstall"))
            self.assertEqual(r.returncode, 1)
            self.assertIn("root's crontab was left as it was", r.stderr)
            self.assertEqual(len(e.crontab_writes()), writes)
            self.assertEqual(os.listdir(e.links), [])

    def test_every_crontab_line_that_starts_this_monitor_goes(self):
        with InstEnv() as e:
            table = ("MAILTO=ops\n@reboot KX7MON_TEXTFILE=/var/lib/kx7.prom {m} # metrics\n"
                     "@reboot /opt/other/kx7mon\n@reboot\t{m}\n").format(m=os.path.join(e.links, "kx7mon"))
            e.set_crontab(table)
            self.assertEqual(e.install().returncode, 0)
            self.assertEqual(e.crontab(), table, "the monitor's line is there already")
            r = e.run(e.data("uninstall"))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(e.crontab(), "MAILTO=ops\n@reboot /opt/other/kx7mon\n")

    def test_a_manifest_line_that_names_user_data_is_not_followed(self):
        # As an earlier installer wrote it for an image named
        # "x.gif<LF>data email-opts" on the CD.
        with InstEnv() as e:
            self.installed(e)
            with open(e.data("manifest"), "a") as f:
                f.write("data images/x.gif\ndata email-opts\ndata smtp-settings\ndata config\n"
                        "data logs/kx7_application.log\nlib etc/passwd\n")
            r = e.run(e.data("uninstall"))
            self.assertEqual(r.returncode, 1)
            self.assertIn('manifest entry "data email-opts" names nothing an installation makes', r.stderr)
            for name, text in USER_DATA.items():
                self.assertEqual(read(e.data(name)), text)
            self.assertFalse(os.path.exists(e.data("bin")))
            self.assertIn("KX7 was not uninstalled completely.", r.stdout)

    def test_refusals(self):
        with InstEnv() as e:
            self.installed(e)
            before = sorted(os.listdir(e.data("bin")))
            os.chmod(e.root, 0o755)  # another user may reach the uninstaller
            nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
            for prefix, args, status in [(nobody, (), 1), ([], ("--all",), 2)]:
                r = e.run(*prefix, e.data("uninstall"), *args)
                self.assertEqual(r.returncode, status, r.stdout + r.stderr)
            self.assertEqual(sorted(os.listdir(e.data("bin"))), before)
            self.assertEqual(len(os.listdir(e.links)), 3)


if __name__ == "__main__":
    unittest.main()
