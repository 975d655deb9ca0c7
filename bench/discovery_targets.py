"""The unit search's lines: past twelve silent volumes, on a second start
(the unit remembered) and on a first start, each a ratio timed turn about.

    discovery_targets.py RESULTS.json

prints them alone from a run of kx7_bench (for example with
--benchmark_filter=Discovery); targets.py prints them with the others."""
import sys

from targets import medians, verdict


def silent_volume_lines(m):
    second = m["BM_DiscoverySecondStartPastSilentVolumes"]
    first = m["BM_DiscoveryFirstStartPastSilentVolumes"]
    return [
        f"  discovery past 12 silent volumes, second start (the unit remembered): {second['past_us'] / 1e3:.2f} ms "
        f"vs none ahead {second['none_us'] / 1e3:.2f} ms: {second['ratio']:.2f}x (target <= 1.10x) "
        f"{verdict(second['ratio'] <= 1.1)}",
        f"  discovery past 12 silent volumes, first start: {first['past_us'] / 1e3:.0f} ms vs one silent volume "
        f"{first['one_us'] / 1e3:.0f} ms: {first['ratio']:.2f}x (target <= 1.30x) {verdict(first['ratio'] <= 1.3)}",
    ]


if __name__ == "__main__":
    print("\n".join(silent_volume_lines(medians(sys.argv[1]))))
