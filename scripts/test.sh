#!/usr/bin/env bash
# Installs what is missing, builds a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer, checks the Windows-only files with the MinGW cross compiler and
# runs every test with CTest. Tests start the services they need themselves (Xvfb, D-Bus, …).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${TAMBELIO_TEST_BUILD_DIR:-$root/build-test}"
jobs=$(nproc)

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMBELIO_SANITIZE=ON \
    -DTAMBELIO_TESTS=ON -DTAMBELIO_BENCH=ON
cmake --build "$build" -j "$jobs"

"$root/scripts/check_win32.sh"

cd "$build"
ctest --output-on-failure -j "$jobs"
