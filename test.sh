#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Korvalin and runs every test:
# the core tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (any report fails the run), the fuzz targets compiled with clang and their
# corpora replayed, the window tests offscreen.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
# Root (sudo) is needed for the packages only: the builds and tests run as the
# user who called sudo when the checkout is theirs (CI runs this as root
# without sudo, and stays root).
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ] &&
   [ "$(stat -c %U .)" = "$SUDO_USER" ]; then
  for d in build build-asan; do [ ! -e "$d" ] || chown -Rh "$SUDO_USER": "$d"; done
  exec runuser -u "$SUDO_USER" -- ./test.sh "$@"
fi
jobs=$(nproc)

# Core, command-line tool and fuzz replay, sanitized; no windows.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVALIN_SANITIZE=ON \
      -DKORVALIN_GUI=OFF -DKORVALIN_BENCH=OFF
cmake --build build-asan -j "$jobs"

# The libFuzzer targets as the README's fuzz build makes them (clang), compiled
# only, so that a change clang cannot build is seen here; the corpora are
# replayed by the sanitized tests below.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKORVALIN_FUZZ=ON \
      -DKORVALIN_SANITIZE=ON -DKORVALIN_GUI=OFF -DKORVALIN_TESTS=OFF -DKORVALIN_BENCH=OFF
cmake --build build-fuzz -j "$jobs" --target korvalin_fuzz_headers korvalin_fuzz_score korvalin_fuzz_spectral \
      korvalin_fuzz_pages korvalin_fuzz_lists

# The program, its window tests and the benchmarks, without sanitizers.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

# Window tests one at a time: one of them measures the tick and drawing time.
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -R '^gui_'
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
