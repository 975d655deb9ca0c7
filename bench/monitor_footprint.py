"""kx7mon's footprint against kx7sim: resident memory while idle between
checks (without and with its Prometheus metrics file), CPU between checks
and per check, and memory over 10,000 checks made with
KX7MON_CHECK_SECONDS=0.01 and the metrics file rewritten after each.

Targets: VmRSS idle at most 5.6 MB (Debian's smartd idle with nothing to
watch, measured on the reference machine; printed beside ours when
smartmontools is installed); VmRSS flat over the 10,000 checks; no CPU
between checks; at most 2 ms CPU per check."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from kx7env import Env  # noqa: E402

RSS_TARGET_KB = 5.6 * 1024
CPU_PER_CHECK_TARGET_MS = 2.0
FLAT_SLACK_KB = 16  # allocator and page noise; a leak of a few bytes a check grows far more
CHECKS = 10000
EXCHANGES_PER_CHECK = 2  # the status read, and the configuration read for the metrics
SMARTD = "/usr/sbin/smartd"


def verdict(ok):
    return "met" if ok else "MISSED"


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(field + " not found")


def cpu_seconds(pid):
    """Time on a CPU in nanosecond resolution (clock ticks are too coarse)."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def wait_for(predicate, timeout=60):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise RuntimeError("timed out")
        time.sleep(0.01)


def start_monitor(env, check_seconds, metrics):
    # Syslog goes to a socket nobody serves, never to the machine's.
    e = dict(env.env, KX7MON_CHECK_SECONDS=str(check_seconds), KX7MON_SEARCH_SECONDS="0.1",
             KX7_SYSLOG_SOCKET=os.path.join(env.home, "no-syslog.sock"))
    if metrics:
        e["KX7MON_TEXTFILE"] = os.path.join(env.home, "kx7.prom")
    return subprocess.Popen([os.environ["KX7MON"]], env=e, cwd=env.home, stdin=subprocess.DEVNULL)


def stop(p):
    p.kill()
    p.wait()


def received(env):
    return int(env.ctl("log", "count"))


def idle(env, metrics):
    """RSS after the first check, and CPU over a stretch with no check."""
    env.ctl("log", "clear")
    p = start_monitor(env, 3, metrics)
    try:
        wait_for(lambda: received(env) >= (3 if metrics else 2))  # the search and the first check
        time.sleep(0.3)
        rss = status_kb(p.pid, "VmRSS")
        before = cpu_seconds(p.pid)
        time.sleep(2.0)
        between = cpu_seconds(p.pid) - before
        return rss, between
    finally:
        stop(p)


def many_checks(env):
    env.ctl("log", "clear")
    p = start_monitor(env, 0.01, True)
    try:
        wait_for(lambda: received(env) >= 500 * EXCHANGES_PER_CHECK)  # warmed up
        counted = received(env) // EXCHANGES_PER_CHECK
        env.ctl("log", "clear")
        rss_start = status_kb(p.pid, "VmRSS")
        cpu_start = cpu_seconds(p.pid)
        checks = 0
        while checks < CHECKS:
            time.sleep(1.0)
            n = received(env) // EXCHANGES_PER_CHECK
            if n >= 2000 or checks + n >= CHECKS:
                env.ctl("log", "clear")  # the simulator keeps the last 10,000 only
                checks += n
        cpu = cpu_seconds(p.pid) - cpu_start
        return counted, checks, rss_start, status_kb(p.pid, "VmRSS"), status_kb(p.pid, "VmHWM"), cpu
    finally:
        stop(p)


def smartd_idle_kb():
    """smartd with nothing to watch: one ignored device, no scan, no fork."""
    if not os.access(SMARTD, os.X_OK):
        return None
    with tempfile.NamedTemporaryFile("w", suffix=".conf") as conf:
        conf.write("/dev/kx7-bench-none -d ignore\n")
        conf.flush()
        p = subprocess.Popen([SMARTD, "-n", "-q", "never", "-c", conf.name, "-i", "1800"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(2.0)
            return status_kb(p.pid, "VmRSS") if p.poll() is None else None
        finally:
            if p.poll() is None:
                p.kill()
            p.wait()


def main():
    with Env() as env:
        with open(env.path("email-opts"), "w") as f:
            f.write("TO= NA\nFROM= NA\nSMTP= NA\nSUBJECT= NA\nINTERVAL_VALUES= 1 0 12 0 0 \n")
        rss_plain, _ = idle(env, False)
        rss, between = idle(env, True)
        warm, checks, rss_start, rss_end, hwm, cpu = many_checks(env)
    smartd = smartd_idle_kb()
    beside = f"; smartd idle here {smartd / 1024:.2f} MB" if smartd else ""
    print(f"  kx7mon idle VmRSS {rss / 1024:.2f} MB with its metrics file, {rss_plain / 1024:.2f} MB without "
          f"(target <= 5.6 MB{beside}) {verdict(max(rss, rss_plain) <= RSS_TARGET_KB)}")
    print(f"  kx7mon CPU between checks {between * 1000:.3f} ms in 2 s (target 0) {verdict(between == 0)}")
    per_check = cpu * 1000 / checks
    print(f"  kx7mon CPU per check {per_check:.3f} ms over {checks} checks "
          f"(target <= {CPU_PER_CHECK_TARGET_MS:.0f} ms) {verdict(per_check <= CPU_PER_CHECK_TARGET_MS)}")
    growth = rss_end - rss_start
    print(f"  kx7mon VmRSS over {checks} checks after {warm} to warm up: {rss_start} kB -> {rss_end} kB "
          f"(peak {hwm} kB; target flat, within {FLAT_SLACK_KB} kB) {verdict(growth <= FLAT_SLACK_KB)}")


if __name__ == "__main__":
    main()
