#!/usr/bin/env bash
# Firmware upgrade and HEX reading against their targets.
set -euo pipefail
"$1/bench/kx7_fw_bench"
