#!/usr/bin/env bash
# Opens the scanner window on a virtual X screen and writes a picture of it to a PNG.
# Usage: scripts/screenshot.sh OUT.png [--deep-tree] [--fill-screen] [BUILD_DIR]
#   --deep-tree    scans a demo tree buried deep under long folder names (talmoro FOLDER), so
#                  that the picture shows a list of long paths
#   --fill-screen  opens the window as large as the screen, as maximised (the virtual screen
#                  has no window manager to maximise it); otherwise at its smallest size
#   BUILD_DIR      build/dev by default; built when needed
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 OUT.png [--deep-tree] [--fill-screen] [BUILD_DIR]" >&2; exit 2; }
out=$(realpath -m "$1")
shift
deep=0
fill=0
build=build/dev
for arg in "$@"; do
  case "$arg" in
    --deep-tree) deep=1 ;;
    --fill-screen) fill=1 ;;
    *) build=$arg ;;
  esac
done
cd "$(dirname "$0")/.."
screen=1280x800

if [ ! -x "$build/ui/talmoro" ] || [ ! -x "$build/tools/talmoro-demo-tree" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake --preset dev -B "$build" >/dev/null
  cmake --build "$build" --target talmoro talmoro-demo-tree
fi

args=()
if [ "$fill" -eq 1 ]; then
  args+=(-geometry "$screen+0+0")
fi
if [ "$deep" -eq 1 ]; then
  # Outside the build folder, so that the rows show nothing of where the sources are.
  top=$(mktemp -d /tmp/talmoro-shot.XXXXXX)
  trap 'rm -rf "$top"' EXIT
  deep_dir="$top/home/user/.wine/drive_c/Program Files/Old Games Collection/Classic Titles"
  "$build/tools/talmoro-demo-tree" "$deep_dir/Arcade Edition (1996)/bin" >/dev/null
  for n in 1 2 3 4 5 6; do
    sub="$deep_dir/Episode $n/data/levels/extras"
    mkdir -p "$sub"
    printf 'MZ clean program' >"$sub/launcher-episode-$n.exe"
    printf 'MZ clean program' >"$sub/setup.exe"
  done
  args+=("$top")
fi

# The window is on screen once the X server lists it with its caption and class; the picture
# is taken once the scan has had time to list the tree.
# shellcheck disable=SC2016  # the inner script expands its own arguments
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
  out=$1; shift
  "$@" & app=$!
  window=
  for _ in $(seq 100); do
    window=$(xwininfo -root -tree 2>/dev/null | awk "/\"Talmoro\": \\(\"talmoro\"/ { print \$1; exit }")
    [ -n "$window" ] && break
    sleep 0.1
  done
  sleep 2
  import -window "${window:-root}" "$out"
  kill "$app"
  wait "$app" 2>/dev/null || true
' _ "$out" "$(realpath "$build/ui/talmoro")" "${args[@]}"
echo "$out"
