#!/usr/bin/env bash
# Builds TAMBELIO for Windows x64 with the SDK of scripts/win/sdk.sh (built first when missing) and
# stages a folder that runs as it is on Windows: tambelio.exe, data/app.so, and every DLL and Qt
# plug-in they need, found from the binaries' own imports.
#
# Usage:
#   scripts/win/build.sh              Release build in build-win/, staged in build-win/stage/
#   scripts/win/build.sh --tests      the same, with the portable tests (build-win/tests/...)
# Environment: TAMBELIO_WIN_BUILD (the build folder), JOBS (parallel jobs, default: all cores).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${TAMBELIO_WIN_BUILD:-$root/build-win}
tests=OFF
case "${1:-}" in
    "") ;;
    --tests) tests=ON ;;
    -h|--help) sed -n '2,9p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "build.sh: option inconnue : $1" >&2; exit 2 ;;
esac

log() { printf '[win %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

sdk=$("$root/scripts/win/sdk.sh" --print-path) || {
    log "SDK Windows absent : construction (une fois par machine)"
    "$root/scripts/win/sdk.sh"
    sdk=$("$root/scripts/win/sdk.sh" --print-path)
}

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p "$build"
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$sdk/toolchain.cmake" -DTAMBELIO_TESTS=$tests -DTAMBELIO_BENCH=OFF \
    > "$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
log "compilation ($build)"
cmake --build "$build" -j "${JOBS:-$(nproc)}"

# --- staging: the program, its module, the Qt plug-ins, then every DLL they import ----------------
stage=$build/stage
rm -rf "$stage"
mkdir -p "$stage/data"
cp "$build/tambelio.exe" "$stage/"
cp "$build/data/app.so" "$stage/data/"
# Qt looks for its plug-ins in the program's folder. Only what the program uses: the Windows
# platform, the native style, TLS through Schannel, and the image formats (icons).
for dir in platforms styles tls imageformats; do
    mkdir -p "$stage/$dir"
done
cp "$sdk/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$sdk/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$sdk/plugins/tls/qschannelbackend.dll" "$stage/tls/"
cp "$sdk/plugins/imageformats/"q{ico,gif,jpeg}.dll "$stage/imageformats/" 2>/dev/null || true

mingw_dirs=(
    "$sdk/bin"
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
    /usr/x86_64-w64-mingw32/lib
)
find_dll() {
    local dir
    for dir in "${mingw_dirs[@]}"; do
        if [ -f "$dir/$1" ]; then
            echo "$dir/$1"
            return 0
        fi
    done
    return 1
}
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

# Breadth-first over the imports; a DLL not found in the SDK or MinGW's folders is Windows' own.
queue=("$stage/tambelio.exe" "$stage/data/app.so" "$stage"/{platforms,styles,tls,imageformats}/*.dll)
declare -A seen=()
while [ ${#queue[@]} -gt 0 ]; do
    binary=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r name; do
        key=${name,,}
        [ -n "${seen[$key]:-}" ] && continue
        seen[$key]=1
        if found=$(find_dll "$name"); then
            cp "$found" "$stage/"
            queue+=("$stage/$name")
        fi
    done < <(imports "$binary")
done
# Copies only: the build keeps its symbols for debugging, the shipped files do not.
find "$stage" -type f \( -name '*.dll' -o -name '*.exe' -o -name '*.so' \) \
    -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
log "prêt : $stage ($(du -sh "$stage" | cut -f1), $(find "$stage" -name '*.dll' | wc -l) DLL)"
