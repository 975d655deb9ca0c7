"""kx7mon's timed mails with its clock moved by libfaketime instead of
waiting: interval and daily schedules, options edited while a failure
lasts, an alert first held back by a server that is down (its error logged
once, however its words change), the hold-down of a flapping mirror, and
the alert after the unit has not answered for 10 minutes (none while the
monitor's mails are off)."""

import calendar
import os
import socket
import threading
import time
import unittest

from monitor_env import FAKETIME_LIB, MonitorEnv

HOUR = 3600


def opening(mail):
    return mail.message.get_payload(decode=True).decode().split("\r\n")[1]


@unittest.skipUnless(os.path.exists(FAKETIME_LIB), "libfaketime is not installed")
class Schedules(unittest.TestCase):
    def test_interval_mails(self):
        with MonitorEnv(faketime=True) as m:
            m.write_options(once=0, interval=1)
            m.env.ctl("field", "data_identical", "0")
            m.start()
            m.wait_checks(20)
            self.assertEqual(m.sink.received(), [])  # the first one comes an interval late
            m.shift_clock(HOUR + 5)
            m.sink.wait_for(1)
            m.wait_checks(20)
            self.assertEqual(len(m.sink.received()), 1)
            m.shift_clock(HOUR + 5)
            m.sink.wait_for(2)
            m.wait_checks(20)
            self.assertEqual(len(m.sink.received()), 2)

    def test_daily_mails(self):
        day = calendar.timegm((2031, 5, 6, 0, 0, 0))
        with MonitorEnv(faketime=True) as m:
            m.write_options(once=0, interval=6, daily=(9, 0, 0))
            m.env.ctl("field", "data_identical", "0")
            m.set_clock(day + 8 * HOUR)  # 08:00, today's 09:00 is still ahead
            m.start()
            m.wait_checks(10)
            m.set_clock(day + 9 * HOUR + 30)
            m.wait_checks(20)
            self.assertEqual(m.sink.received(), [])  # the first one is tomorrow's
            m.set_clock(day + 24 * HOUR + 9 * HOUR - 60)
            m.wait_checks(20)
            self.assertEqual(m.sink.received(), [])
            m.set_clock(day + 24 * HOUR + 9 * HOUR + 5)
            m.sink.wait_for(1)
            m.wait_checks(20)
            self.assertEqual(len(m.sink.received()), 1)
            m.set_clock(day + 48 * HOUR + 9 * HOUR + 5)
            m.sink.wait_for(2)
            m.wait_checks(10)
            self.assertEqual(len(m.sink.received()), 2)

    def test_options_edited_during_a_failure_restart_the_schedule(self):
        with MonitorEnv(faketime=True) as m:
            m.write_options(once=0, interval=1, subject="first")
            m.env.ctl("field", "data_identical", "0")
            m.start()
            m.wait_checks(10)
            m.shift_clock(HOUR // 2)
            m.write_options(once=0, interval=1, subject="edited")
            m.wait_checks(10)
            m.shift_clock(HOUR // 2 + 60)  # the old schedule would mail now
            m.wait_checks(20)
            self.assertEqual(m.sink.received(), [])
            m.shift_clock(HOUR // 2)
            mail = m.sink.wait_for(1)[0]
        self.assertEqual(mail.message["Subject"], "edited")

    def test_server_down_when_the_failure_is_seen(self):
        with MonitorEnv(faketime=True, smtp=False) as m:
            m.write_options(once=1)
            m.env.ctl("field", "data_identical", "0")
            m.start()
            m.wait_log("Email error: ")
            m.wait_checks(20)
            self.assertEqual(m.log_count("Email error: "), 1)
            m.sink.start()
            m.wait_checks(20)
            self.assertEqual(m.sink.received(), [])  # the next try is a minute later
            m.shift_clock(61)
            mail = m.sink.wait_for(1)[0]
            m.wait_checks(20)
            self.assertEqual(len(m.sink.received()), 1)
            self.assertEqual(m.log_count("Email error: "), 1)
        self.assertEqual(opening(mail), "Status of KX7 unit")

    def test_retries_back_off_up_to_half_an_hour(self):
        with MonitorEnv(faketime=True, smtp=False) as m, HangUp() as server:
            m.write_options(once=1, smtp=server.address)
            m.env.ctl("field", "data_identical", "0")
            m.start()
            m.wait_log("Email error: ")
            attempts = [server.count()]
            # Retries 1, 2, 4, 8, 16 minutes after each failure, then every 30.
            for step in (61, 121, 241, 60, 481, 961, 1801, 1801):
                m.shift_clock(step)
                m.wait_checks(10)
                m.wait_idle()
                attempts.append(server.count())
            self.assertEqual(m.log_count("Email error: "), 1)  # the same reason every time
        self.assertEqual(attempts, [1, 2, 3, 4, 4, 5, 6, 7, 8])

    def test_an_error_whose_text_changes_is_logged_once(self):
        # The same refusal each time, in words that change (as libcurl's
        # "after N ms" does): one log entry, by the error's code.
        busy = lambda n: "421 4.3.2 busy, try again (%d)\r\n" % n
        with MonitorEnv(faketime=True, smtp=False) as m, HangUp(busy) as server:
            m.write_options(once=1, smtp=server.address)
            m.env.ctl("field", "data_identical", "0")
            m.start()
            m.wait_log("Email error: ")
            for step in (61, 121):
                m.shift_clock(step)
                m.wait_checks(10)
                m.wait_idle()
            self.assertEqual(server.count(), 3)
            self.assertEqual(m.log_count("Email error: "), 1)
            self.assertIn("(server said: 421 4.3.2 busy, try again (1))", m.env.app_log())

    def test_a_flapping_mirror_sends_one_alert_and_one_restored_in_ten_minutes(self):
        with MonitorEnv(faketime=True) as m:
            m.write_options(once=1)
            m.start()
            m.wait_checks(3)
            for _ in range(10):
                m.env.ctl("field", "data_identical", "0")
                m.wait_checks(3)
                m.env.ctl("field", "data_identical", "1")
                m.wait_checks(3)
            m.env.ctl("field", "data_identical", "0")
            m.wait_checks(20)
            first = m.sink.received()
            self.assertEqual([opening(mail) for mail in first], ["Status of KX7 unit", "Mirror of KX7 unit restored"])
            m.shift_clock(10 * 60 + 5)
            alert = m.sink.wait_for(3)[2]
            m.wait_checks(20)
            self.assertEqual(len(m.sink.received()), 3)
        body = alert.message.get_payload(decode=True).decode()
        self.assertEqual(opening(alert), "Status of KX7 unit")
        # What happened inside the hold-down, each with its reason: nine
        # failures that came and went after the restored mail, and the one
        # that lasts.
        changes = body.split("Changes since the last mail:\r\n", 1)[1].split("\r\n\r\n", 1)[0]
        self.assertEqual(changes.count("Mirror not intact (DATA NOT IDENTICAL) at "), 10)
        self.assertEqual(changes.count("Mirror intact again at "), 9)
        self.assertIn("    Mirror Status:  DATA NOT IDENTICAL", body)


class HangUp:
    """A TCP server that hangs up on every connection, counting them; with
    greeting, it first sends greeting(n) to the n-th connection."""

    def __init__(self, greeting=None):
        self.greeting = greeting

    def __enter__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.listener.settimeout(0.1)
        self.address = "127.0.0.1:%d" % self.listener.getsockname()[1]
        self.connections = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._serve)
        self.thread.start()
        return self

    def _serve(self):
        while not self.stop.is_set():
            try:
                conn, _ = self.listener.accept()
            except OSError:
                continue
            self.connections += 1
            if self.greeting:
                try:
                    conn.sendall(self.greeting(self.connections).encode())
                    conn.recv(1024)  # until the client hangs up or says something
                except OSError:
                    pass
            conn.close()

    def count(self):
        return self.connections

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()
        self.listener.close()
        return False


@unittest.skipUnless(os.path.exists(FAKETIME_LIB), "libfaketime is not installed")
class Unreachable(unittest.TestCase):
    def test_alert_after_ten_minutes_and_when_it_answers_again(self):
        with MonitorEnv(faketime=True) as m:
            m.write_options(once=1)
            m.start()
            m.wait_checks(5)
            m.env.ctl("fault", "unplug")
            m.wait_log("unable to read the KX7 unit's status")
            m.shift_clock(5 * 60)
            time.sleep(2)
            self.assertEqual(m.sink.received(), [])
            m.shift_clock(5 * 60 + 5)
            alert = m.sink.wait_for(1)[0]
            time.sleep(2)
            self.assertEqual(len(m.sink.received()), 1)
            m.env.ctl("fault", "plug")
            back = m.sink.wait_for(2)[1]
            m.wait_checks(10)
            self.assertEqual(len(m.sink.received()), 2)
        self.assertEqual(opening(alert), "KX7 unit not answering for 10 minutes")
        self.assertIn("Unable to access KX7 unit to read information.",
                      alert.message.get_payload(decode=True).decode())
        self.assertEqual(opening(back), "KX7 unit answering again")
        self.assertIn("    Mirror Status:  DATA IS IDENTICAL", back.message.get_payload(decode=True).decode())

    def test_no_alert_while_the_monitors_mails_are_disabled(self):
        with MonitorEnv(faketime=True) as m:
            m.write_options(once=0, interval=0)
            m.start()
            m.wait_checks(5)
            m.env.ctl("fault", "unplug")
            m.wait_log("unable to read the KX7 unit's status")
            m.shift_clock(10 * 60 + 5)
            time.sleep(3)
            self.assertEqual(m.sink.commands, [])
            m.write_options(once=0, interval=1)  # enabled again while it lasts
            alert = m.sink.wait_for(1)[0]
        self.assertEqual(opening(alert), "KX7 unit not answering for 10 minutes")


if __name__ == "__main__":
    unittest.main()
