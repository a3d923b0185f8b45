#!/usr/bin/env bash
# Compiles every Windows-only file (*_win32.cpp, no Qt inside) with the MinGW cross compiler,
# so that the Windows code keeps building on this Linux machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cxx=x86_64-w64-mingw32-g++
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

mapfile -t files < <(cd "$root" && find host src -name '*_win32.cpp' | sort)
if [ ${#files[@]} -eq 0 ]; then
    echo "check_win32: aucun fichier *_win32.cpp" >&2
    exit 1
fi
for f in "${files[@]}"; do
    "$cxx" -std=c++20 -Wall -Wextra -Werror -I"$root/host" -I"$root/src" \
        -c "$root/$f" -o "$out/$(basename "$f").o"
    echo "check_win32: $f OK"
done
