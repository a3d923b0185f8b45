#!/usr/bin/env bash
# Builds, once per machine, the Windows x64 cross-compilation SDK: Qt 6.4.2 (qtbase) and every
# library TAMBELIO links, cross-compiled with MinGW-w64 (posix threads) from Debian source packages.
#
# Usage:
#   scripts/win/sdk.sh                    builds the SDK if missing (about an hour on 2 cores)
#   scripts/win/sdk.sh > sdk.log 2>&1 &   the same unattended (no prompt, no tty)
#   scripts/win/sdk.sh --print-path       prints the SDK folder; exit 0 if complete, 1 if not
#
# The SDK is ${TAMBELIO_WIN_SDK_ROOT:-~/.cache/tambelio}/win-sdk-<12 hex>, named by the sha256 of
# this script and of the pinned versions: any change gives a new SDK, never a mixed one. It is built
# in <sdk>.partial and renamed only once everything succeeded. An interrupted run resumes where it
# stopped (one stamp per component, build folders kept). ccache makes a rebuild after an edit cheap.
#
# Using it (e.g. from scripts/win/build.sh):
#   sdk=$(scripts/win/sdk.sh --print-path)
#   cmake -G Ninja -S . -B build-win -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE="$sdk/toolchain.cmake"
# toolchain.cmake sets: CMAKE_SYSTEM_NAME Windows, the x86_64-w64-mingw32-*-posix compilers and
# windres, CMAKE_FIND_ROOT_PATH = SDK + /usr/x86_64-w64-mingw32 (libraries, headers and packages
# searched only there, programs on the host), CMAKE_PREFIX_PATH = SDK, QT_HOST_PATH=/usr and
# QT_HOST_PATH_CMAKE_DIR (host moc/rcc/uic 6.4.2), ENV{PKG_CONFIG_LIBDIR} (the SDK's .pc files and
# MinGW's zlib only) and TAMBELIO_WIN_SDK (the SDK folder).
# What to ship beside the .exe: $sdk/bin/*.dll (Qt, libraries, MinGW runtime) and $sdk/plugins/
# {platforms,styles,tls,imageformats} (Qt looks for them in the .exe's folder).
# shellcheck disable=SC2317  # the build functions run through step()
set -euo pipefail

# Debian source packages, pinned (part of the SDK's name). QCoro: bookworm's 0.8.0 tarball is not on
# the archive mirror, trixie's 0.12.0 is (only its source is taken from trixie).
pins=(
    qt6-base=6.4.2+dfsg-10
    sqlite3=3.40.1-2+deb12u2
    sqlitecpp=3.2.1-1
    libharu=2.3.0+dfsg-1
    libzip=1.7.3-1
    qrencode=4.1.1-1
    benchmark=1.7.1-1
    nlohmann-json3=3.11.2-2
    qcoro=0.12.0-1+deb13u1
)

self=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")
root=${TAMBELIO_WIN_SDK_ROOT:-$HOME/.cache/tambelio}
hash=$({ cat "$self"; printf '%s\n' "${pins[@]}"; } | sha256sum | cut -c1-12)
sdk=$root/win-sdk-$hash
partial=$sdk.partial
work=$partial/.work

case "${1:-}" in
    "") ;;
    --print-path)
        echo "$sdk"
        if [ -d "$sdk" ]; then exit 0; else exit 1; fi ;;
    -h|--help) sed -n '2,25p' "$self"; exit 0 ;;
    *) echo "sdk.sh: option inconnue : $1" >&2; exit 2 ;;
esac

log() { printf '[sdk %s] %s\n' "$(date +%H:%M:%S)" "$*"; }
die() { log "ERREUR : $*" >&2; exit 1; }

if [ -d "$sdk" ]; then
    log "SDK déjà complet : $sdk"
    exit 0
fi
start=$SECONDS

mkdir -p "$root"
exec 9>"$sdk.lock"
flock -n 9 || die "une autre construction de $sdk est en cours"

