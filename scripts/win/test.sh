#!/usr/bin/env bash
# The Windows program as an owner gets it, tried under Wine on a private X server: the installer
# installs silently into Program Files with its shortcuts and uninstall entry; the installed
# program starts, shows its window and creates its records in %APPDATA%\TAMBELIO; it is used as a
# person uses it (test_wine_desk: wizard, sign-in, spooler and COM port printing, the
# synchronisation's token through DPAPI); the uninstaller removes the program and leaves the
# records and the exports. Then the portable tests, cross-built, run under Wine.
#
# Usage: scripts/win/test.sh   (builds the program, its tests and the installer first)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${TAMBELIO_WIN_BUILD:-$root/build-win}

log() { printf '[wine %s] %s\n' "$(date +%H:%M:%S)" "$*"; }
fail() { log "ÉCHEC : $*" >&2; exit 1; }

"$root/scripts/deps.sh" wine64 x11-utils nsis bc

version=$(sed -n 's/^project(TAMBELIO VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
setup=$build/TAMBELIO-Setup-$version.exe
"$root/scripts/win/build.sh" --tests
"$root/scripts/win/package.sh" "$build"
sdk=$("$root/scripts/win/sdk.sh" --print-path)

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    /usr/lib/wine/wineserver -k 2> /dev/null || true
    kill "$xvfb" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display

log "préfixe Wine"
"$wine" wineboot -i > "$work/wineboot.log" 2>&1
/usr/lib/wine/wineserver -w
drive=$WINEPREFIX/drive_c
user=$(whoami)
programs="$drive/Program Files/TAMBELIO"
records="$drive/users/$user/AppData/Roaming/TAMBELIO"
exports="$drive/users/$user/Documents/TAMBELIO"

log "installation silencieuse : $(basename "$setup")"
started=$(date +%s.%N)
"$wine" "$setup" /S
/usr/lib/wine/wineserver -w
log "installé en $(echo "$(date +%s.%N) - $started" | bc) s"
for f in tambelio.exe data/app.so platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    Qt6Core.dll Desinstaller.exe; do
    [ -f "$programs/$f" ] || fail "$f absent de Program Files"
done
[ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/TAMBELIO.lnk" ] ||
    fail "raccourci du menu Démarrer absent"
[ -f "$drive/users/Public/Desktop/TAMBELIO.lnk" ] || fail "raccourci du bureau absent"
"$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TAMBELIO' \
    /v UninstallString 2> /dev/null | grep -q 'Desinstaller.exe' || fail "entrée de désinstallation absente"

log "premier démarrage du programme installé"
"$wine" "C:\\Program Files\\TAMBELIO\\tambelio.exe" > "$work/run.log" 2>&1 &
disown  # stopped below with the wineserver, without a word from the shell
for _ in $(seq 1 60); do
    if [ -f "$records/tambelio.db" ] && xwininfo -root -tree 2> /dev/null | grep -q '"TAMBELIO"'; then
        break
    fi
    sleep 1
done
xwininfo -root -tree | grep -q '"TAMBELIO"' || { cat "$work/run.log" >&2; fail "aucune fenêtre TAMBELIO"; }
[ -f "$records/tambelio.db" ] || fail "base de données absente de %APPDATA%\\TAMBELIO"
/usr/lib/wine/wineserver -k
/usr/lib/wine/wineserver -w

# The wizard, the sign-in, a printed entry: driven with the mouse and keyboard on an X server of
# its own, by a test built for Linux (the same driver as the Linux desk tests).
log "assistant, connexion et entrée imprimée (test_wine_desk)"
# Built in the test build when scripts/test.sh made one, else in a small Release folder of its own.
desk_build=$root/build-test
if [ ! -f "$desk_build/build.ninja" ]; then
    desk_build=$root/build-wine-desk
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
    cmake -S "$root" -B "$desk_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBELIO_TESTS=ON \
        -DTAMBELIO_BENCH=OFF > "$work/desk-configure.log" 2>&1 ||
        { cat "$work/desk-configure.log" >&2; fail "configuration de test_wine_desk"; }
fi
desk_test=${TAMBELIO_WINE_DESK_TEST:-$desk_build/tests/host/test_wine_desk}
if [ -z "${TAMBELIO_WINE_DESK_TEST:-}" ]; then
    cmake --build "$desk_build" --target test_wine_desk > "$work/desk-build.log" 2>&1 ||
        { cat "$work/desk-build.log" >&2; fail "test_wine_desk ne compile pas"; }
fi
TAMBELIO_WINE_PREFIX=$WINEPREFIX QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0 "$desk_test" ||
    fail "test_wine_desk"
/usr/lib/wine/wineserver -k 2> /dev/null || true
/usr/lib/wine/wineserver -w

log "désinstallation silencieuse"
mkdir -p "$exports"
echo "export" > "$exports/historique.pdf"
"$wine" "C:\\Program Files\\TAMBELIO\\Desinstaller.exe" /S
/usr/lib/wine/wineserver -w
for _ in $(seq 1 30); do
    [ -f "$programs/tambelio.exe" ] || break
    sleep 1
done
[ ! -e "$programs/tambelio.exe" ] || fail "le programme est resté après la désinstallation"
[ ! -e "$programs" ] || fail "dossier du programme resté : $(ls -A "$programs")"
[ ! -e "$drive/users/Public/Desktop/TAMBELIO.lnk" ] || fail "raccourci du bureau resté"
[ -f "$records/tambelio.db" ] || fail "la désinstallation a supprimé les données"
[ -f "$exports/historique.pdf" ] || fail "la désinstallation a supprimé les exports"
log "installation, démarrage, désinstallation : réussis (données et exports gardés)"

# The portable tests, in real windows of Qt's Windows platform, with the SDK's DLLs and plug-ins.
# Wine keeps the Unix QT_* variables from Windows programs: they go into the prefix's user
# environment instead, once the installed program is gone. Each test program gets a Wine desktop
# of its own (the foreground window is the desktop's), so that tests side by side each keep their
# keyboard focus.
log "tests portables sous Wine"
started=$(date +%s)
{
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Environment]\n'
    printf '"QT_PLUGIN_PATH"="Z:%s/plugins"\n"QT_FORCE_STDERR_LOGGING"="1"\n' "$sdk"
    programs_list=$(find "$build/tests" -name 'test_*.exe' -printf '%f\n' | sort)
    printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n'
    for program in $programs_list; do printf '"%s"="1920x1200"\n' "${program%.exe}"; done
    for program in $programs_list; do
        printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\%s\\Explorer]\n' "$program"
        printf '"Desktop"="%s"\n' "${program%.exe}"
    done
} > "$work/tests.reg"
"$wine" regedit /S "Z:$work/tests.reg"
/usr/lib/wine/wineserver -w
WINEPATH="Z:$sdk/bin;Z:/usr/x86_64-w64-mingw32/lib" \
    ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}" ||
    fail "tests portables sous Wine"
log "tests portables réussis en $(($(date +%s) - started)) s"
