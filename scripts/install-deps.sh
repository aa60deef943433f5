#!/usr/bin/env bash
# Installs the Debian packages Talmoro needs to build, test and run; quiet when all are there.
# Usage: scripts/install-deps.sh [--source-package]   (adds what scripts/check-source-package.sh
#                                                     needs: debhelper and blhc)
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang-format clang
  qt6-base-dev libgl-dev fonts-liberation2 qt6-translations-l10n
  pkg-config libarchive-dev libtsk-dev libvmdk-dev libbfio-dev
  p7zip-full jlha-utils gcab libarchive-tools
  libgtest-dev libbenchmark-dev
  dosfstools e2fsprogs mtools fdisk qemu-utils
  xvfb xauth x11-utils imagemagick
  dpkg-dev lintian desktop-file-utils appstream
)
if [ "${1:-}" = --source-package ]; then
  packages+=(debhelper blhc)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
