#!/usr/bin/env bash
# The installation: instcon from the CD tree beside copying that tree and
# unpacking the library archive, and the launcher's cost (install_bench.py).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
"$here/../scripts/make-cd" "$build" "$build/cd" >/dev/null
KX7_CD="$build/cd" /usr/bin/python3 "$here/install_bench.py"