# --- 1. Debian packages (idempotent, like scripts/deps.sh) -------------------------------------
packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
    build-essential dpkg-dev debian-archive-keyring cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools perl python3 tcl patch xz-utils bzip2 util-linux
)
missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    log "installation de ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
hostqt=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
case "$hostqt" in 6.4.2*) ;; *) die "host Qt tools must be 6.4.2 (found $hostqt)" ;; esac

srcdir=$work/src
blddir=$work/build
stamps=$work/stamps
logs=$work/logs
mkdir -p "$srcdir" "$blddir" "$stamps" "$logs"

# ccache keyed on paths relative to $root, so a new SDK hash reuses the objects of an older one.
export CCACHE_DIR=$root/ccache CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=6G
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export LC_ALL=C.UTF-8
cc=/usr/bin/x86_64-w64-mingw32-gcc-posix

# Runs one component once: its output goes to $logs/<name>.log, a stamp marks it done.
step() {
    local name=$1 t0=$SECONDS rc
    shift
    if [ -f "$stamps/$name" ]; then
        log "$name : déjà fait"
        return 0
    fi
    log "$name : début (journal : $logs/$name.log)"
    set +e
    (set -e; "$@") >>"$logs/$name.log" 2>&1
    rc=$?
    set -e
    if [ $rc -ne 0 ]; then
        tail -n 60 "$logs/$name.log" >&2
        die "$name a échoué (code $rc) ; journal : $logs/$name.log ; relancer reprend ici"
    fi
    touch "$stamps/$name"
    log "$name : fait en $((SECONDS - t0)) s"
}

# --- 2. Sources -----------------------------------------------------------------------------
# Hash chain: apt-get update checks the InRelease signature against debian-archive-keyring
# (signed-by, and --error-on=any makes any failure fatal); the Sources index it vouches for lists
# each file's SHA-256, which apt checks on download and we check again below before extracting.
# dpkg-source -x (without --no-check) then checks the files against the .dsc.
aptdir=$root/apt
downloads=$root/downloads
apt_opts=(-o "Dir::Etc::SourceList=$aptdir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache" -o Dir::Etc::Preferences=/dev/null
    -o Dir::Etc::PreferencesParts=/dev/null)
# apt drops to the _apt user when root, who cannot write into $HOME.
[ "$(id -u)" -ne 0 ] || apt_opts+=(-o APT::Sandbox::User=root)

fetch_sources() {
    mkdir -p "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$downloads"
    local key=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$aptdir/sources.list" <<EOF
deb-src [signed-by=$key] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$key] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$key] http://deb.debian.org/debian-security bookworm-security main
deb-src [signed-by=$key] http://deb.debian.org/debian trixie main
EOF
    apt-get "${apt_opts[@]}" --error-on=any update
    local pin
    for pin in "${pins[@]}"; do
        fetch_one "${pin%%=*}" "${pin#*=}"
    done
}

fetch_one() {
    local pkg=$1 ver=$2 dest=$srcdir/$1 record line sum name orig="" debian="" dsc="" complete=1 p
    record=$(apt-cache "${apt_opts[@]}" showsrc "$pkg" |
        awk -v v="$ver" 'BEGIN { RS = "" } !done && index($0, "\nVersion: " v "\n") { print; done = 1 }')
    [ -n "$record" ] || { echo "$pkg=$ver absent des index Sources"; return 1; }
    # Some files of a package may be missing on the mirror: use what is there, checked.
    (cd "$downloads" && apt-get "${apt_opts[@]}" source --download-only "$pkg=$ver") ||
        echo "$pkg=$ver : des fichiers manquent sur le miroir, on continue avec ceux qui sont là"
    while read -r sum _ name; do
        [ -n "$name" ] || continue
        if [ ! -f "$downloads/$name" ]; then
            echo "absent : $name"
            complete=0
            continue
        fi
        echo "$sum  $downloads/$name" | sha256sum -c --quiet || { rm -f "$downloads/$name"; return 1; }
        case "$name" in
            *.dsc) dsc=$name ;;
            *.debian.tar.*) debian=$name ;;
            *.orig-*.tar.*) ;;
            *.orig.tar.*) orig=$name ;;
        esac
    done < <(printf '%s\n' "$record" | awk '/^Checksums-Sha256:/ { f = 1; next } /^[^ ]/ { f = 0 } f')
    [ -n "$orig" ] || { echo "$pkg=$ver : tarball orig indisponible"; return 1; }
    rm -rf "$dest"
    if [ "$complete" -eq 1 ] && [ -n "$dsc" ]; then
        dpkg-source -x --no-copy "$downloads/$dsc" "$dest"
    else
        # No .dsc or no Debian tarball: upstream tarball (+ Debian's patches when available).
        mkdir -p "$dest"
        tar -xf "$downloads/$orig" -C "$dest" --strip-components=1
        if [ -n "$debian" ]; then
            tar -xf "$downloads/$debian" -C "$dest"
            if [ -f "$dest/debian/patches/series" ]; then
                while read -r line; do
                    line=${line%%#*}
                    [ -n "${line// /}" ] || continue
                    read -r -a p <<<"$line"
                    patch -d "$dest" -p1 --forward --batch "${p[@]:1}" <"$dest/debian/patches/${p[0]}"
                done <"$dest/debian/patches/series"
            fi
        fi
    fi
    echo "$pkg=$ver extrait dans $dest"
}

