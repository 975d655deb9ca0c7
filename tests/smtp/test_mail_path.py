"""The core's sending path (send_email_general, through its mail child and
the SMTP layer) against a real SMTP server on loopback: the message as the
server parses it, the envelope, quoted-printable for over-long lines, the
SMTP settings file, and what is logged."""

import email.utils
import os
import socket
import subprocess
import unittest

from kx7env import Home
from smtp_sink import CertificateTestCase, SmtpSink

BODY = "\nStatus of KX7 unit\n\nArray Status:  IDLE\n.\n..dots\nUmlaut: Sp\u00fclung\n"


class MailPath(CertificateTestCase):
    def setUp(self):
        self.home = Home(config=False)
        self.addCleanup(self.home.close)
        self.env = dict(os.environ, HOME=self.home.path)

    def send(self, server, message, sender="", rcpt="ops@example.com"):
        r = subprocess.run([os.environ["MAIL_TRY"], sender, server, rcpt], input=message.encode(),
                           stdout=subprocess.PIPE, env=self.env, timeout=200)
        out = r.stdout.decode(errors="replace").splitlines()
        return int(out[0].split()[1]), out[1][len("error "):]

    def write_settings(self, text, mode=0o600):
        path = self.home.data_path("smtp-settings")
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)
        return path

    def test_the_message_as_the_server_sees_it(self):
        host = socket.gethostname()
        with SmtpSink() as sink:
            result, error = self.send(sink.address, "To: ops@example.com\nSubject: Disk alarm\n\n" + BODY)
            mail = sink.wait_for(1)[0]
        self.assertEqual((result, error), (0, ""))
        self.assertEqual(mail.mail_from, "root@" + host)  # no sender set
        self.assertEqual(mail.rcpt_tos, ["ops@example.com"])
        self.assertNotIn(b"\n", mail.raw.replace(b"\r\n", b""))  # every line end is CR LF
        self.assertNotIn(b"\r", mail.raw.replace(b"\r\n", b""))
        m = mail.message
        self.assertEqual(list(m.keys()), ["To", "Subject", "From", "Date", "Message-ID", "MIME-Version",
                                          "Content-Type", "Content-Transfer-Encoding"])
        self.assertEqual(m["To"], "ops@example.com")
        self.assertEqual(m["Subject"], "Disk alarm")
        self.assertEqual(m["From"], "root@" + host)
        self.assertIsNotNone(email.utils.parsedate_to_datetime(m["Date"]).tzinfo)
        self.assertRegex(str(m["Date"]), r"^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d "
                         r"(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d [+-]\d{4}$")
        self.assertRegex(str(m["Message-ID"]), r"^<[^<>@\s]+@[^<>@\s]+>$")
        self.assertEqual(m["MIME-Version"], "1.0")
        self.assertEqual(m.get_content_type(), "text/plain")
        self.assertEqual(m.get_content_charset(), "utf-8")
        self.assertEqual(m["Content-Transfer-Encoding"], "8bit")
        self.assertEqual(m.get_payload(decode=True).decode(), BODY.replace("\n", "\r\n"))

    def test_sender_and_a_subject_that_is_not_ascii(self):
        with SmtpSink() as sink:
            self.send(sink.address, "To: ops@example.com\nSubject: Sp\u00fclung \u2013 KX7\n\nx\n",
                      sender="kx7@example.com")
            mail = sink.wait_for(1)[0]
        self.assertEqual(mail.mail_from, "kx7@example.com")
        self.assertEqual(mail.message["From"], "kx7@example.com")
        self.assertEqual(str(mail.message["Subject"]), "Sp\u00fclung \u2013 KX7")

    def test_lines_longer_than_smtp_allows_go_quoted_printable(self):
        body = "short line\n" + "0123456789abcdef=" * 200 + "\n" + "\u00e9" * 700 + " \nend\n"
        with SmtpSink() as sink:
            result, _ = self.send(sink.address, "To: ops@example.com\nSubject: log\n\n" + body)
            mail = sink.wait_for(1)[0]
        self.assertEqual(result, 0)
        self.assertEqual(mail.message["Content-Transfer-Encoding"], "quoted-printable")
        self.assertTrue(all(len(line) <= 76 for line in mail.raw.split(b"\r\n")[9:]))
        self.assertEqual(mail.message.get_payload(decode=True).decode(), body.replace("\n", "\r\n"))

    def test_a_failed_quit_still_counts_as_sent(self):
        with SmtpSink(quit_reply="500 not today") as sink:
            result, error = self.send(sink.address, "To: ops@example.com\nSubject: s\n\nbody\n")
            self.assertEqual(len(sink.wait_for(1)), 1)
        self.assertEqual(result, 0)
        self.assertNotEqual(error, "")
        self.assertEqual(self.home.app_log().count("Email error: "), 1)

    def test_certificate_verification_and_the_settings_file(self):
        message = "To: ops@example.com\nSubject: s\n\nbody\n"
        settings = self.home.data_path("smtp-settings")
        with SmtpSink(starttls=self.cert) as sink:
            result, error = self.send(sink.address, message)
            self.assertEqual(result, -2)
            for words in ("SMTP_CA_FILE", "SMTP_TLS_VERIFY", settings):
                self.assertIn(words, error)
            self.assertIn(settings, self.home.app_log())
            self.write_settings("SMTP_CA_FILE=%s\n" % self.cert.cert)
            self.assertEqual(self.send(sink.address, message), (0, ""))
            self.write_settings("SMTP_TLS_VERIFY=no\n")
            self.assertEqual(self.send(sink.address, message), (0, ""))
            self.assertEqual(len(sink.wait_for(2)), 2)

    def test_authentication_from_the_settings_file(self):
        message = "To: ops@example.com\nSubject: s\n\nbody\n"
        with SmtpSink(starttls=self.cert, auth=("kx7", "pass word")) as sink:
            self.write_settings("# relay\nSMTP_USER=kx7\nSMTP_PASSWORD=pass word\nSMTP_CA_FILE=%s\n"
                                % self.cert.cert)
            self.assertEqual(self.send(sink.address, message), (0, ""))
            self.assertEqual(len(sink.wait_for(1)), 1)
            self.assertIn("AUTH PLAIN", " ".join(sink.commands))
            # The same file readable by others is not used, and nothing is sent.
            self.write_settings("SMTP_USER=kx7\nSMTP_PASSWORD=pass word\n", mode=0o644)
            commands = len(sink.commands)
            result, error = self.send(sink.address, message)
            self.assertEqual(result, -2)
            self.assertIn("chmod 600", error)
            self.assertEqual(len(sink.commands), commands)

    def test_recipient_with_a_line_end_reaches_no_server(self):
        with SmtpSink() as sink:
            result, error = self.send(sink.address, "To: ops@example.com\nSubject: s\n\nbody\n",
                                      rcpt="ops@example.com\r\nRCPT TO:<evil@example.com>")
        self.assertEqual(result, -3)
        self.assertIn("control character", error)
        self.assertEqual(sink.commands, [])
        self.assertEqual(self.home.app_log().count("Email error: refused recipient address"), 1)


if __name__ == "__main__":
    unittest.main()
