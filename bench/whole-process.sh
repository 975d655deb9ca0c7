#!/usr/bin/env bash
# Whole-process measurements run after the Google Benchmark suite.
set -euo pipefail
build=$(cd "$1" && pwd)
export KX7SIM="$build/sim/kx7sim" KX7_CONSOLE="$build/console/kx7-console"
/usr/bin/python3 "$(dirname "$0")/prompt_cpu.py"
/usr/bin/python3 "$(dirname "$0")/check_deadline.py"
"$build/bench/kx7_copy_screen_bench"
"$build/bench/kx7_copy_screen_bench" --real-pace 30  # half a minute: one poll alone is too short to time
if [ -x "$build/bench/kx7_gui_bench" ]; then "$build/bench/kx7_gui_bench"; fi
