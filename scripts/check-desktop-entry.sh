#!/usr/bin/env bash
# Checks the desktop entry's claims: it opens a folder it is given (talmoro FOLDER), but claims
# no type. With MimeType=inode/directory it would become the program that opens every folder
# wherever no other is set, the window's own "open the file's folder" included.
# Usage: scripts/check-desktop-entry.sh FILE.desktop
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 FILE.desktop" >&2; exit 2; }
fail() { echo "check-desktop-entry: $*" >&2; exit 1; }

grep -qx 'Exec=talmoro %f' "$1" || fail "$1 does not open the folder it is given"
if grep -q '^MimeType=' "$1"; then
    fail "$1 claims a MIME type: $(grep '^MimeType=' "$1")"
fi
