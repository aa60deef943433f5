#!/usr/bin/env bash
# Opens the scanner window on a virtual X screen and writes a picture of the screen to a PNG.
# Usage: scripts/screenshot.sh OUT.png [BUILD_DIR]   (BUILD_DIR: build/dev; built when needed)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 OUT.png [BUILD_DIR]" >&2; exit 2; }
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."
build=${2:-build/dev}

if [ ! -x "$build/ui/talmoro" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake --preset dev -B "$build" >/dev/null
  cmake --build "$build" --target talmoro
fi

# The window is on screen once the X server lists it with its caption and class.
# shellcheck disable=SC2016  # the inner script expands its own arguments
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" & app=$!
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q "\"Talmoro\": (\"talmoro\"" && break
    sleep 0.1
  done
  sleep 1
  import -window root "$2"
  kill "$app"
  wait "$app" 2>/dev/null || true
' _ "$(realpath "$build/ui/talmoro")" "$out"
echo "$out"
