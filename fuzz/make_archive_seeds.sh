#!/usr/bin/env bash
# Writes the seeds of archive_fuzz into fuzz/corpus/archive_fuzz: a few tiny archives of the
# forms the scan meets most, holding the matcher's seed programs (one infected, one clean), so
# that the fuzzer starts inside the member path rather than at the format detection. Run once;
# the seeds are committed. Needs bsdtar (libarchive-tools) and gzip.
set -euo pipefail
cd "$(dirname "$0")/.."

out=fuzz/corpus/archive_fuzz
programs=fuzz/corpus/matcher_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fixed times and owners. ZIP and 7-Zip record each file's change time as well, which cannot be
# set: a new run gives other bytes, and the committed seeds stay until they need to change.
mkdir -p "$work/game/DOCS" "$work/inner"
cp "$programs/hello.com" "$work/game/GAME.COM"
cp "$programs/notes.exe" "$work/game/SETUP.EXE"
printf 'Shareware, please register.\r\n' >"$work/game/DOCS/README.TXT"
cp "$programs/hello.com" "$work/inner/INFECTED.COM"
when='1996-05-04 12:00:00'
find "$work" -exec touch -d "$when" {} +

archive() {  # OUTPUT BSDTAR-OPTIONS... -- FILES... (in the folder game/ unless told)
    local output="$1" options=()
    shift
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    bsdtar -c "${options[@]}" --uid 0 --gid 0 --uname dos --gname dos -f "$output" "$@"
}

rm -rf "$out"
mkdir -p "$out"
archive "$out/stored.zip" --format zip --options zip:compression=store -- \
    -C "$work/game" GAME.COM SETUP.EXE DOCS
archive "$out/deflate.zip" --format zip --options zip:compression=deflate -- \
    -C "$work/game" GAME.COM SETUP.EXE
archive "$work/game/INNER.ZIP" --format zip -- -C "$work/inner" INFECTED.COM
touch -d "$when" "$work/game/INNER.ZIP"
archive "$out/nested.zip" --format zip -- -C "$work/game" INNER.ZIP GAME.COM
archive "$out/game.tar.gz" --format ustar -z --options gzip:!timestamp -- \
    -C "$work/game" GAME.COM DOCS
archive "$out/game.7z" --format 7zip -- -C "$work/game" GAME.COM SETUP.EXE
gzip -9 -n -c "$work/game/GAME.COM" >"$out/GAME.COM.gz"
du -cb "$out"/* | tail -n 1
