#!/usr/bin/env bash
# Builds the Debian packages in build/package: the Release build with Debian's hardening flags,
# then cpack. Prints the packages' paths, the command's talmoro-scan then the window's talmoro
# (the last line), which scripts/check-package.sh takes.
# Usage: scripts/package.sh [CMAKE_ARGS...]   (CI adds -DTALMORO_BUILD_TESTS=ON and tests this
#                                            very build)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
cmake --preset package \
    -DTALMORO_BUILD_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF \
    -DCMAKE_C_FLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
    "$@" >/dev/null
# The build's own output goes to stderr: stdout is the packages' paths.
cmake --build --preset package >&2
rm -f build/package/talmoro*.deb
(cd build/package && cpack -G DEB >/dev/null)
ls build/package/talmoro-scan_*.deb build/package/talmoro_*.deb
