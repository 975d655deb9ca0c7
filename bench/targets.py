"""Reads kx7_bench's JSON output and states each target as met or missed.

    targets.py RESULTS.json [--discovery-before B.json ... --discovery-after A.json ...]

The optional lists are runs of BM_DiscoveryUnitOnFirstLine by a build of the
previous version and by this one, taken turn about (bench/run does it when
KX7_BENCH_BEFORE names that build); without them the discovery line gives
this build's figure alone."""
import json
import statistics
import sys

SCALE = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def medians(path):
    """By base name: the median real time in microseconds ("time") and the
    median of each counter; a benchmark run without repetitions gives its one
    result."""
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        name = b["run_name"].split("/")[0]
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        figures = {"time": b["real_time"] * SCALE[b["time_unit"]]}
        for key, value in b.items():
            if key.endswith("_us") or key == "ratio":
                figures[key] = value
        out[name] = figures
    return out


def verdict(ok):
    return "met" if ok else "MISSED"


def discovery_line(m, before_files, after_files):
    now = m["BM_DiscoveryUnitOnFirstLine"]["time"]
    if not before_files:
        return (f"  discovery, unit on the first mount line: {now / 1e3:.2f} ms (target: within 10% of the previous "
                f"version's; set KX7_BENCH_BEFORE to a build of it to compare)")
    before = statistics.median(medians(f)["BM_DiscoveryUnitOnFirstLine"]["time"] for f in before_files)
    after = statistics.median(medians(f)["BM_DiscoveryUnitOnFirstLine"]["time"] for f in after_files)
    return (f"  discovery, unit on the first mount line: {after / 1e3:.2f} ms, previous version "
            f"{before / 1e3:.2f} ms, runs taken turn about ({len(after_files)} each): {after / before:.2f}x "
            f"(target <= 1.10x) {verdict(after <= 1.1 * before)}")


def main():
    args = sys.argv[1:]
    before, after, into = [], [], None
    for a in args[1:]:
        if a == "--discovery-before":
            into = before
        elif a == "--discovery-after":
            into = after
        else:
            into.append(a)
    m = medians(args[0])
    f, lock, alone = m["BM_ExchangeFileVsBare"], m["BM_ExchangeWithAndWithoutLock"], m["BM_ExchangeLockAlone"]
    s, paced = m["BM_ExchangeSerialVsBare"], m["BM_ExchangeSerialPaced"]["time"]
    proc = m["BM_ConsoleStatusJsonVsPercent"]
    print("targets (medians of 9 runs, microseconds unless marked; each figure timed in one loop with "
          "its baseline):")
    print(f"  command-file exchange {f['exchange_us']:.0f} vs bare system calls {f['bare_us']:.0f}: "
          f"{f['ratio']:.3f}x (target <= 1.1x) {verdict(f['ratio'] <= 1.1)}")
    print("    (bare: the lock's open, fstat, flock and close; open, fstat, write, syncfs, fsync, fdatasync, "
          "close; open O_DIRECT, fstat, write, close; open, fstat, read, close; unlink)")
    added = lock["difference_us"]
    print(f"  exchange lock: exchange {lock['locked_us']:.0f} with it, {lock['unlocked_us']:.0f} without, "
          f"adds {added:.1f} (target <= 20) {verdict(added <= 20)}; "
          f"taken and released alone {alone['time']:.1f}")
    print(f"  serial exchange {s['exchange_us']:.0f} vs simulator round trip {s['bare_us']:.0f}: "
          f"host adds {s['exchange_us'] - s['bare_us']:.0f} (target <= 2000) "
          f"{verdict(s['exchange_us'] - s['bare_us'] <= 2000)}")
    print(f"  serial exchange paced at 38400 baud: {paced / 1e3:.1f} ms (the 1040 bytes on the wire alone: "
          f"{1040 / 3840 * 1e3:.1f} ms), unpaced {s['exchange_us'] / 1e3:.2f} ms")
    checks = m["BM_SerialReplyChecks"]["time"] + m["BM_SerialFlush"]["time"]
    print(f"  serial reply checks {m['BM_SerialReplyChecks']['time']:.2f} + flush before the frame "
          f"{m['BM_SerialFlush']['time']:.2f} = {checks:.2f} (target <= 20) {verdict(checks <= 20)}")
    for name, what in (("BM_AppLogEntrySmallLog", "into a small log"),
                       ("BM_AppLogEntryAtLimitFewLongLines", "into a log at the limit in few long lines")):
        t = m[name]["time"]
        print(f"  application-log entry {what} {t:.1f} (target < 1000) {verdict(t < 1000)}")
    print(f"  (the one entry in about a thousand that trims such a log: {m['BM_AppLogTrimmingEntry']['time']:.0f})")
    percent, status = proc["percent_us"], proc["status_json_us"]
    own = percent - 2 * f["exchange_us"]  # the search's read and the progress read
    print(f"  kx7-console --percent {percent:.0f} of which its own {own:.0f} "
          f"(target <= 10000) {verdict(own <= 10000)}")
    print(f"  kx7-console --status --json {status:.0f} vs --percent {percent:.0f}: {proc['ratio']:.2f}x "
          f"(target <= 1.2x) {verdict(proc['ratio'] <= 1.2)}")
    # Each is allowed --percent's time and the exchanges it makes beyond
    # --percent's two (the search's read and one read), at one exchange each:
    # --check reads the array as --percent does (the configuration comes from
    # the search), --get reads nothing more, --set reads before its write.
    exchange = f["exchange_us"]
    for name, key, what, extra in (("BM_ConsoleCheckVsPercent", "check_us", "--check", 0),
                                   ("BM_ConsoleGetAllJsonVsPercent", "get_all_json_us", "--get all --json", -1),
                                   ("BM_ConsoleSetVsPercent", "set_us", "--set (a change written)", 1)):
        b = m[name]
        allowed = b["percent_us"] + extra * exchange
        ratio = b[key] / allowed
        print(f"  kx7-console {what} {b[key]:.0f} vs --percent {b['percent_us']:.0f} {extra:+d} exchange(s) "
              f"{extra * exchange:.0f}: {ratio:.2f}x (target <= 1.2x) {verdict(ratio <= 1.2)}")
    written = m["BM_MetricsFileWrite"]["time"]
    print(f"  kx7mon metrics file made and replaced {written:.0f} per check (target < 1000) "
          f"{verdict(written < 1000)}; with the configuration read it adds to the check {written + exchange:.0f}")
    print(discovery_line(m, before, after))
    print(f"  (discovery, unit on the third line, after two silent volumes, first start: "
          f"{m['BM_DiscoveryUnitOnThirdLine']['time'] / 1e3:.0f} ms)")
    from discovery_targets import silent_volume_lines  # it uses this file's helpers
    print("\n".join(silent_volume_lines(m)))


if __name__ == "__main__":
    main()
