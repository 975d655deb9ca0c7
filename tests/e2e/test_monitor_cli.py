"""kx7mon's command line: --test mails one report now and exits with the
result (and shows why it failed, naming the SMTP settings after a failed
certificate check); the period seams refuse what is not a period."""

import os
import shutil
import tempfile
import unittest

from monitor_env import MonitorEnv, wait_until
from smtp_sink import SmtpSink, closed_port, make_certificate


def body(mail):
    return mail.message.get_payload(decode=True).decode()


class TestMail(unittest.TestCase):
    def test_one_report_now(self):
        with MonitorEnv() as m:
            m.write_options(subject="")
            # --test works beside a running monitor checking at the test pace:
            # the exchange lock keeps the two programs' exchanges apart.
            watcher = m.start()
            wait_until(lambda: m.received_count() >= 2, what="the search and the first check")
            status, out, _ = m.run("--test")
            mail = m.sink.wait_for(1)[0]
            self.assertIsNone(watcher.poll())
        self.assertEqual(status, 0)
        self.assertIn("Test mail sent to ops@example.com", out)
        self.assertTrue(body(mail).startswith("\r\nTest E-mail\r\nStatus Report at: "), body(mail))
        self.assertIn("Array Status:  IDLE", body(mail))
        self.assertTrue(str(mail.message["Subject"]).startswith("Mirvox KX7 status on "))

    def test_without_a_unit_the_report_says_so(self):
        with MonitorEnv(unit=False) as m:
            m.write_options()
            status, out, _ = m.run("--test")
            mail = m.sink.wait_for(1)[0]
        self.assertEqual(status, 0)
        self.assertIn("KX7 unit not found", out)
        self.assertTrue(body(mail).endswith("\r\nUnable to access KX7 unit to read information.\r\n"))

    def test_failures_and_their_exit_status(self):
        certs = tempfile.mkdtemp(prefix="kx7certs.")
        try:
            cert = make_certificate(certs)
            with MonitorEnv(smtp=False) as m:
                m.write_options(smtp=closed_port())
                status, out, _ = m.run("--test")
                self.assertEqual(status, 2)
                self.assertIn("Test mail not sent: ", out)
                with SmtpSink(starttls=cert) as tls:
                    m.write_options(smtp=tls.address)
                    status, out, _ = m.run("--test")
                    self.assertEqual(status, 2)
                    for words in ("SMTP_CA_FILE=", "SMTP_TLS_VERIFY=no", m.env.path("smtp-settings")):
                        self.assertIn(words, out)
                    self.assertIn("SMTP_CA_FILE=", m.env.app_log())
                with SmtpSink(rcpt_reply="550 no such user") as refusing:
                    m.write_options(smtp=refusing.address)
                    self.assertEqual(m.run("--test")[0], 3)
                m.write_options(to="")
                self.assertEqual(m.run("--test")[0], 3)
                os.remove(m.env.path("email-opts"))
                os.mkdir(m.env.path("email-opts"))  # there, but not readable as the file
                status, out, _ = m.run("--test")
                self.assertEqual(status, 1)
                self.assertIn("Unable to read the e-mail options", out)
        finally:
            shutil.rmtree(certs, ignore_errors=True)


class Arguments(unittest.TestCase):
    def test_periods_and_arguments(self):
        with MonitorEnv() as m:
            for name in ("KX7MON_CHECK_SECONDS", "KX7MON_SEARCH_SECONDS"):
                for count, value in enumerate(("0", "-1", "abc", "", "5s", "nan", "inf", "1e9"), 1):
                    with self.subTest(name=name, value=value):
                        status, _, err = m.run(**{name: value})
                        self.assertEqual(status, 2)
                        self.assertIn(name, err)
                        # A monitor never ends without saying so in the log.
                        self.assertEqual(m.log_count("KX7 Monitor: kx7mon not started: " + name), count)
            log = m.env.app_log()
            status, _, err = m.run("--bogus")
            self.assertEqual(status, 2)
            self.assertIn("Usage: kx7mon", err)
            status, out, _ = m.run("--help")
            self.assertEqual(status, 0)
            for words in ("--test", "--version", "Exit status:", "Files:", "kx7mon.lock", "Environment:",
                          "KX7MON_SEARCH_SECONDS", "KX7MON_CHECK_SECONDS", "KX7_MOUNTS", "HOME"):
                self.assertIn(words, out)
            status, out, _ = m.run("--version")
            self.assertEqual(status, 0)
            self.assertRegex(out, r"^kx7mon \(KX7 host suite\) \d+\.\d+\.\d+\n$")
            self.assertEqual(m.env.app_log(), log)  # help, version and usage leave no entry


if __name__ == "__main__":
    unittest.main()
