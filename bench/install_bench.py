"""The installation's cost, each figure taken turn about with its baseline
so a busy spell of the machine weighs on both alike.

instcon from the CD tree into throwaway places (stand-ins on PATH that do
nothing for crontab and pkill, and a monitor that only holds its lock for
a few seconds), beside `cp -r` of the
same tree plus the `tar` unpack of its library archive. Target: within 3x.

The installed kx7-console --help started through its link (the launcher)
beside the same program started directly with the same library path.
Target: the launcher adds at most 1 ms."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "install"))
from instenv import InstEnv, cd_tree  # noqa: E402

INSTALL_ROUNDS = 15
LAUNCH_ROUNDS = 300
INSTALL_RATIO_TARGET = 3.0
LAUNCHER_TARGET_MS = 1.0
# Stand-ins as quick as the programs they replace: a shell each.
QUIET = {"crontab": "[ \"$3\" = -l ] && { echo 'no crontab for root' >&2; exit 1; }\ncat > /dev/null\n",
         "pkill": "exit 1\n", "kx7mon": "exec /usr/bin/flock -n \"$HOME/.orvanekx7/kx7mon.lock\" /bin/sleep 5\n"}


def verdict(ok):
    return "met" if ok else "MISSED"


def timed(args, **kw):
    start = time.perf_counter()
    subprocess.run(args, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, **kw)
    return time.perf_counter() - start


def fresh(e):
    """Empty throwaway places for one more installation."""
    for d in (e.home, e.links, e.lib_root):
        shutil.rmtree(d)
        os.makedirs(d)


def install_round(e, scratch):
    fresh(e)
    ours = timed([os.path.join(cd_tree(), "Linux", "bin", "instcon"), cd_tree()], env=e.env, cwd=e.work)
    copy = os.path.join(scratch, "copy")
    shutil.rmtree(copy, ignore_errors=True)
    shutil.rmtree(os.path.join(scratch, "usr"), ignore_errors=True)
    base = timed(["cp", "-r", cd_tree(), copy])
    base += timed(["tar", "-xjf", os.path.join(cd_tree(), "Linux", "lib", "kx7_app_libs.tar.bz2"), "-C", scratch])
    return ours, base


def launch_round(e, env):
    direct = timed([e.data("bin", "kx7-console"), "--help"], env=env)
    through = timed([os.path.join(e.links, "kx7-console"), "--help"], env=env)
    return through, direct


def main():
    with InstEnv() as e:
        for name, body in QUIET.items():
            e.stand_in(name, "#!/bin/sh\n" + body)
        os.unlink(os.path.join(e.bin, "tar"))  # the real one, as the baseline uses
        scratch = tempfile.mkdtemp(prefix="kx7bench.", dir="/tmp")
        try:
            rounds = [install_round(e, scratch) for _ in range(INSTALL_ROUNDS)]
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        ours = statistics.median(r[0] for r in rounds) * 1e3
        base = statistics.median(r[1] for r in rounds) * 1e3
        # Each round's two figures lie close in time: their ratio is what a
        # busy spell of the machine disturbs least.
        ratio = statistics.median(r[0] / r[1] for r in rounds)
        print(f"  instcon from the CD tree: {ours:.1f} ms, cp -r of the tree + tar unpack {base:.1f} ms, "
              f"turn about ({INSTALL_ROUNDS} each): {ratio:.2f}x (target <= {INSTALL_RATIO_TARGET:.0f}x) "
              f"{verdict(ratio <= INSTALL_RATIO_TARGET)}")

        env = dict(e.env, LD_LIBRARY_PATH=e.under_root("usr", "local", "lib"))
        rounds = [launch_round(e, env) for _ in range(LAUNCH_ROUNDS)]
        through = statistics.median(r[0] for r in rounds) * 1e3
        direct = statistics.median(r[1] for r in rounds) * 1e3
        added = statistics.median(r[0] - r[1] for r in rounds) * 1e3
        print(f"  kx7-console --help through the launcher: {through:.2f} ms, started directly {direct:.2f} ms, "
              f"turn about ({LAUNCH_ROUNDS} each): {added:+.2f} ms (target <= +{LAUNCHER_TARGET_MS:.0f} ms) "
              f"{verdict(added <= LAUNCHER_TARGET_MS)}")


if __name__ == "__main__":
    main()
