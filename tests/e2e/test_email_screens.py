"""The console's e-mail screens and log mail against kx7sim and a real SMTP
server on loopback: the settings file created, edited field by field and
shown; the schedule questions; the test mail delivered and the server down;
a log file mailed as the server parses it (a log never viewed, a line too
long for SMTP); answers with a control character, over-long answers and the
end of input at a question."""

import os
import termios
import unittest

from console_io import CLEAR, HEADER, MENU_PROMPT, Console
from kx7env import SharedEnvTestCase
from smtp_sink import SmtpSink

EMAIL_PROMPT = "     Enter choice [0]:"
EMAIL_MENU = (HEADER + "    Email Options Menu\n" + "    Please select from the following options: \n"
              "\t1. View Current Settings\n" "        2. Configure Email\n" "\t3. Configure Monitor\n"
              "        4. Send Test Message\n\n" "        0. Exit\n" + EMAIL_PROMPT)
DEFAULT_FILE = "TO= NA \nFROM= NA \nSMTP= NA \nSUBJECT= NA \nINTERVAL_VALUES= 1 0 12 0 0 \n"
REFUSED = "    Control characters are not allowed; please type it again.\n"
MONITOR = HEADER + "    Monitor Options\n\n"
ONCE_ONLY = MONITOR + "\t1. Only After Drive Failure\n\t2. After Drive Failure and at Intervals\n\n"
INTERVALS = (MONITOR + "\tSelect Interval.\n\t1. Disabled.\n\t2. Every 1 Hour\n\t3. Every 2 Hours.\n"
             "\t4. Every 3 Hours.\n\t5. Every 6 Hours.\n\t6. Every 12 Hours.\n\t7. Daily.\n")
DAILY = (MONITOR + "    Please write the time in the following format: hh:mm:ss[ap]m.\n"
         "    For example: 12:30:00pm, 5:32:44am\n    Do not use capital letters for am/pm\n\n")
VIEWER_PROMPT = "    Press enter to view.\n"
CANONICAL = termios.ICANON | termios.ECHO | termios.ISIG


def settings_screen(to, sender, host, subject, schedule):
    return (HEADER + "    E-mail Configuration\n\n" + "    E-Mail Address to:   %s\n" % to +
            "    E-Mail Address from: %s\n" % sender + "    SMTP Host:           %s\n" % host +
            "    E-Mail Subject:      %s\n\n" % subject + schedule)


def log_menu(name):
    return (HEADER + "    %s\n\n" % name + "\t1. View Log file\n\t2. E-mail Log file\n"
            "\t3. Clear Log file\n\n\t0. Exit\n" + MENU_PROMPT)


def payload(mail):
    return mail.message.get_payload(decode=True).decode()


