"""kx7mon left running against kx7sim for a set time (KX7_SOAK_SECONDS,
default 900) while the mirror flaps and the unit now and then goes silent
(status reads left unanswered, or the volume unplugged), with every output
on: mail to an SMTP server on loopback, syslog to a socket of its own, the
metrics file, and an alert hook. It checks every 0.1 s, so a 15-minute run
makes some 9,000 checks.

It samples the monitor's resident memory (its anonymous part judges
growth), open descriptors and CPU, and
prints them with every mail against the hold-down (at most one alert and one
"restored" mail in 600 s). It fails (exit status 1) when the monitor ends,
when its memory or descriptors grow between the first and the last part of
the run, or when a mail breaks the hold-down."""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from kx7env import Env, stop_process  # noqa: E402
from smtp_sink import SmtpSink  # noqa: E402
from syslog_sink import SyslogSink  # noqa: E402

CHECK_SECONDS = "0.1"
FLAP_SECONDS = 7         # the mirror changes this often
SILENCE_EVERY = 45       # a silent spell starts this often ...
SILENCE_SECONDS = 6      # ... and lasts this long
SAMPLE_SECONDS = 2
HOLD_DOWN_SECONDS = 600
HOLD_DOWN_SLACK = 1.5    # the mails' arrival is seen to within the sampling
RSS_SLACK_KB = 64        # allocator and page noise; a leak of bytes a check grows past it
WINDOW = 0.2             # the first and the last fifth of the run are compared (after the warm-up)
ALERT = "Status of KX7 unit"
RESTORED = "Mirror of KX7 unit restored"


def status_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(field + " not found")


def cpu_seconds(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0]) / 1e9


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def opening(mail):
    lines = mail.message.get_payload(decode=True).decode().split("\r\n")
    return lines[1] if len(lines) > 1 else ""


