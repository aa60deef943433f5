#!/usr/bin/env bash
# Checks the built Debian packages as a packager and a user would: lintian, the files each holds,
# their dependencies (the command's package must not pull Qt), the desktop entry and the software
# centre metadata; then installs both into a throwaway root with dpkg, runs the programs from
# there and removes them again. This machine's own system is never changed: dpkg works only
# inside the throwaway root. A plain `cmake --install` into a stand-in ~/.local is checked too.
# Usage: scripts/check-package.sh [PACKAGE.deb...]
#   Without arguments it checks the packages scripts/package.sh left in build/package; given only
#   the window's package (talmoro_*.deb), it takes the command's package from beside it. The
#   packages' folder is the build they came from.
set -euo pipefail
debs=()
for deb in "$@"; do debs+=("$(realpath "$deb")"); done
cd "$(dirname "$0")/.."
[ ${#debs[@]} -gt 0 ] || debs=("$PWD"/build/package/talmoro_*.deb)

fail() { echo "check-package: $*" >&2; exit 1; }
field() { dpkg-deb --field "$1" "$2"; }

window_deb="" cli_deb=""
for deb in "${debs[@]}"; do
    case $(field "$deb" Package) in
        talmoro) window_deb=$deb ;;
        talmoro-scan) cli_deb=$deb ;;
        *) fail "not one of our packages: $deb" ;;
    esac
done
[ -n "$window_deb" ] || fail "no talmoro package among: ${debs[*]}"
version=$(field "$window_deb" Version)
arch=$(field "$window_deb" Architecture)
[ -n "$cli_deb" ] || cli_deb="$(dirname "$window_deb")/talmoro-scan_${version}_${arch}.deb"
[ -f "$cli_deb" ] || fail "no command line package beside the window's: $cli_deb"
build=$(dirname "$window_deb")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "-- lintian"
lintian --fail-on error,warning "$cli_deb" "$window_deb"

echo "-- dependencies"
[ "$(field "$cli_deb" Version)" = "$version" ] || fail "the two packages' versions differ"
field "$window_deb" Depends | grep -qF "talmoro-scan (= $version)" ||
    fail "talmoro does not depend on talmoro-scan (= $version)"
# Loaded when the first disk image is met, not linked: named by hand.
for loaded in libtsk19 libvmdk1 libbfio1; do
    field "$cli_deb" Depends | grep -qw "$loaded" || fail "talmoro-scan does not depend on $loaded"
done
for recommended in qt6-translations-l10n fonts-liberation2; do
    field "$window_deb" Recommends | grep -qw "$recommended" ||
        fail "talmoro does not recommend $recommended"
done
# Every package a list of dependencies can pull in on a fresh system, recursively (each
# alternative, no recommendations).
closure() {
    local roots
    mapfile -t roots < <(tr ',' '\n' <<<"$1" | sed -E 's/\|.*//; s/\(.*//; s/ //g' |
        grep -v '^talmoro' | grep .)
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances "${roots[@]}" | grep -v '^[ <]' | sort -u
}
apt-cache show libc6 >/dev/null 2>&1 || fail "apt knows no packages here: run apt-get update"
closure "$(field "$cli_deb" Depends)" >"$scratch/cli-closure"
closure "$(field "$cli_deb" Depends), $(field "$window_deb" Depends)" >"$scratch/window-closure"
! grep -i 'qt' "$scratch/cli-closure" || fail "talmoro-scan pulls in Qt (above)"
echo "talmoro-scan pulls in $(wc -l <"$scratch/cli-closure") packages" \
    "($(paste -sd ' ' "$scratch/cli-closure")), talmoro $(wc -l <"$scratch/window-closure")"
# Both packages' dependencies are there to be had (a simulation: nothing is installed).
apt-get install --simulate --no-install-recommends "$cli_deb" "$window_deb" >/dev/null

# The files each package (or install prefix) holds, relative to the prefix.
cli_files=(
    bin/talmoro-scan share/man/man1/talmoro-scan.1.gz
    share/bash-completion/completions/talmoro-scan share/zsh/vendor-completions/_talmoro-scan
)
window_files=(
    bin/talmoro share/man/man1/talmoro.1.gz
    share/applications/talmoro.desktop share/icons/hicolor/scalable/apps/talmoro.svg
)
for size in 16 32 48 64 128 256; do
    window_files+=("share/icons/hicolor/${size}x${size}/apps/talmoro.png")
