#!/usr/bin/env bash
# The Linux desk package as a desk gets it: builds the Release program, makes the Debian package
# with CPack, checks its fields (Depends computed from the binaries) and its files, validates the
# menu entry and the AppStream metadata, unpacks it under a temporary root and starts the
# unpacked program on a private X server: it must find its module in the library folder, paint
# the first-run wizard, end cleanly and have created its database.
#
# Usage: scripts/deb_test.sh [--out DIR]   (--out: the package is also copied into DIR)
# Build folder: $TAMBELIO_DEB_BUILD (default build-deb); parallel jobs: $JOBS (default nproc).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TAMBELIO_DEB_BUILD:-$root/build-deb}
out=

log() { printf '[deb %s] %s\n' "$(date +%H:%M:%S)" "$*"; }
fail() { log "ÉCHEC : $*" >&2; exit 1; }

while [ $# -gt 0 ]; do
    case "$1" in
        --out) [ $# -ge 2 ] || fail "--out demande un dossier"; out=$2; shift 2 ;;
        *) fail "option inconnue : $1" ;;
    esac
done

# Compiler cache entries keyed by paths relative to the checkout: a fresh clone elsewhere on
# the same machine reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

"$root/scripts/deps.sh" dpkg-dev appstream desktop-file-utils file

version=$(sed -n 's/^project(TAMBELIO VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
app_id=io.github.tambelio.Tambelio
deb=$build/tambelio_${version}_${arch}.deb

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

log "construction Release : $build"
# A Release folder that exists keeps its options (scripts/test.sh passes its own, tests included);
# a new one builds the program only.
options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr)
[ -f "$build/CMakeCache.txt" ] || options+=(-DTAMBELIO_TESTS=OFF -DTAMBELIO_BENCH=OFF)
cmake -S "$root" -B "$build" -G Ninja "${options[@]}" > "$work/configure.log" ||
    { cat "$work/configure.log" >&2; fail "configuration CMake"; }
cmake --build "$build" -j "${JOBS:-$(nproc)}"

log "paquet Debian (cpack)"
rm -f "$deb"
(cd "$build" && cpack -G DEB) > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
[ -f "$deb" ] || { cat "$work/cpack.log" >&2; fail "paquet absent : $deb"; }

log "champs du paquet"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tambelio ] || fail "Package : $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version : $(field Version), attendu $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture : $(field Architecture)"
[ "$(field Section)" = misc ] || fail "Section : $(field Section)"
[ -n "$(field Maintainer)" ] || fail "Maintainer vide"
[ -n "$(field Description)" ] || fail "Description vide"
depends=$(field Depends)
[ -n "$depends" ] || fail "Depends vide : dpkg-shlibdeps n'a rien calculé"
# The package names, without versions; then what the program and its module link to directly.
names=$(sed -e 's/([^)]*)//g' -e 's/[,|]/\n/g' <<< "$depends" | tr -d ' ')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6dbus6 \
    libsqlite3-0 libcups2; do
    grep -qxF "$lib" <<< "$names" || fail "Depends sans $lib : $depends"
done

log "fichiers du paquet"
expected="./usr/bin/tambelio
./usr/lib/$multiarch/tambelio/app.so
./usr/share/applications/tambelio.desktop
./usr/share/icons/hicolor/512x512/apps/tambelio.png
./usr/share/metainfo/$app_id.metainfo.xml"
dpkg-deb -c "$deb" > "$work/contents.txt"
# Regular files only: nothing missing, nothing else.
files=$(awk '$1 ~ /^-/ { print $6 }' "$work/contents.txt" | sort)
[ "$files" = "$expected" ] ||
    fail "fichiers du paquet : $(diff <(echo "$expected") <(echo "$files") | grep '^[<>]' | tr '\n' ' ')"
grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/tambelio$' "$work/contents.txt" ||
    fail "usr/bin/tambelio : $(grep 'usr/bin/tambelio' "$work/contents.txt")"

pkgroot=$work/root
dpkg -x "$deb" "$pkgroot"

log "entrée de menu et métadonnées AppStream"
desktop-file-validate "$pkgroot/usr/share/applications/tambelio.desktop" ||
    fail "tambelio.desktop invalide"
appstreamcli validate --no-net --strict "$pkgroot/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "$app_id.metainfo.xml invalide"
grep -q "<release version=\"$version\"" "$pkgroot/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "métadonnées sans la version $version"
file "$pkgroot/usr/share/icons/hicolor/512x512/apps/tambelio.png" |
    grep -q "PNG image data, 512 x 512" || fail "icône 512x512 : pas un PNG de cette taille"

log "démarrage du programme décompressé"
# Its own data and configuration folders; the module only in the library folder.
[ ! -e "$pkgroot/usr/bin/data" ] || fail "usr/bin/data ne doit pas exister"
mkdir -p "$work/home" "$work/data" "$work/config" "$work/cache"
status=0
# The time limit only keeps a hung program from hanging the script.
env -u QT_QPA_PLATFORM -u LD_LIBRARY_PATH -u TAMBELIO_QUIT_AFTER_PAINT \
    HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=xcb TAMBELIO_QUIT_AFTER_PAINT=setup \
    timeout 300 xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" \
    "$pkgroot/usr/bin/tambelio" > "$work/run.out" 2> "$work/run.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/run.err" >&2; fail "le programme a fini avec le code $status"; }
# It writes the widget's name once the first-run wizard is painted.
[ "$(cat "$work/run.out")" = setup ] ||
    { cat "$work/run.err" >&2; fail "assistant de premier démarrage non affiché : $(cat "$work/run.out")"; }
db=$work/data/TAMBELIO/tambelio.db
[ -f "$db" ] || fail "base de données absente : $db"
tables=$(sqlite3 "file:$db?mode=ro" '.tables')
grep -qw parking_sessions <<< "$tables" || fail "base sans table parking_sessions : $tables"

if [ -n "$out" ]; then
    mkdir -p "$out"
    cp "$deb" "$out/"
    deb=$(cd "$out" && pwd)/$(basename "$deb")
fi
log "Depends : $depends"
log "paquet : $deb ($(du -h "$deb" | cut -f1))"
log "RÉUSSI"
