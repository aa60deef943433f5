#!/usr/bin/env bash
# Checks a built Debian package as a packager and a user would: lintian, the files it holds,
# the desktop entry and the software centre metadata, then installs it, runs it and removes it.
# The same files are checked in an install to a home folder's ~/.local (cmake --install).
# Usage: scripts/check-package.sh PACKAGE.deb [BUILD_DIR]   (BUILD_DIR: build/package)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PACKAGE.deb [BUILD_DIR]" >&2; exit 2; }
deb=$(realpath "$1")
cd "$(dirname "$0")/.."
build=${2:-build/package}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }

echo "-- lintian"
lintian --fail-on error,warning "$deb"

# Every file a desktop installation needs, relative to the prefix.
check_tree() {
    local prefix=$1
    local expected=(
        bin/talmoro bin/talmoro-scan
        share/applications/talmoro.desktop
        share/icons/hicolor/scalable/apps/talmoro.svg
        share/doc/talmoro/copyright share/doc/talmoro/changelog.gz
        share/man/man1/talmoro.1.gz share/man/man1/talmoro-scan.1.gz
        share/bash-completion/completions/talmoro-scan share/zsh/vendor-completions/_talmoro-scan
    )
    for size in 16 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x${size}/apps/talmoro.png")
    done
    for f in "${expected[@]}"; do
        [ -f "$prefix/$f" ] || fail "missing $f in $prefix"
    done
    local metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
    [ -f "${metainfo[0]}" ] || fail "no metainfo in $prefix"
    desktop-file-validate "$prefix/share/applications/talmoro.desktop"
    scripts/check-desktop-entry.sh "$prefix/share/applications/talmoro.desktop"
    appstreamcli validate --no-net "${metainfo[@]}"
    "$prefix/bin/talmoro-scan" --help >/dev/null
}

echo "-- package contents"
dpkg-deb -x "$deb" "$scratch/root"
check_tree "$scratch/root/usr"

echo "-- install to ~/.local"
cmake --install "$build" --prefix "$scratch/home/.local" >/dev/null
check_tree "$scratch/home/.local"

echo "-- dpkg -i, run, dpkg -r"
if dpkg-query -W -f='${Status}' talmoro 2>/dev/null | grep -q 'install ok installed'; then
    echo "talmoro is installed on this system already; not installing the package over it"
    exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo dpkg -i "$deb" >/dev/null
status=0
/usr/bin/talmoro-scan "$scratch/root/usr/share/doc" >/dev/null || status=$?
$sudo dpkg -r talmoro >/dev/null
[ "$status" -eq 0 ] || fail "the installed talmoro-scan exited with $status"
[ ! -e /usr/bin/talmoro ] || fail "dpkg -r left /usr/bin/talmoro behind"
echo "package checked: $(basename "$deb")"