done
expect_files() {
    local prefix=$1 f
    shift
    for f in "$@"; do
        [ -f "$prefix/$f" ] || fail "missing $f in $prefix"
    done
}
check_desktop_files() {
    local prefix=$1
    local metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
    [ -f "${metainfo[0]}" ] || fail "no metainfo in $prefix"
    desktop-file-validate "$prefix/share/applications/talmoro.desktop"
    scripts/check-desktop-entry.sh "$prefix/share/applications/talmoro.desktop"
    appstreamcli validate --no-net "${metainfo[@]}"
}
# The command scans a tree of infected samples: exit 1 and a row for each sample.
check_command() {
    local command=$1 status=0
    "$command" --version >/dev/null
    "$command" -- "$scratch/demo" >"$scratch/rows" || status=$?
    [ "$status" -eq 1 ] || fail "$command exited with $status on the demo tree, not 1"
    grep -q "$(printf '\t')OK$" "$scratch/rows" || fail "$command listed no clean file"
}
# The window starts (its libraries are found and Qt comes up) and turns down a bad command line.
check_window() {
    local window=$1 status=0
    QT_QPA_PLATFORM=offscreen "$window" one two three 2>"$scratch/window-error" || status=$?
    if [ "$status" -ne 2 ] || ! grep -q '^usage: talmoro' "$scratch/window-error"; then
        fail "$window did not start as it should (exit $status): $(cat "$scratch/window-error")"
    fi
}
"$build/tools/talmoro-demo-tree" "$scratch/demo" >/dev/null

echo "-- package contents"
dpkg-deb -x "$cli_deb" "$scratch/cli"
dpkg-deb -x "$window_deb" "$scratch/window"
expect_files "$scratch/cli/usr" "${cli_files[@]}" share/doc/talmoro-scan/copyright \
    share/doc/talmoro-scan/changelog.gz
expect_files "$scratch/window/usr" "${window_files[@]}" share/doc/talmoro/copyright \
    share/doc/talmoro/changelog.gz
check_desktop_files "$scratch/window/usr"
[ -z "$(find "$scratch/cli" -name 'talmoro.*' -o -path '*/bin/talmoro')" ] ||
    fail "talmoro-scan holds files of the window"
[ ! -e "$scratch/window/usr/bin/talmoro-scan" ] || fail "talmoro holds the command"

echo "-- dpkg into a throwaway root, run, remove"
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# The root holds no C library or Qt (the programs use this machine's), hence --force-depends;
# and nothing there runs as root.
in_root() { dpkg --root="$root" --force-not-root --force-script-chrootless --force-depends "$@"; }
in_root --install "$cli_deb" "$window_deb" >/dev/null 2>"$scratch/dpkg-errors" ||
    fail "dpkg --install failed: $(cat "$scratch/dpkg-errors")"
expect_files "$root/usr" "${cli_files[@]}" "${window_files[@]}"
check_command "$root/usr/bin/talmoro-scan"
check_window "$root/usr/bin/talmoro"
# Without the force, dpkg keeps the command while the window needs it.
if dpkg --root="$root" --force-not-root --force-script-chrootless --remove talmoro-scan \
    >/dev/null 2>"$scratch/dpkg-errors" ||
    ! grep -q 'talmoro depends on talmoro-scan' "$scratch/dpkg-errors"; then
    fail "dpkg removed talmoro-scan from under talmoro, or failed otherwise"
fi
in_root --purge talmoro talmoro-scan >/dev/null
[ -z "$(find "$root/usr" -type f 2>/dev/null)" ] || fail "dpkg --purge left files behind"

echo "-- cmake --install to ~/.local"
cmake --install "$build" --prefix "$scratch/home/.local" >/dev/null
expect_files "$scratch/home/.local" "${cli_files[@]}" "${window_files[@]}"
check_desktop_files "$scratch/home/.local"
check_command "$scratch/home/.local/bin/talmoro-scan"
# The copyright and the changelog in Debian's format are the packages' alone.
[ ! -e "$scratch/home/.local/share/doc" ] || fail "a plain install wrote share/doc"
echo "packages checked: $(basename "$cli_deb") $(basename "$window_deb")"
