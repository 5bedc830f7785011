#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Korvalin and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
# Root (sudo) is needed for the packages only: the build and the program run as
# the user who called sudo when the checkout is theirs, so it stays theirs (a
# build folder an earlier run as root left behind is given back to them).
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ] &&
   [ "$(stat -c %U .)" = "$SUDO_USER" ]; then
  [ ! -e build ] || chown -Rh "$SUDO_USER": build
  exec runuser -u "$SUDO_USER" -- ./run.sh "$@"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALIN_TESTS=OFF -DKORVALIN_BENCH=OFF
cmake --build build --target korvalin korvalin-cli
exec build/gui/korvalin "$@"
