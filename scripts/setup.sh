#!/usr/bin/env bash
# Installs the Debian packages Korvalin needs, when any is missing.
# As root it runs apt-get itself; otherwise it prints the line to run.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev libqcustomplot-dev libxlsxwriter-dev libcomedi-dev
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev libfftw3-dev
  xvfb xauth python3-numpy python3-scipy python3-openpyxl zlib1g-dev python3-mne locales ffmpeg desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Korvalin needs these Debian packages. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
