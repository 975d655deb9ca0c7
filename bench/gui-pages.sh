#!/usr/bin/env bash
# KX7App's copy and firmware pages against their targets.
set -euo pipefail
if [ -x "$1/bench/kx7_gui_pages_bench" ]; then "$1/bench/kx7_gui_pages_bench"; fi
