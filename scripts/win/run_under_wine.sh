#!/usr/bin/env bash
# Runs one cross-built test under Wine on an X server of its own, so that tests running side by
# side each have their own screen and keyboard focus (CTest's emulator for the Windows build).
# Usage: scripts/win/run_under_wine.sh program.exe [arguments…]
set -euo pipefail
display_file=$(mktemp)
Xvfb -displayfd 4 -screen 0 1920x1200x24 -nolisten tcp 4> "$display_file" > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 1 100); do
    [ -s "$display_file" ] && break
    sleep 0.05
done
[ -s "$display_file" ] || { echo "run_under_wine: Xvfb ne démarre pas" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$display_file")
/usr/lib/wine/wine64 "$@"
