#!/usr/bin/env bash
# Checks what a screen reader finds in the scanner window, through AT-SPI as Orca reads it: the
# window scans a demo tree on a virtual X screen with its own session bus, and pyatspi looks
# for the list, the progress bar and the counters by their accessible names, and for the end
# of the scan in the bar's description.
# Usage: scripts/check-accessibility.sh [BUILD_DIR]   (build/dev by default; built when needed)
# Needs xvfb, dbus (dbus-run-session), at-spi2-core and python3-pyatspi.
set -euo pipefail
build=${1:-build/dev}
cd "$(dirname "$0")/.."

if [ ! -x "$build/ui/talmoro" ] || [ ! -x "$build/tools/talmoro-demo-tree" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake --preset dev -B "$build" >/dev/null
  cmake --build "$build" --target talmoro talmoro-demo-tree
fi

tree=$(mktemp -d /tmp/talmoro-a11y.XXXXXX)
trap 'rm -rf "$tree"' EXIT
"$build/tools/talmoro-demo-tree" "$tree" >/dev/null

# shellcheck disable=SC2016  # the inner script expands its own arguments
env -u QT_QPA_PLATFORM QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash -c '
  "$1" "$2" & app=$!
  status=0
  /usr/bin/python3 "$3" || status=$?
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  exit "$status"
' _ "$(realpath "$build/ui/talmoro")" "$tree" "$(realpath scripts/check-accessibility.py)"