class EmailScreens(SharedEnvTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.sink = SmtpSink().start()

    @classmethod
    def tearDownClass(cls):
        cls.sink.stop()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        if self.sink.controller is None:
            self.sink.start()
        with self.sink.lock:
            self.sink.mails.clear()
        self.opts_file = self.env.path("email-opts")
        logs = self.env.path("logs")
        for name in [self.opts_file] + [os.path.join(logs, n) for n in os.listdir(logs)]:
            if os.path.exists(name):
                os.remove(name)
        self.env.stand_in("less", "exit 0\n")  # shows nothing and returns at once

    def write_options(self, to="ops@example.com", subject="Mirror alarm on srv1", host=None):
        with open(self.opts_file, "w") as f:
            f.write("TO= %s\nFROM= kx7@example.com\nSMTP= %s\nSUBJECT= %s\nINTERVAL_VALUES= 1 0 12 0 0 \n"
                    % (to, host or self.sink.address, subject))

    def read_options(self):
        with open(self.opts_file) as f:
            return f.read()

    def email_menu(self):
        con = Console(self.env)
        con.screen(MENU_PROMPT)
        con.keys("3\r")                       # Tools
        con.screen(MENU_PROMPT)
        con.keys("3\r")                       # Email
        self.assertEqual(con.screen(EMAIL_PROMPT), EMAIL_MENU)
        return con

    def answer(self, con, prompt, text):
        con.upto(prompt)
        con.keys(text + "\r")

    # -- settings ----------------------------------------------------------
    def test_settings_created_edited_and_shown(self):
        con = self.email_menu()
        con.keys("1\r")
        schedule = "    Emails are sent only once, when the drive fails.\n"
        self.assertEqual(con.screen(schedule), settings_screen("", "", "", "", schedule))
        self.assertEqual(self.read_options(), DEFAULT_FILE)
        con.keys("\r")
        self.assertEqual(con.screen(EMAIL_PROMPT), EMAIL_MENU)

        con.keys("2\r")
        self.assertEqual(con.screen("    TO address []: "), HEADER + "    E-Mail Configuration Setup\n\n"
                         "    TO address []: ")
        con.keys("ops@example.com\r")
        self.answer(con, "    FROM address []: ", "kx7@example.com")
        self.answer(con, "    SMTP Host []: ", self.sink.address)
        self.answer(con, "    SUBJECT []: ", "Mirror alarm on srv1")
        con.screen(EMAIL_PROMPT)
        self.assertEqual(self.read_options(), "TO= ops@example.com\nFROM= kx7@example.com\nSMTP= %s\n"
                         "SUBJECT= Mirror alarm on srv1\nINTERVAL_VALUES= 1 0 12 0 0 \n" % self.sink.address)

        # The schedule: at intervals, daily, a time typed wrongly asked again.
        con.keys("3\r")
        self.assertEqual(con.screen("\tEnter choice[1]: "), ONCE_ONLY + "\tEnter choice[1]: ")
        con.keys("2\r")
        self.assertEqual(con.screen("\tEnter choice[1]: "), INTERVALS + "\tEnter choice[1]: ")
        con.keys("9\r")                                          # not a choice: asked again, saying why
        self.assertEqual(con.screen("\tEnter choice[1]: "),
                         INTERVALS + "    Please enter a number from 1 to 7.\n\tEnter choice[1]: ")
        con.keys("7\r")
        time_prompt = "\tEnter time[12:00:00pm]: "
        self.assertEqual(con.screen(time_prompt), DAILY + time_prompt)
        # Each refusal asks again at once, with its reason above the prompt.
        con.keys("5:32:44 pm\r")
        self.assertEqual(con.screen(time_prompt), DAILY + "    Invalid character for low seconds,  \n" + time_prompt)
        con.keys("\r")
        self.assertEqual(con.screen(time_prompt),
                         DAILY + "    Enter alone does not keep the time shown: please type a time.\n" + time_prompt)
        # The corrected time typed as soon as the error shows is the answer.
        con.keys("5:3pm\r")
        con.upto("    Invalid length, 5\n")
        con.child.send("5:32:44pm\r")
        con.screen(EMAIL_PROMPT)
        expected = ("TO= ops@example.com\nFROM= kx7@example.com\nSMTP= %s\nSUBJECT= Mirror alarm on srv1\n"
                    "INTERVAL_VALUES= 0 6 17 32 44 \n" % self.sink.address)
        self.assertEqual(self.read_options(), expected)
        con.keys("1\r")
        schedule = "    Emails are sent daily at 5:32:44 pm\n"
        self.assertEqual(con.screen(schedule), settings_screen(
            "ops@example.com", "kx7@example.com", self.sink.address, "Mirror alarm on srv1", schedule))
        con.keys("\r")

        # Enter keeps each value; a CR typed into the recipient (Ctrl-V
        # Ctrl-M) is refused and the question asked again.
        con.screen(EMAIL_PROMPT)
        con.keys("2\r")
        con.upto("    TO address [ops@example.com]: ")
        con.keys("evil@example.com\x16\rBcc: x@example.com\r")
        self.assertEqual(con.upto("    TO address [ops@example.com]: ").split("\n")[-2:],
                         [REFUSED.rstrip("\n"), "    TO address [ops@example.com]: "])
        con.keys("\r")
        self.answer(con, "    FROM address [kx7@example.com]: ", "")
        self.answer(con, "    SMTP Host [%s]: " % self.sink.address, "")
        self.answer(con, "    SUBJECT [Mirror alarm on srv1]: ", "")
        con.screen(EMAIL_PROMPT)
        self.assertEqual(self.read_options(), expected)

        # Only after a drive failure: no interval or time asked, the interval kept.
        con.keys("3\r")
        self.assertEqual(con.screen("\tEnter choice[2]: "), ONCE_ONLY + "\tEnter choice[2]: ")
        con.keys("1\r")
        self.assertEqual(con.screen(EMAIL_PROMPT), EMAIL_MENU)
        self.assertEqual(self.read_options(), expected.replace("= 0 6 ", "= 1 6 "))

    def test_an_over_long_answer_and_the_end_of_input(self):
        con = self.email_menu()
        con.keys("2\r")
        con.upto("    TO address []: ")
        con.keys("a" * 1500 + "@example.com\r")
        self.answer(con, "    FROM address []: ", "kx7@example.com")  # not answered by the rest
        self.answer(con, "    SMTP Host []: ", "")
        self.answer(con, "    SUBJECT []: ", "")
        con.screen(EMAIL_PROMPT)
        self.assertEqual(self.read_options().splitlines()[:3], ["TO= " + "a" * 1000, "FROM= kx7@example.com",
                                                                 "SMTP= NA"])
        # End of input at the daily time question: the program ends.
        con.keys("3\r")
        con.screen("\tEnter choice[1]: ")
        con.keys("2\r")
        con.screen("\tEnter choice[1]: ")
        con.keys("7\r")
        con.screen("\tEnter time[12:00:00pm]: ")
        self.assertEqual(con.wait_input(), "read")
        saved = con.termios()
        self.assertEqual(saved[3] & CANONICAL, CANONICAL)
        con.keys("\x04")                                          # Ctrl-D: end of input
        status, rest = con.finish()
        self.assertEqual(status, 0)
        self.assertNotIn("Monitor Options", rest)
        self.assertEqual(con.termios(), saved)

    # -- the test mail -----------------------------------------------------
    def test_test_mail_delivered_then_the_server_down(self):
        self.write_options()
        before = self.read_options()
        screen = (HEADER + "    Sending Test Email.\n\n    Status Message Address: ops@example.com\n"
                  "    Subject: Mirror alarm on srv1\n\n    Send Test Email? [Y/n]: ")
        con = self.email_menu()
        con.keys("4\r")
        self.assertEqual(con.screen("[Y/n]: "), screen)
        con.keys("x")                                             # neither yes nor no: asked again
        self.assertEqual(con.screen("[Y/n]: "), screen)
        con.keys("\r")
        self.assertEqual(con.upto("    Test Email Sent Successfully.\n"), "\n    Test Email Sent Successfully.\n")
        self.assertEqual(con.upto("\n"), "    The server %s took it for ops@example.com.\n" % self.sink.address)
        mail = self.sink.wait_for(1)[0]
        self.assertEqual(mail.rcpt_tos, ["ops@example.com"])
        self.assertEqual(mail.mail_from, "kx7@example.com")
        self.assertEqual(str(mail.message["Subject"]), "Mirror alarm on srv1")
        self.assertTrue(payload(mail).startswith("\r\nTest E-mail\r\nStatus Report at: "), payload(mail))
        self.assertIn("\r\nArray Status:  IDLE\r\n", payload(mail))
        con.keys("\r")
        con.screen(EMAIL_PROMPT)

        self.sink.stop()
        con.keys("4\r")
        con.screen("[Y/n]: ")
        con.keys("y")
        out = con.upto("    Error Sending Email.\n")
        self.assertNotIn(CLEAR, out)
        reason = con.upto("\n")
        self.assertIn("Couldn't connect to server", reason)
        con.keys("\r")
        self.assertEqual(con.screen(EMAIL_PROMPT), EMAIL_MENU)
        self.assertEqual(self.read_options(), before)
        self.assertIn("Email error: ", self.env.app_log())

    # -- log mail ----------------------------------------------------------
    def log_menu(self, key):
        con = Console(self.env)
        con.screen(MENU_PROMPT)
        con.keys("5\r")
        con.screen(MENU_PROMPT)
        con.keys(key + "\r")
        con.screen(MENU_PROMPT)
        return con

    def mail_log(self, con, file_name):
        con.keys("2\r")
        con.upto("\n    Send log file \"%s\" to \"ops@example.com\" [Y/n]: " % file_name)
        con.keys("y")

    def test_a_device_log_mailed(self):
        self.write_options()
        self.env.ctl("log-blocks", "event", 2, 9)
        con = self.log_menu("3")
        self.mail_log(con, "kx7_event.log")                       # never viewed: no file yet
        self.assertEqual(con.upto("    Unable to locate log file.\n"), "y\n    Unable to locate log file.\n")
        self.assertIn("KX7 console: Unable to locate log file\n", self.env.app_log())
        con.keys("\r")
        con.screen(MENU_PROMPT)

        con.keys("1\r")
        con.upto(VIEWER_PROMPT)
        con.keys("\r")
        con.screen(MENU_PROMPT)
        with open(self.env.path("logs", "kx7_event.log")) as f:
            dump = f.read()
        self.assertEqual(len(dump.splitlines()), 2 + 2 + 64)
        self.mail_log(con, "kx7_event.log")
        self.assertEqual(con.screen(MENU_PROMPT), log_menu("Event Log Buffer"))  # sent: back at once
        mail = self.sink.wait_for(1)[0]
        self.assertEqual(mail.rcpt_tos, ["ops@example.com"])
        self.assertEqual(mail.mail_from, "kx7@example.com")
        self.assertEqual(mail.message["To"], "ops@example.com")
        self.assertEqual(str(mail.message["Subject"]), 'Contents of log file "kx7_event.log"')
        self.assertEqual(mail.message["Content-Transfer-Encoding"], "8bit")
        self.assertNotIn(b"\n", mail.raw.replace(b"\r\n", b""))  # CR LF on the wire
        self.assertEqual(payload(mail), ("\n" + dump).replace("\n", "\r\n"))

        # The server down: said so, and why.
        self.sink.stop()
        self.mail_log(con, "kx7_event.log")
        self.assertEqual(con.upto("    Unable to connect to server.\n"), "y\n    Unable to connect to server.\n")
        self.assertIn("Couldn't connect to server", con.upto("\n"))
        con.keys("\r")
        con.screen(MENU_PROMPT)

    def test_a_line_too_long_for_smtp_arrives_intact(self):
        self.write_options()
        long_line = "01/02/2024 1:02:03 PM  KX7 console: " + "".join("%04d=" % i for i in range(600))
        app_log = self.env.path("logs", "kx7_application.log")
        with open(app_log, "w") as f:
            f.write("first line\n" + long_line + "\nlast line\n")
        con = self.log_menu("1")
        self.mail_log(con, "kx7_application.log")
        con.screen(MENU_PROMPT)
        mail = self.sink.wait_for(1)[0]
        with open(app_log) as f:
            text = f.read()
        self.assertIn(long_line + "\n", text)
        self.assertEqual(str(mail.message["Subject"]), 'Contents of log file "kx7_application.log"')
        self.assertEqual(mail.message["Content-Transfer-Encoding"], "quoted-printable")
        self.assertTrue(all(len(line) <= 76 for line in mail.raw.split(b"\r\n\r\n", 1)[1].split(b"\r\n")))
        self.assertEqual(payload(mail), ("\n" + text).replace("\n", "\r\n"))



if __name__ == "__main__":
    unittest.main()
