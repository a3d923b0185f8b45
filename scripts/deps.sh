#!/usr/bin/env bash
# Installs the Debian packages TAMBELIO needs to build, run and test.
# Idempotent: only missing packages are installed. Uses sudo when not root.
# Options: --fuzz adds clang (for scripts/fuzz.sh); other arguments are more packages to
# install (the packaging scripts' own tools).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  qcoro-qt6-dev
  libsqlite3-dev libsqlitecpp-dev sqlite3
  nlohmann-json3-dev
  libhpdf-dev libzip-dev libsodium-dev
  libcups2-dev cups cups-client cups-daemon
  libqrencode-dev libzbar-dev
  fonts-inter fonts-material-design-icons-iconfont
  g++-mingw-w64-x86-64-posix
  libbenchmark-dev
  clang-format
  xvfb xauth libx11-dev libxtst-dev dbus
  imagemagick x11-apps
  poppler-utils
  python3-openpyxl libreoffice-calc-nogui
)

for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    -*) echo "deps.sh: option inconnue : $arg" >&2; exit 2 ;;
    *) packages+=("$arg") ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "deps.sh: installation de ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
