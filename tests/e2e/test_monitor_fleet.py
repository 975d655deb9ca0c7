"""kx7mon for a site's monitoring: the Prometheus textfile it rewrites after
every check (read by Debian's python3-prometheus-client parser, and served
by Debian's prometheus-node-exporter started here on loopback), and its
changes of state as RFC 3164 datagrams on a syslog socket of the test's."""

import os
import subprocess
import time
import unittest
import urllib.request

from prometheus_client.parser import text_string_to_metric_families

from kx7env import stop_process, wait_until
from monitor_env import MonitorEnv
from smtp_sink import closed_port, free_port

NODE_EXPORTER = "/usr/bin/prometheus-node-exporter"
FAMILIES = {
    "kx7_unit_up": "gauge",
    "kx7_unit_info": "gauge",
    "kx7_mirror_intact": "gauge",
    "kx7_copy_in_progress": "gauge",
    "kx7_copy_percent": "gauge",
    "kx7_copy_paused": "gauge",
    "kx7_channel_present": "gauge",
    "kx7_channel_error_count": "gauge",
    "kx7_last_image_backup_timestamp_seconds": "gauge",
    "kx7_last_check_timestamp_seconds": "gauge",
    "kx7_alert_mails_sent_total": "counter",
}
UNIT_FAMILIES = {"kx7_unit_info", "kx7_mirror_intact", "kx7_copy_in_progress", "kx7_copy_percent",
                 "kx7_copy_paused", "kx7_channel_present", "kx7_channel_error_count"}
UNIT_INFO = ("kx7_unit_info", (("firmware", "1.10.2"), ("product", "KX7-R1 SATA"), ("serial", "00A7C31E5B90D2F4")))
LAST_IMAGE = 1700000000


def parse_metrics(text):
    """({family: (type, help)}, {(sample name, ((label, value), ...)): value}) of exposition text."""
    families, samples = {}, {}
    for f in text_string_to_metric_families(text):
        # The parser names a counter's family without its _total.
        name = f.name + "_total" if f.type == "counter" else f.name
        families[name] = (f.type, f.documentation)
        for s in f.samples:
            samples[(s.name, tuple(sorted(s.labels.items())))] = s.value
    return families, samples


def channel(n):
    return (("channel", str(n)),)


HOLD_DOWN_SECONDS = 600  # at most one alert per ten minutes

class FleetMonitor(MonitorEnv):
    """A MonitorEnv whose monitors write their metrics into textfile/kx7.prom."""

    def __enter__(self):
        super().__enter__()
        self.textdir = os.path.join(self.env.home, "textfile")
        os.mkdir(self.textdir)
        self.textfile = os.path.join(self.textdir, "kx7.prom")
        return self

    def start_with_metrics(self, **extra):
        return self.start(KX7MON_TEXTFILE=self.textfile, **extra)

    def samples(self):
        try:
            with open(self.textfile) as f:
                return parse_metrics(f.read())[1]
        except FileNotFoundError:
            return {}

    def wait_metrics(self, expected, absent=()):
        """Until the file holds every sample of expected (name or (name, labels)
        to value) and none of the families in absent."""
        def key(k):
            return k if isinstance(k, tuple) else (k, ())

        def holds():
            s = self.samples()
            return (all(s.get(key(k)) == v for k, v in expected.items()) and
                    not any(name == a for name, _ in s for a in absent))
        wait_until(holds, what="metrics %r" % (expected,))
        return self.samples()


