#!/usr/bin/env bash
# Installs what is missing, builds TAMBELIO in Release and starts it on this display.
# Arguments are passed to the application.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${TAMBELIO_BUILD_DIR:-$root/build-release}"

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTAMBELIO_TESTS=OFF -DTAMBELIO_BENCH=OFF >/dev/null
cmake --build "$build" --target tambelio app

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<MSG
Aucun affichage (DISPLAY et WAYLAND_DISPLAY sont vides).
Pour lancer TAMBELIO sur un affichage virtuel :
    xvfb-run -a -s "-screen 0 1280x1024x24" scripts/run.sh
MSG
    exit 1
fi

exec "$build/tambelio" "$@"
