#!/usr/bin/env bash
# Builds the Debian source package (debian/) and its binary packages twice, as a sponsor's
# `dpkg-buildpackage -us -uc` would, each time in a fresh copy of the checkout at its own path,
# and checks them: lintian, Debian's build flags and hardening in the build log (blhc), the
# debug-symbols packages, no .comment section left in the programs, and the two builds alike
# byte for byte. The tests are left out of these builds (nocheck): the package preset runs them
# on the same code. Everything happens in build/debian.
# Usage: scripts/check-source-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --source-package
out=build/debian
rm -rf "$out"

fail() { echo "check-source-package: $*" >&2; exit 1; }

version=$(dpkg-parsechangelog --show-field Version)
upstream=${version%-*}
arch=$(dpkg --print-architecture)
# The source as a release would ship it, taken once from the checkout (its files, committed or
# not): the tree, and the upstream tarball of the same files but debian/.
snapshot=$out/snapshot
mkdir -p "$snapshot/talmoro-$upstream"
git ls-files -z --cached --others --exclude-standard |
    tar --create --null --files-from=- --ignore-failed-read |
    tar --extract -C "$snapshot/talmoro-$upstream"
tar --create --xz --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner \
    --exclude="talmoro-$upstream/debian" -C "$snapshot" \
    -f "$snapshot/talmoro_$upstream.orig.tar.xz" "talmoro-$upstream"
# One build in a copy of the snapshot in BUILD: dpkg-buildpackage writes the packages beside the
# source tree, so all stays inside BUILD.
build_in() {
    mkdir -p "$1"
    cp -a "$snapshot/." "$1"
    (cd "$1/talmoro-$upstream" &&
        DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc >../build.log 2>&1) ||
        { tail -n 30 "$1/build.log"; fail "dpkg-buildpackage failed in $1"; }
}
echo "-- dpkg-buildpackage -us -uc (twice)"
build_in "$out/first"
build_in "$out/second"
changes=$out/first/talmoro_${version}_$arch.changes

echo "-- lintian"
# A first upload closes the bug that announced it, which does not exist yet.
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$changes"

echo "-- build flags (blhc)"
blhc --all --debian "$out/first/build.log"

echo "-- debug symbols, stripped programs"
for package in talmoro talmoro-scan; do
    [ -f "$out/first/${package}-dbgsym_${version}_$arch.deb" ] ||
        fail "no debug-symbols package for $package"
done
mkdir "$out/extracted"
for package in talmoro talmoro-scan; do
    dpkg-deb -x "$out/first/${package}_${version}_$arch.deb" "$out/extracted"
done
for program in "$out"/extracted/usr/bin/*; do
    ! readelf --section-headers "$program" | grep -q '\.comment' ||
        fail "$program keeps its .comment section"
    ! readelf --section-headers "$program" | grep -q '\.debug_' || fail "$program is not stripped"
done

echo "-- reproducible"
for file in "$out"/first/*.deb "$out"/first/*.dsc "$out"/first/*.debian.tar.xz; do
    cmp --quiet "$file" "$out/second/$(basename "$file")" ||
        fail "$(basename "$file") differs between the two builds"
done
echo "source package checked: $(basename "$changes")"
