#!/usr/bin/env bash
# Installs what is missing, builds, and opens the scanner. Without a display it says so and
# scans the demo tree with the command-line scanner instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/dev/ui/talmoro
fi

echo "No display: scanning a demo tree with talmoro-scan instead of opening the window."
demo=build/dev/demo-tree
rm -rf "$demo"
build/dev/tools/talmoro-demo-tree "$demo" >/dev/null
status=0
build/dev/cli/talmoro-scan "$demo" || status=$?
# 1 means viruses were found, which is what the demo tree is for.
[ "$status" -le 1 ]
