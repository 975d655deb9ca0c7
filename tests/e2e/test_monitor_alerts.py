"""kx7mon against kx7sim and a real SMTP server: which mails a failure, a
recovery and a healthy mirror give (a failure back at once is held down),
the mail as the server parses it, what an unplugged or silent unit does to
mail and log, a recipient that would inject commands, and only one monitor
at a time."""

import socket
import time
import unittest

from monitor_env import MonitorEnv

HOST = socket.gethostname()
WATCHING = "KX7 Monitor: watching the KX7 unit"
UNREADABLE = "KX7 Monitor: unable to read the KX7 unit's status"
ANSWERS = "KX7 Monitor: the KX7 unit answers again"


def body_lines(mail):
    return mail.message.get_payload(decode=True).decode().split("\r\n")


class Alerts(unittest.TestCase):
    def test_mirror_broken_at_start_mails_once(self):
        with MonitorEnv() as m:
            with open(m.env.path("config"), "w") as f:
                f.write("LAST_IM_TM= 1183467600\n")  # 3 July 2007 13:00:00 UTC
            m.write_options(once=1, interval=0, subject="Mirror alarm")
            m.env.ctl("field", "data_identical", "0")
            monitor = m.start(TZ="UTC")
            mail = m.sink.wait_for(1)[0]
            m.wait_checks(30)
            self.assertEqual(len(m.sink.received()), 1)
            with open("/proc/%d/maps" % monitor.pid) as f:
                maps = f.read()
            self.assertNotIn("libcurl", maps)  # the mail child had it, never the monitor
            self.assertNotIn("libkx7smtp", maps)
        self.assertEqual(mail.mail_from, "root@" + HOST)
        self.assertEqual(mail.rcpt_tos, ["ops@example.com"])
        self.assertNotIn(b"\n", mail.raw.replace(b"\r\n", b""))
        self.assertEqual(mail.message["To"], "ops@example.com")
        self.assertEqual(mail.message["Subject"], "Mirror alarm")
        self.assertEqual(mail.message["From"], "root@" + HOST)
        for header in ("Date", "Message-ID"):
            self.assertIsNotNone(mail.message[header])
        self.assertEqual(mail.message.get_content_type(), "text/plain")
        lines = body_lines(mail)
        self.assertEqual(lines[:3], ["", "Status of KX7 unit", ""])
        self.assertRegex(lines[3], r"^Status Report at: \d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d\d:\d\d [AP]M$")
        self.assertEqual(lines[4:], [
            "",
            "Array Status:  IDLE",
            "Mirvox Properties:",
            "    Array Type:  RAID-1",
            "    Serial Number:  00A7C31E5B90D2F4",
            "    Firmware Revision:  1.10.2 / 0.20.3",
            "    Mirror Status:  DATA NOT IDENTICAL",
            "    Last Image Backup:  07/03/2007 1:00:00 PM",
            "    Channel 1:  HDX-500A SATA 7200" + " " * 22,
            "    Channel 2:  Zentra ZS500-7K2" + " " * 24,
            "",
            "Verdict:  mirror not intact: DATA NOT IDENTICAL",
            "",
        ])

    def test_failure_recovery_failure(self):
        with MonitorEnv() as m:
            m.write_options(once=1, interval=0)
            m.start()
            m.wait_checks(5)
            m.env.ctl("field", "mirror_mode", "0")
            m.sink.wait_for(1)
            m.wait_checks(5)
            m.env.ctl("field", "mirror_mode", "1")
            mails = m.sink.wait_for(2)
            m.wait_checks(5)
            # A failure back within ten minutes of the last alert waits for
            # the hold-down to end (test_monitor_schedule follows it there).
            m.env.ctl("field", "data_identical", "0")
            m.wait_checks(20)
            self.assertEqual(len(m.sink.received()), 2)
        openings = [body_lines(mail)[1] for mail in mails]
        self.assertEqual(openings, ["Status of KX7 unit", "Mirror of KX7 unit restored"])
        self.assertIn("    Mirror Status:  NOT IN MIRROR MODE", body_lines(mails[0]))
        self.assertIn("Verdict:  mirror not intact: NOT IN MIRROR MODE", body_lines(mails[0]))
        self.assertIn("    Mirror Status:  DATA IS IDENTICAL", body_lines(mails[1]))
        self.assertIn("Verdict:  mirror intact", body_lines(mails[1]))
        subject = "Mirvox KX7 status on " + HOST
        self.assertEqual([mail.message["Subject"] for mail in mails], [subject, "[RESTORED] " + subject])

    def test_the_drive_to_pull_is_named(self):
        with MonitorEnv() as m:
            m.write_options(once=1, interval=0, subject="Mirror alarm")
            m.start()
            m.wait_checks(5)
            m.env.ctl("drive", 2, "failed")
            mail = m.sink.wait_for(1)[0]
        lines = body_lines(mail)
        # The unit's own words stay (and say nothing is wrong); what follows says what is.
        self.assertIn("    Mirror Status:  DATA IS IDENTICAL", lines)
        self.assertEqual(lines[lines.index("    Channel 2:  Zentra ZS500-7K2" + " " * 24) + 1:], [
            "",
            "Verdict:  mirror not intact: channel 2 failed",
            "    Channel 2 failed:  Zentra ZS500-7K2, serial number ZS7K2B0049913",
            "",
        ])
        self.assertEqual(mail.message["Subject"], "Mirror alarm")

    def test_healthy_mirror_sends_nothing(self):
        with MonitorEnv() as m:
            m.write_options(once=1, interval=1)
            m.start()
            m.wait_checks(40)
            self.assertEqual(m.sink.commands, [])
            log = m.env.app_log()
        self.assertEqual(log.count("\n\n"), 1)  # one entry, and it is this one
        self.assertEqual(log.count(WATCHING), 1)

    def test_interval_out_of_range_is_no_storm(self):
        with MonitorEnv() as m:
            m.write_options(once=0, interval=99)
            m.env.ctl("field", "data_identical", "0")
            m.start()
            m.wait_checks(40)
            self.assertEqual(m.sink.commands, [])  # not a mail per check
            m.write_options(once=1, interval=99)
            m.sink.wait_for(1)
            m.wait_checks(40)
            self.assertEqual(len(m.sink.received()), 1)

    def test_carriage_return_in_the_recipient_is_refused(self):
        with MonitorEnv() as m:
            m.write_options(to="ops@example.com\rRCPT TO:<evil@example.com>")
            m.env.ctl("field", "data_identical", "0")
            m.start()
            m.wait_log("Email error: ")
            m.wait_checks(30)
            self.assertEqual(m.sink.commands, [])  # no connection at all
            self.assertEqual(m.log_count("Email error: refused recipient address"), 1)
            # The options file with CR LF line ends is read as meant.
            m.write_options(line_end="\r\n", once=1)
            m.env.ctl("field", "data_identical", "1")
            m.wait_checks(3)
            m.env.ctl("field", "data_identical", "0")
            mail = m.sink.wait_for(1)[0]
        self.assertEqual(mail.rcpt_tos, ["ops@example.com"])

    def test_two_monitors_one_alert(self):
        with MonitorEnv() as m:
            m.write_options(once=1)
            first = m.start()
            m.wait_log(WATCHING)
            second = m.start()
            self.assertEqual(second.wait(timeout=30), 0)  # after waiting 10 s for the lock
            self.assertIsNone(first.poll())
            self.assertEqual(m.log_count("KX7 Monitor: another kx7mon holds the monitor's lock; this one ends"), 1)
            m.env.ctl("field", "data_identical", "0")
            m.sink.wait_for(1)
            m.wait_checks(30)
            self.assertEqual(len(m.sink.received()), 1)
            self.assertEqual(m.log_count(WATCHING), 1)

    def test_unplugged_unit_sends_nothing_and_logs_changes_only(self):
        with MonitorEnv() as m:
            m.write_options(once=1, interval=1)
            m.start()
            m.wait_checks(5)
            m.env.ctl("fault", "unplug")
            m.wait_log(UNREADABLE)
            time.sleep(4)  # several retries a second apart
            m.env.ctl("fault", "plug")
            m.wait_log(ANSWERS)
            m.wait_checks(10)
            self.assertEqual(m.sink.commands, [])
            self.assertEqual(m.log_count(UNREADABLE), 1)
            self.assertEqual(m.log_count(ANSWERS), 1)
            self.assertEqual(m.log_count("send_command_kx7_file"), 1)  # the link's own first reason
            # A second outage is logged again, once.
            m.env.ctl("fault", "unplug")
            m.wait_log(UNREADABLE, 2)
            time.sleep(2)
            m.env.ctl("fault", "plug")
            m.wait_log(ANSWERS, 2)
            self.assertEqual(m.log_count("send_command_kx7_file"), 2)

    def test_an_unanswered_status_read_is_no_failure(self):
        with MonitorEnv() as m:
            m.write_options(once=1)
            m.start()
            m.wait_checks(3)
            m.env.ctl("fault", "noanswer", "0", "only", "4", "2")  # every status read, until cleared
            m.wait_log(UNREADABLE)
            time.sleep(5)
            m.env.ctl("fault", "clear")
            m.wait_log(ANSWERS)
            m.wait_checks(10)
            self.assertEqual(m.sink.commands, [])
            self.assertEqual(m.log_count(UNREADABLE), 1)

    def test_missing_unit_is_logged_once(self):
        with MonitorEnv(unit=False) as m:
            m.write_options(once=1)
            m.start()
            m.wait_log("KX7 unit not found")
            time.sleep(3)  # some sixty searches
            log = m.env.app_log()
        self.assertEqual(log.count("KX7 unit not found; searching again every 0.05 seconds"), 1)
        self.assertLessEqual(log.count("\n\n"), 4)  # that, and the link's reasons for the first search


if __name__ == "__main__":
    unittest.main()
