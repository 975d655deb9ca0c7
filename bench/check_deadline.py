"""How long kx7-console --check -t takes against a unit that never answers.

Target: the check ends within its time limit plus 0.5 s."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from kx7env import Env  # noqa: E402

LIMIT_S = 3
SLACK_S = 0.5
ROUNDS = 3


def main():
    with Env() as env:
        env.ctl("fault", "noanswer", 0)  # every command, until cleared
        times = []
        for _ in range(ROUNDS):
            start = time.monotonic()
            r = subprocess.run([os.environ["KX7_CONSOLE"], "--check", "-t", str(LIMIT_S)], env=env.env,
                               cwd=env.home, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
            times.append(time.monotonic() - start)
            if r.returncode != 3:
                print(f"  --check -t {LIMIT_S} against a silent unit: status {r.returncode}, not 3: {r.stdout!r}")
                return
        worst = max(times)
        verdict = "met" if worst <= LIMIT_S + SLACK_S else "MISSED"
        print(f"  --check -t {LIMIT_S} against a unit that never answers: worst of {ROUNDS} {worst:.2f} s "
              f"(target <= {LIMIT_S + SLACK_S:.1f} s) {verdict}")


if __name__ == "__main__":
    main()
