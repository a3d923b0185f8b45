#!/usr/bin/env bash
# Installs what is missing, builds a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer, compiles the Release configuration (tests and benchmarks
# included, so that an optimised build cannot rot unseen), checks the Windows-only files with
# the MinGW cross compiler, runs every test with CTest, then runs each benchmark of the Release
# build once on small data (a smoke run: figures not checked). Tests start the services they
# need themselves (Xvfb, D-Bus, …).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${TAMBELIO_TEST_BUILD_DIR:-$root/build-test}"
release="${TAMBELIO_RELEASE_BUILD_DIR:-$root/build-test-release}"
jobs=$(nproc)

# Compiler cache entries keyed by paths relative to the checkout: a fresh clone elsewhere on
# the same machine reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMBELIO_SANITIZE=ON \
    -DTAMBELIO_TESTS=ON -DTAMBELIO_BENCH=ON
cmake --build "$build" -j "$jobs"

cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTAMBELIO_TESTS=ON -DTAMBELIO_BENCH=ON >/dev/null
cmake --build "$release" -j "$jobs"

"$root/scripts/check_win32.sh"

(cd "$build" && ctest --output-on-failure -j "$jobs")

"$root/scripts/bench_smoke.sh" "$release"
