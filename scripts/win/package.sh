#!/usr/bin/env bash
# Makes the owner's installer, TAMBELIO-Setup-<version>.exe, from the folder staged by
# scripts/win/build.sh (run first when missing), with Debian's makensis.
#
# Usage: scripts/win/package.sh [output folder, default: build-win]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${TAMBELIO_WIN_BUILD:-$root/build-win}
out=${1:-$build}
stage=$build/stage

log() { printf '[win %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

"$root/scripts/deps.sh" nsis
[ -f "$stage/tambelio.exe" ] || "$root/scripts/win/build.sh"

version=$(sed -n 's/^project(TAMBELIO VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
mkdir -p "$out"
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT

# What to install and, in reverse, what to remove: the staged files exactly.
(
    cd "$stage"
    find . -type d | sort | while read -r dir; do
        win=${dir#./}
        win=${win//\//\\}
        printf 'SetOutPath "$INSTDIR%s"\n' "${win:+\\$win}"
        find "$dir" -maxdepth 1 -type f | sort | while read -r file; do
            printf 'File "%s"\n' "$stage/${file#./}"
        done
    done > "$lists/files.nsh"
    printf 'SetOutPath "$INSTDIR"\n' >> "$lists/files.nsh"
    find . -type f | sort | while read -r file; do
        win=${file#./}
        printf 'Delete "$INSTDIR\\%s"\n' "${win//\//\\}"
    done > "$lists/unfiles.nsh"
    find . -mindepth 1 -type d | sort -r | while read -r dir; do
        win=${dir#./}
        printf 'RMDir "$INSTDIR\\%s"\n' "${win//\//\\}"
    done >> "$lists/unfiles.nsh"
)

setup=$out/TAMBELIO-Setup-$version.exe
size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$version" -DSTAGE="$stage" -DFILES="$lists/files.nsh" -DUNFILES="$lists/unfiles.nsh" \
    -DICON="$root/assets/logo/tambelio.ico" -DOUTFILE="$setup" -DSIZE_KB="$size_kb" \
    "$root/scripts/win/installer.nsi"
log "installeur : $setup ($(du -h "$setup" | cut -f1))"