# --- 3. Toolchain file and MinGW runtime ----------------------------------------------------
write_toolchain() {
    mkdir -p "$partial/bin"
    cat >"$partial/toolchain.cmake" <<'EOF'
# Generated by scripts/win/sdk.sh: cross-compiles for Windows x64 (MinGW-w64, posix threads)
# against this SDK. Usage: cmake -DCMAKE_TOOLCHAIN_FILE=<sdk>/toolchain.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
get_filename_component(TAMBELIO_WIN_SDK "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
set(CMAKE_C_COMPILER /usr/bin/x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/x86_64-w64-mingw32-windres)
# Libraries, headers and packages from the SDK and MinGW's sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH "${TAMBELIO_WIN_SDK}" /usr/x86_64-w64-mingw32)
set(CMAKE_PREFIX_PATH "${TAMBELIO_WIN_SDK}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Qt's host tools (moc, rcc, uic) are Debian's 6.4.2.
set(QT_HOST_PATH /usr CACHE PATH "Host Qt for the tools")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Host Qt's CMake packages")
# pkg-config must not see the host's .pc files.
set(ENV{PKG_CONFIG_LIBDIR}
    "${TAMBELIO_WIN_SDK}/lib/pkgconfig:${TAMBELIO_WIN_SDK}/share/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
EOF
    # The C/C++ runtime the DLLs and the app need beside them.
    local gccdir
    gccdir=$(dirname "$("$cc" -print-libgcc-file-name)")
    cp -f "$gccdir/libstdc++-6.dll" "$gccdir/libgcc_s_seh-1.dll" \
        /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$partial/bin/"
}

# Configures (once), builds and installs one CMake project with the SDK's toolchain.
cmake_project() {
    local name=$1 src=$2 b=$blddir/$1
    shift 2
    if [ ! -f "$b/build.ninja" ]; then
        nice -n 15 cmake -G Ninja -S "$src" -B "$b" \
            -DCMAKE_TOOLCHAIN_FILE="$partial/toolchain.cmake" \
            -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="${install_prefix:-$partial}" \
            -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
            "$@"
    fi
    nice -n 15 cmake --build "$b" -j2
    cmake --install "$b" --strip
}

# Static zlib from libz-mingw-w64-dev: one DLL less to ship.
zlib_args=(-DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include)

# --- 4. Components --------------------------------------------------------------------------
build_sqlite3() {
    local s=$srcdir/sqlite3 b=$blddir/sqlite3 version
    mkdir -p "$b/host" "$partial/include" "$partial/lib/pkgconfig"
    # The amalgamation is generated on the host (lemon, tclsh) from the patched tree.
    if [ ! -f "$b/host/sqlite3.c" ]; then
        (cd "$b/host" && "$s/configure" --disable-tcl --disable-readline && make sqlite3.c)
    fi
    version=$(cat "$s/VERSION")
    # Debian's options (debian/rules), minus those that need the parser regenerated.
    local defs=(-DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3
        -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1
        -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB
        -DSQLITE_ENABLE_LOAD_EXTENSION -DSQLITE_ENABLE_JSON1 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS
        -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS3_TOKENIZER=1 -DSQLITE_USE_URI=1
        -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION
        -DSQLITE_ENABLE_STMTVTAB -DSQLITE_MAX_VARIABLE_NUMBER=250000)
    nice -n 15 ccache "$cc" -O2 -fno-strict-aliasing "${defs[@]}" -c "$b/host/sqlite3.c" -o "$b/sqlite3.o"
    "$cc" -shared -s -o "$b/libsqlite3-0.dll" "$b/sqlite3.o" -Wl,--out-implib,"$b/libsqlite3.dll.a"
    cp -f "$b/libsqlite3-0.dll" "$partial/bin/"
    cp -f "$b/libsqlite3.dll.a" "$partial/lib/"
    cp -f "$b/host/sqlite3.h" "$s/src/sqlite3ext.h" "$partial/include/"
    cat >"$partial/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$partial
exec_prefix=\${prefix}
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
}

build_sqlitecpp() {
    # Static (upstream's default, no export macros); against the SDK's SQLite, not its bundled one.
    cmake_project sqlitecpp "$srcdir/sqlitecpp" -DBUILD_SHARED_LIBS=OFF \
        -DSQLITECPP_INTERNAL_SQLITE=OFF -DSQLITECPP_RUN_CPPLINT=OFF -DSQLITECPP_RUN_CPPCHECK=OFF \
        -DSQLITECPP_BUILD_TESTS=OFF -DSQLITECPP_BUILD_EXAMPLES=OFF \
        -DSQLITECPP_USE_STACK_PROTECTION=OFF  # -fstack-protector would need libssp on MinGW
}

build_libharu() {
    # No PNG (the app does not load PNG files into PDFs). Its install also drops README and
    # bindings at the prefix's root: install into the build folder, copy what a consumer needs.
    # Debian's patches add an autotools include/hpdf_config.h (PNG on) that shadows the one CMake
    # generates: the sources' own hpdf_conf.h includes it by a quoted path.
    local stage=$blddir/libharu/stage
    rm -f "$srcdir/libharu/include/hpdf_config.h"
    install_prefix=$stage cmake_project libharu "$srcdir/libharu" \
        -DLIBHPDF_SHARED=ON -DLIBHPDF_STATIC=OFF -DLIBHPDF_EXAMPLES=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON "${zlib_args[@]}"
    mkdir -p "$partial/include" "$partial/lib" "$partial/bin"
    cp -f "$stage"/include/*.h "$partial/include/"
    cp -f "$stage/lib/libhpdf.dll.a" "$partial/lib/"
    cp -f "$stage/bin/libhpdf.dll" "$partial/bin/"
}

build_libzip() {
    cmake_project libzip "$srcdir/libzip" -DBUILD_SHARED_LIBS=ON \
        -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF \
        -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
        -DENABLE_WINDOWS_CRYPTO=ON -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_DOC=OFF "${zlib_args[@]}"
}

build_qrencode() {
    cmake_project qrencode "$srcdir/qrencode" -DBUILD_SHARED_LIBS=ON -DWITH_TOOLS=OFF \
        -DWITH_TESTS=OFF -DWITHOUT_PNG=ON
    # Its install puts the DLL in lib/: Windows finds DLLs in bin/ (beside the .exe once shipped).
    if [ -f "$partial/lib/libqrencode.dll" ]; then
        mv -f "$partial/lib/libqrencode.dll" "$partial/bin/"
    fi
}

build_benchmark() {
    # Debian's patch stops reading git tags: the version comes in as debian/rules gives it.
    cmake_project benchmark "$srcdir/benchmark" -DBUILD_SHARED_LIBS=OFF -DGIT_VERSION=1.7.1 \
        -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF -DBENCHMARK_INSTALL_DOCS=OFF \
        -DBENCHMARK_ENABLE_LIBPFM=OFF
}

build_nlohmann_json() {
    # Header-only: installs the headers, the CMake package and the .pc file.
    cmake_project nlohmann-json3 "$srcdir/nlohmann-json3" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

build_qtbase() {
    # Core Gui Widgets Network Concurrent Test DBus (runtime-loaded libdbus, no link dependency),
    # the windows platform plugin, the windowsvista style, schannel TLS, ico/jpeg image formats.
    # Direct2D stays on: in 6.4 the DirectWrite font code the windows plugin uses needs it.
    # No precompiled headers: they hold absolute paths, so ccache could not reuse the objects
    # for the next SDK hash (a rebuild after an edit of this script).
    cmake_project qtbase "$srcdir/qt6-base" -DBUILD_SHARED_LIBS=ON -DBUILD_WITH_PCH=OFF \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DQT_BUILD_MANUAL_TESTS=OFF \
        -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF \
        -DINPUT_openssl=no -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_dbus=ON \
        -DFEATURE_tabletevent=OFF `# the dfsg tarball drops 3rdparty/wintab` \
        -DFEATURE_freetype=OFF `# Windows renders text with DirectWrite/GDI` \
        -DFEATURE_androiddeployqt=OFF `# Debian's cross.patch would enable it` \
        -DFEATURE_system_zlib=OFF -DFEATURE_ico=ON
}

build_qcoro() {
    # Shared: its export macros are dllimport unless built as a DLL. Upstream relies on
    # WINDOWS_EXPORT_ALL_SYMBOLS for nested classes (QCoroTimer::WaitForTimeoutOperation...),
    # which CMake applies to MSVC only: ld's --export-all-symbols is the MinGW equivalent.
    cmake_project qcoro "$srcdir/qcoro" -DBUILD_SHARED_LIBS=ON -DUSE_QT_VERSION=6 \
        -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--export-all-symbols \
        -DQCORO_BUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DQCORO_BUILD_TESTING=OFF \
        -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QTDBUS=OFF \
        -DQCORO_WITH_QTWEBSOCKETS=OFF -DQCORO_WITH_QTTEST=OFF -DQCORO_WITH_QTNETWORK=ON
}

# A consumer configured like the app must link against everything.
selftest() {
    local s=$blddir/selftest-src b=$blddir/selftest
    mkdir -p "$s"
    cat >"$s/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(sdk_selftest LANGUAGES C CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_AUTOMOC ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent DBus Test)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(SQLiteCpp REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(benchmark REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_library(HPDF_LIBRARY NAMES hpdf libhpdf REQUIRED)
qcoro_enable_coroutines()
add_executable(hello WIN32 hello.cpp)
target_link_libraries(hello PRIVATE Qt6::Widgets Qt6::Network Qt6::Concurrent QCoro6::Core
    QCoro6::Network SQLiteCpp SQLite::SQLite3 nlohmann_json::nlohmann_json
    PkgConfig::QRENCODE PkgConfig::LIBZIP ${HPDF_LIBRARY})
add_executable(bench_hello bench.cpp)
target_link_libraries(bench_hello PRIVATE benchmark::benchmark)
EOF
    cat >"$s/bench.cpp" <<'EOF'
#include <benchmark/benchmark.h>
static void noop(benchmark::State &state) { for (auto _ : state) benchmark::ClobberMemory(); }
BENCHMARK(noop);
BENCHMARK_MAIN();
EOF
    cat >"$s/hello.cpp" <<'EOF'
#include <QApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <hpdf.h>
#include <nlohmann/json.hpp>
#include <qrencode.h>
#include <sqlite3.h>
#include <zip.h>
#include <cstdio>

static QCoro::Task<int> later()
{
    QTimer timer;
    timer.start(10);
    co_await timer;
    co_return 42;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    const int one = db.execAndGet("SELECT 1").getInt();
    QRcode *qr = QRcode_encodeString("TAMBELIO", 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_Free(pdf);
    zip_error_t error;
    zip_error_init(&error);
    zip_error_fini(&error);
    const auto json = nlohmann::json{{"sqlite", sqlite3_libversion()}, {"qr", qr ? qr->width : 0}};
    QRcode_free(qr);
    QLabel label(QString::fromStdString(json.dump()));
    label.show();
    int answer = 0;
    auto task = later().then([&](int value) { answer = value; app.quit(); });
    QTimer::singleShot(5000, &app, &QApplication::quit);
    app.exec();
    std::printf("hello %s qt=%s style=%s answer=%d one=%d\n", json.dump().c_str(), qVersion(),
                qPrintable(app.style()->name()), answer, one);
    return answer == 42 && one == 1 ? 0 : 1;
}
EOF
    rm -rf "$b"
    nice -n 15 cmake -G Ninja -S "$s" -B "$b" -DCMAKE_TOOLCHAIN_FILE="$partial/toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release
    nice -n 15 cmake --build "$b" -j2
    test -f "$b/hello.exe" && test -f "$b/bench_hello.exe"
}

# Paths recorded while building point at <sdk>.partial: point them at <sdk>. Qt's own CMake files
# are relocatable; the rest (pkg-config, qt.toolchain.cmake, qmake wrappers) are plain text.
finalize() {
    local f
    while IFS= read -r f; do
        FROM=$partial TO=$sdk perl -pi -e 's/\Q$ENV{FROM}\E/$ENV{TO}/g' "$f"
    done < <(grep -rlIF --exclude-dir=.work "$partial" "$partial" || true)
    rm -rf "$partial/share/man" "$partial/share/doc" "$partial/doc"
    local required=(
        toolchain.cmake bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Network.dll
        bin/Qt6Concurrent.dll bin/Qt6Test.dll bin/Qt6DBus.dll
        plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll
        plugins/tls/qschannelbackend.dll plugins/imageformats/qico.dll
        lib/cmake/Qt6Core lib/cmake/Qt6Gui lib/cmake/Qt6Widgets lib/cmake/Qt6Network
        lib/cmake/Qt6Concurrent lib/cmake/Qt6Test lib/cmake/Qt6DBus
        lib/cmake/QCoro6Core lib/cmake/QCoro6Network lib/cmake/SQLiteCpp lib/cmake/benchmark
        share/cmake/nlohmann_json lib/pkgconfig/sqlite3.pc lib/pkgconfig/libzip.pc
        lib/pkgconfig/libqrencode.pc lib/libhpdf.dll.a bin/libhpdf.dll bin/libsqlite3-0.dll
        bin/libzip.dll bin/libqrencode.dll bin/libstdc++-6.dll bin/libwinpthread-1.dll
    )
    for f in "${required[@]}"; do
        [ -e "$partial/$f" ] || { echo "manque : $f"; return 1; }
    done
    {
        echo "TAMBELIO Windows x64 SDK, built by scripts/win/sdk.sh on $(date -u +%FT%TZ)"
        echo "compiler: $("$cc" --version | head -n1)"
        echo "host Qt tools: qt6-base-dev-tools $hostqt"
        printf 'source: %s\n' "${pins[@]}"
    } >"$partial/sdk-info.txt.tmp"
    # Written last: its presence means every component is built and checked.
    mv -f "$partial/sdk-info.txt.tmp" "$partial/sdk-info.txt"
}

main() {
    if [ -f "$partial/sdk-info.txt" ]; then
        log "$partial : tout est construit, il ne reste que le renommage"
    else
        build_all
    fi
    # Work area (sources, build folders, stamps) dropped, then the atomic rename.
    rm -rf "$work"
    mv -T "$partial" "$sdk"
    rm -f "$sdk.lock"
    local elapsed=$((SECONDS - start))
    log "SDK prêt : $sdk"
    log "durée : $((elapsed / 60)) min $((elapsed % 60)) s ; taille : $(du -sh "$sdk" | cut -f1)"
}

build_all() {
    log "construction de $sdk (dans $partial)"
    step sources fetch_sources
    step toolchain write_toolchain
    step sqlite3 build_sqlite3
    step sqlitecpp build_sqlitecpp
    step libharu build_libharu
    step libzip build_libzip
    step qrencode build_qrencode
    step benchmark build_benchmark
    step nlohmann-json3 build_nlohmann_json
    log "qtbase : environ 1 000 objets, compter 45 à 90 min ; avancement : tail -f $logs/qtbase.log"
    step qtbase build_qtbase
    step qcoro build_qcoro
    step selftest selftest
    step finalize finalize
}

# Parsed whole before it runs: editing this file during a build does not disturb the build.
main
exit