class Unit:
    """The simulator's mirror and answers, changed on a timetable."""

    def __init__(self, env):
        self.env = env
        self.identical = True
        self.silent = None
        self.flaps = 0
        self.silences = 0

    def step(self, t):
        if self.silent is None and t % SILENCE_EVERY < SILENCE_SECONDS and t >= SILENCE_EVERY:
            self.silent = "noanswer" if self.silences % 2 == 0 else "unplug"
            self.env.ctl("fault", *(["noanswer", "0", "only", "4", "2"] if self.silent == "noanswer" else ["unplug"]))
            self.silences += 1
        elif self.silent is not None and t % SILENCE_EVERY >= SILENCE_SECONDS:
            self.env.ctl("fault", "clear" if self.silent == "noanswer" else "plug")
            self.silent = None
        want = int(t // FLAP_SECONDS) % 2 == 0
        if want != self.identical:
            self.env.ctl("field", "data_identical", "1" if want else "0")
            self.identical = want
            self.flaps += 1


def hold_down_breaches(arrivals):
    """Pairs of mails of one kind closer than the hold-down."""
    out = []
    for kind in (ALERT, RESTORED):
        times = [t for t, k in arrivals if k == kind]
        out += [(kind, b - a) for a, b in zip(times, times[1:]) if b - a < HOLD_DOWN_SECONDS - HOLD_DOWN_SLACK]
    return out


def window_value(samples, key, first, pick):
    n = max(1, int(len(samples) * WINDOW))
    part = samples[:n] if first else samples[-n:]
    return pick([s[key] for s in part])


def soak(env, sink, syslog, seconds):
    textfile = os.path.join(env.home, "kx7.prom")
    hook = os.path.join(env.home, "hook")
    with open(hook, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(hook, 0o755)
    with open(env.path("email-opts"), "w") as f:
        f.write("TO= ops@example.com\nFROM= NA\nSMTP= %s\nSUBJECT= NA\nINTERVAL_VALUES= 1 0 12 0 0 \n" % sink.address)
    e = dict(env.env, KX7MON_CHECK_SECONDS=CHECK_SECONDS, KX7MON_SEARCH_SECONDS=CHECK_SECONDS,
             KX7_SYSLOG_SOCKET=syslog.path, KX7MON_TEXTFILE=textfile, KX7MON_HOOK=hook)
    p = subprocess.Popen([os.environ["KX7MON"]], env=e, cwd=env.home, stdin=subprocess.DEVNULL)
    unit = Unit(env)
    samples, arrivals = [], []
    warm_up = min(60.0, seconds * 0.1)
    start = time.monotonic()
    next_sample = start + warm_up
    try:
        while True:
            now = time.monotonic()
            t = now - start
            if t >= seconds or p.poll() is not None:
                break
            unit.step(t)
            mails = sink.received()
            arrivals += [(t, opening(m)) for m in mails[len(arrivals):]]
            if now >= next_sample:
                samples.append({"t": t, "rss": status_kb(p.pid, "VmRSS"), "anon": status_kb(p.pid, "RssAnon"),
                                "fds": descriptors(p.pid), "cpu": cpu_seconds(p.pid)})
                next_sample += SAMPLE_SECONDS
            time.sleep(0.2)
        ended = p.poll()
        hwm = status_kb(p.pid, "VmHWM") if ended is None else 0
    finally:
        stop_process(p)
        env.ctl("fault", "clear")
    return ended, samples, arrivals, unit, hwm


def report(seconds, ended, samples, arrivals, unit, hwm):
    ok = True
    print("  kx7mon soak for %ds: a check every %ss, the mirror flapping every %ds (%d changes), %d silent spells of %ds"
          % (seconds, CHECK_SECONDS, FLAP_SECONDS, unit.flaps, unit.silences, SILENCE_SECONDS))
    if ended is not None or len(samples) < 4:
        print("  kx7mon ended during the soak (status %s) or too few samples (%d) MISSED" % (ended, len(samples)))
        return False
    hours = (samples[-1]["t"] - samples[0]["t"]) / 3600
    # Growth is judged on the anonymous pages (heap, stack): the mapped
    # program and libraries come and go with the machine's memory pressure.
    anon_first = window_value(samples, "anon", True, statistics.median)
    anon_last = window_value(samples, "anon", False, statistics.median)
    growth = anon_last - anon_first
    rss_ok = growth <= RSS_SLACK_KB
    ok &= rss_ok
    print("  RssAnon %d kB -> %d kB (median of the first and last fifth; %+.0f kB/h; target flat, within %d kB) %s"
          % (anon_first, anon_last, growth / hours if hours else 0, RSS_SLACK_KB, "met" if rss_ok else "MISSED"))
    print("  VmRSS %d kB -> %d kB (the same fifths; peak %d kB)"
          % (window_value(samples, "rss", True, statistics.median), window_value(samples, "rss", False,
                                                                                  statistics.median), hwm))
    fds_first = window_value(samples, "fds", True, min)
    fds_last = window_value(samples, "fds", False, min)
    fds_most = max(s["fds"] for s in samples)
    fds_ok = fds_last <= fds_first
    ok &= fds_ok
    print("  descriptors %d -> %d (fewest in the first and last fifth; most %d while a mail or hook ran; "
          "target no growth) %s" % (fds_first, fds_last, fds_most, "met" if fds_ok else "MISSED"))
    cpu = samples[-1]["cpu"] - samples[0]["cpu"]
    print("  CPU %.2f s over %.1f min: %.1f s per hour" % (cpu, hours * 60, cpu / hours if hours else 0))
    breaches = hold_down_breaches(arrivals)
    ok &= not breaches
    kinds = {}
    for _, k in arrivals:
        kinds[k] = kinds.get(k, 0) + 1
    print("  mails %d: %s; times %s" % (len(arrivals), ", ".join("%d %r" % (n, k) for k, n in sorted(kinds.items())),
                                         ", ".join("%.0fs %s" % (t, "alert" if k == ALERT else "restored"
                                                                 if k == RESTORED else repr(k)) for t, k in arrivals)))
    print("  hold-down: at most one alert and one restored mail in %ds: %s %s"
          % (HOLD_DOWN_SECONDS, "; ".join("%r %.0fs after the one before" % b for b in breaches) or "kept",
             "MISSED" if breaches else "met"))
    return ok


def main():
    seconds = int(os.environ.get("KX7_SOAK_SECONDS", "900"))
    with Env() as env:
        sink = SmtpSink()
        sink.start()
        syslog = SyslogSink(os.path.join(env.home, "syslog.sock"))
        try:
            ended, samples, arrivals, unit, hwm = soak(env, sink, syslog, seconds)
        finally:
            sink.stop()
            syslog.close()
    ok = report(seconds, ended, samples, arrivals, unit, hwm)
    print("  kx7mon soak %s" % ("passed" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
