"""CPU time kx7-console uses while it waits at the main menu prompt.

Target: at most 0.1% of one core over the wait."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from kx7env import Env  # noqa: E402

WAIT_S = 5.0
TARGET = 0.001


def cpu_seconds(pid):
    """Time on a CPU in nanosecond resolution (clock ticks are too coarse)."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def main():
    with Env() as env:
        child = env.spawn_console()
        child.expect(r"Enter choice \[0\]: ")
        before = cpu_seconds(child.pid)
        time.sleep(WAIT_S)
        used = cpu_seconds(child.pid) - before
        child.sendline("0")
        share = used / WAIT_S
        verdict = "met" if share <= TARGET else "MISSED"
        print(f"  console at a menu prompt: {used * 1000:.1f} ms CPU in {WAIT_S:.0f} s = "
              f"{share * 100:.3f}% of a core (target <= 0.1%) {verdict}")


if __name__ == "__main__":
    main()