class Metrics(unittest.TestCase):

    def test_metrics_follow_the_unit(self):
        with FleetMonitor() as m:
            with open(m.env.path("config"), "w") as f:
                f.write("LAST_IM_TM= %d\n" % LAST_IMAGE)
            m.write_options(once=1)
            started = time.time()
            m.start_with_metrics()
            s = m.wait_metrics({"kx7_unit_up": 1})
            with open(m.textfile) as f:
                families, _ = parse_metrics(f.read())
            self.assertEqual({k: v[0] for k, v in families.items()}, FAMILIES)
            for name, (_, help_text) in families.items():
                self.assertTrue(help_text, name)
            self.assertEqual(os.stat(m.textfile).st_mode & 0o777, 0o644)  # the exporter has a user of its own
            self.assertEqual(
                {k: v for k, v in s.items() if k[0] != "kx7_last_check_timestamp_seconds"},
                {("kx7_unit_up", ()): 1, UNIT_INFO: 1, ("kx7_mirror_intact", ()): 1, ("kx7_copy_in_progress", ()): 0,
                 ("kx7_copy_percent", ()): 0, ("kx7_copy_paused", ()): 0, ("kx7_channel_present", channel(1)): 1,
                 ("kx7_channel_present", channel(2)): 1, ("kx7_channel_error_count", channel(1)): 0,
                 ("kx7_channel_error_count", channel(2)): 0,
                 ("kx7_last_image_backup_timestamp_seconds", ()): LAST_IMAGE,
                 ("kx7_alert_mails_sent_total", ()): 0})
            self.assertTrue(started - 1 <= s[("kx7_last_check_timestamp_seconds", ())] <= time.time() + 1)

            # Two array counters and the configuration's byte.
            m.env.ctl("drive", 1, "errors", 3, 4)
            m.env.ctl("field", "err_extra_ch1", 2)
            m.wait_metrics({("kx7_channel_error_count", channel(1)): 9})

            m.env.ctl("copy", "start")
            m.env.ctl("copy", "set", 500, 1000)
            m.sink.wait_for(1)
            m.wait_metrics({"kx7_copy_in_progress": 1, "kx7_copy_percent": 50, "kx7_mirror_intact": 0,
                            "kx7_alert_mails_sent_total": 1, "kx7_copy_paused": 0})
            m.env.ctl("copy", "pause")
            m.wait_metrics({"kx7_copy_paused": 1, "kx7_copy_in_progress": 0, "kx7_mirror_intact": 0})
            m.env.ctl("copy", "start")
            m.wait_metrics({"kx7_copy_paused": 0, "kx7_copy_in_progress": 1})

            m.env.ctl("drive", 2, "failed")
            m.wait_metrics({("kx7_channel_present", channel(2)): 0, ("kx7_channel_present", channel(1)): 1})

            # Not answering: the unit's own figures go, the rest stays, and
            # the time of the last check still moves on.
            m.env.ctl("fault", "unplug")
            s = m.wait_metrics({"kx7_unit_up": 0}, absent=UNIT_FAMILIES)
            self.assertEqual(s[("kx7_alert_mails_sent_total", ())], 1)
            silent_since = s[("kx7_last_check_timestamp_seconds", ())]
            wait_until(lambda: m.samples().get(("kx7_last_check_timestamp_seconds", ()), 0) > silent_since + 1,
                       what="the last check's time to move on while the unit is silent")
            self.assertEqual(m.samples()[("kx7_unit_up", ())], 0)
            m.env.ctl("fault", "plug")
            m.wait_metrics({"kx7_unit_up": 1, ("kx7_channel_present", channel(2)): 0})

    def test_without_a_unit_the_file_says_down(self):
        with FleetMonitor(unit=False) as m:
            started = time.time()
            m.start_with_metrics()
            s = m.wait_metrics({"kx7_unit_up": 0, "kx7_last_image_backup_timestamp_seconds": 0},
                               absent=UNIT_FAMILIES)
            self.assertEqual(len(s), 4)
            # Each search is a check the monitor made, answered or not.
            self.assertTrue(started - 1 <= s[("kx7_last_check_timestamp_seconds", ())] <= time.time() + 1)

    def test_the_file_is_never_seen_half_written(self):
        with FleetMonitor() as m:
            m.start_with_metrics()  # a check every 0.05 s
            versions, reads = set(), 0  # a version: a file's inode (numbers come back) and its time
            deadline = time.monotonic() + 120
            while len(versions) < 100:
                self.assertLess(time.monotonic(), deadline, "only %d rewrites seen" % len(versions))
                try:
                    with open(m.textfile) as f:
                        st = os.fstat(f.fileno())
                        text = f.read()
                except FileNotFoundError:
                    continue  # before the first check
                reads += 1
                families, _ = parse_metrics(text)
                self.assertEqual(set(families), set(FAMILIES), text)
                self.assertTrue(text.endswith("\nkx7_alert_mails_sent_total 0\n"), text)
                versions.add((st.st_ino, st.st_mtime_ns))
                time.sleep(0.001)
            self.assertGreater(reads, len(versions))
            # Only the file: no temporary file is left behind between rewrites.
            wait_until(lambda: os.listdir(m.textdir) == ["kx7.prom"], what="only kx7.prom in the directory")


