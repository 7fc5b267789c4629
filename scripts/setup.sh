#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need: with apt-get when
# run as root, otherwise it prints the one line to run and stops.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libpng-dev zlib1g-dev console-data wamerican
          xvfb xdotool imagemagick x11-utils)
# The window waits on its X connection and ends the run when it is lost: Xlib's headers.
packages+=(libx11-dev)
# The window's key-to-screen figures (scripts/bench-window.sh): the XTEST and DAMAGE extensions.
packages+=(libxtst-dev libxdamage-dev)
# The fuzz targets: clang with libFuzzer and its sanitizer runtimes.
packages+=(clang-14 libclang-rt-14-dev)
# The web page: Debian's emscripten builds it, Debian's Chromium runs its test. The test's node modules come
# with npm; a machine whose node came from elsewhere (with its own npm) keeps it.
packages+=(emscripten chromium)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "These packages are missing. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
