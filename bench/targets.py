"""Reads kx7_bench's JSON output and states each target as met or missed."""
import json
import sys


def medians(path):
    """Median real time of each benchmark in microseconds, by base name; a
    benchmark run without repetitions gives its one result."""
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        name = b["run_name"].split("/")[0]
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
        out[name] = b["real_time"] * scale
    return out


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    m = medians(sys.argv[1])
    file_x, bare = m["BM_ExchangeFile"], m["BM_BareFileSyscalls"]
    ser_x, ser_bare = m["BM_ExchangeSerial"], m["BM_BareSerialRoundTrip"]
    proc = m["BM_ConsolePercentProcess"]
    print()
    print("targets (medians, microseconds):")
    print(f"  command-file exchange {file_x:.0f} vs bare system calls {bare:.0f}: "
          f"{file_x / bare:.2f}x (target <= 1.2x) {verdict(file_x <= 1.2 * bare)}")
    print(f"  serial exchange {ser_x:.0f} vs simulator round trip {ser_bare:.0f}: "
          f"host adds {ser_x - ser_bare:.0f} (target <= 2000) {verdict(ser_x - ser_bare <= 2000)}")
    checks = m["BM_SerialReplyChecks"] + m["BM_SerialFlush"]
    print(f"  serial reply checks {m['BM_SerialReplyChecks']:.2f} + flush before the frame "
          f"{m['BM_SerialFlush']:.2f} = {checks:.2f} (target <= 20) {verdict(checks <= 20)}")
    for name, what in (("BM_AppLogEntrySmallLog", "into a small log"),
                       ("BM_AppLogEntryAtLimitFewLongLines", "into a log at the limit in few long lines")):
        print(f"  application-log entry {what} {m[name]:.1f} (target < 1000) {verdict(m[name] < 1000)}")
    print(f"  (the one entry in about a thousand that trims such a log: {m['BM_AppLogTrimmingEntry']:.0f})")
    own = proc - 2 * file_x  # the search's read and the progress read
    print(f"  kx7-console --percent {proc:.0f} of which its own {own:.0f} "
          f"(target <= 10000) {verdict(own <= 10000)}")
    print(f"  discovery: unit on first line {m['BM_DiscoveryUnitOnFirstLine']:.0f}, "
          f"on third line {m['BM_DiscoveryUnitOnThirdLine']:.0f}")


if __name__ == "__main__":
    main()