class NodeExporter(unittest.TestCase):
    """Debian's node exporter, started here on a free loopback port with only
    its textfile collector: whatever the package's own service does, this
    test neither uses nor touches it."""

    def start_exporter(self, textdir, log):
        port = free_port()
        with open(log, "wb") as out:
            p = subprocess.Popen([NODE_EXPORTER, "--web.listen-address=127.0.0.1:%d" % port,
                                  "--collector.disable-defaults", "--collector.textfile",
                                  "--collector.textfile.directory=" + textdir],
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        self.addCleanup(stop_process, p)
        return p, "http://127.0.0.1:%d/metrics" % port

    def scrape(self, p, url, log):
        def answered():
            if p.poll() is not None:
                with open(log, errors="replace") as f:
                    self.fail("the exporter ended: " + f.read())
            try:
                with urllib.request.urlopen(url, timeout=5) as r:
                    self.body = r.read().decode()
                    return "kx7_unit_up" in self.body
            except OSError:
                return False
        wait_until(answered, what="the exporter's /metrics with ours")
        return parse_metrics(self.body)

    def test_our_metrics_in_the_exporters_output(self):
        with FleetMonitor() as m:
            m.start_with_metrics()
            m.wait_metrics({"kx7_unit_up": 1})
            log = os.path.join(m.env.home, "exporter.log")
            p, url = self.start_exporter(m.textdir, log)
            families, samples = self.scrape(p, url, log)
        self.assertEqual(samples[("node_textfile_scrape_error", ())], 0)
        for name, kind in FAMILIES.items():
            self.assertEqual(families[name][0], kind, name)
        self.assertEqual(families["kx7_unit_up"][1],
                         "1 when the last check read the unit, 0 while it is not found or not answering.")
        self.assertEqual(samples[("kx7_unit_up", ())], 1)
        self.assertEqual(samples[("kx7_mirror_intact", ())], 1)
        self.assertEqual(samples[("kx7_channel_present", channel(2))], 1)


class Syslog(unittest.TestCase):

    def assert_message(self, m, text, severity, pid):
        got = m.syslog.wait_for(text)
        self.assertEqual((got.facility, got.severity, got.ident, got.pid), (3, severity, "kx7mon", pid), got.raw)
        # The time stamp is the local time of sending.
        stamp = time.strptime("%d %s %d %s" % (time.localtime().tm_year, got.month, got.day, got.time),
                              "%Y %b %d %H:%M:%S")
        self.assertLess(abs(time.mktime(stamp) - time.time()), 120)
        self.assertIn(": KX7 Monitor: " + got.text + "\n", m.env.app_log())
        return got

    def test_changes_of_state(self):
        with MonitorEnv(faketime=True) as m:
            m.write_options(once=1)
            pid = m.start().pid
            self.assert_message(m, "watching the KX7 unit at " + m.env.volume, 5, pid)
            m.env.ctl("field", "data_identical", 0)
            self.assert_message(m, "DATA NOT IDENTICAL; mirror not intact", 2, pid)
            self.assert_message(m, "status mail sent to ops@example.com", 6, pid)
            m.env.ctl("field", "data_identical", 1)
            self.assert_message(m, "mirror restored: DATA IS IDENTICAL", 5, pid)
            m.env.ctl("fault", "unplug")
            self.assert_message(m, "unable to read the KX7 unit's status", 4, pid)
            m.env.ctl("fault", "plug")
            self.assert_message(m, "the KX7 unit answers again", 5, pid)
            m.write_options(smtp=closed_port())
            m.env.ctl("drive", 2, "failed")
            # The cause first, with the drive to pull; the unit's "DATA IS IDENTICAL" is no cause.
            self.assert_message(m, "channel 2 failed: Zentra ZS500-7K2, serial number ZS7K2B0049913", 2, pid)
            self.assert_message(m, "channel 2 failed; mirror not intact", 2, pid)
            m.shift_clock(HOLD_DOWN_SECONDS + 1)  # the next alert waits for the hold-down after the first
            failed = m.syslog.wait_for("status mail to ops@example.com not sent: ")
            self.assertEqual((failed.severity, failed.pid), (3, pid))
            # Each state change once, however many checks saw it.
            m.wait_checks(20)
            texts = [x.text for x in m.syslog.messages()]
            self.assertEqual(texts.count("mirror restored: DATA IS IDENTICAL"), 1)
            self.assertEqual(len([t for t in texts if t.endswith("; mirror not intact")]), 2)
            self.assertFalse([t for t in texts if t.startswith("mirror not intact")])

    def test_no_log_daemon_is_said_once(self):
        with MonitorEnv() as m:
            m.write_options(once=1)
            m.start(KX7_SYSLOG_SOCKET=os.path.join(m.env.home, "no-daemon.sock"))
            m.wait_log("watching the KX7 unit at")
            m.env.ctl("field", "data_identical", 0)
            m.wait_log("status mail sent to")
            m.wait_checks(10)
            self.assertEqual(m.log_count("cannot write to the system log at %s: No such file or directory"
                                         % os.path.join(m.env.home, "no-daemon.sock")), 1)
            self.assertEqual(m.syslog.messages(), [])


if __name__ == "__main__":
    unittest.main()
