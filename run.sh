#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Korvalin and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALIN_TESTS=OFF -DKORVALIN_BENCH=OFF
cmake --build build --target korvalin korvalin-cli
exec build/gui/korvalin "$@"
