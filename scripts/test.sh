#!/usr/bin/env bash
# Installs what is missing, builds a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer, compiles the Release configuration (tests and benchmarks
# included, so that an optimised build cannot rot unseen), checks the Windows-only files with
# the MinGW cross compiler, runs every test with CTest, then runs each benchmark of the Release
# build once on small data (a smoke run: figures not checked), makes the Debian package of the
# Release build and starts it unpacked, and, where the Windows SDK was built
# (scripts/win/sdk.sh), builds the Windows installer and tries it under Wine. Tests start the
# services they need themselves (Xvfb, D-Bus, CUPS, …).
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

cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTAMBELIO_TESTS=ON -DTAMBELIO_BENCH=ON >/dev/null
cmake --build "$release" -j "$jobs"

"$root/scripts/check_win32.sh"

(cd "$build" && ctest --output-on-failure -j "$jobs")

"$root/scripts/bench_smoke.sh" "$release"

# The Debian package of the same Release build, unpacked and started.
TAMBELIO_DEB_BUILD="$release" "$root/scripts/deb_test.sh"

# The Windows program, its installer and their Wine test, on machines where the SDK was built.
if sdk=$("$root/scripts/win/sdk.sh" --print-path); then
    "$root/scripts/win/test.sh"
else
    echo "Paquet Windows non construit : pas de SDK Windows ($sdk) ; le construire une fois avec scripts/win/sdk.sh (environ 15 min), puis scripts/win/package.sh."
fi
