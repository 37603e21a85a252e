# Shared by scripts/run and scripts/test: installs what a fresh Debian 12 machine lacks,
# configures and builds. Source it; it sets BUILD_DIR.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libbenchmark-dev libzip-dev libsqlite3-dev
          zip ccache libwxgtk3.2-dev libwxgtk-webview3.2-dev libx11-dev xvfb xauth fonts-dejavu-core xdotool openbox
          poppler-utils libcairo2-dev libcups2-dev fonts-liberation gnumeric python3-dbfread python3-pandas librsvg2-bin pspp)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}" </dev/null; then
    $SUDO apt-get update </dev/null
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
  fi
fi

# The compiler cache is shared by every checkout: paths inside the checkout are hashed relative
# to it, and the precompiled wx header is allowed.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
