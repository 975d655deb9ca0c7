#!/usr/bin/env bash
# kx7mon's resident memory and CPU against kx7sim (monitor_footprint.py).
set -euo pipefail
build=$(cd "$1" && pwd)
KX7SIM="$build/sim/kx7sim" KX7MON="$build/monitor/kx7mon" /usr/bin/python3 "$(dirname "$0")/monitor_footprint.py"
