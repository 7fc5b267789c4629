#!/usr/bin/env bash
# Installs the Debian packages of one set: with apt-get when run as root, otherwise it prints the one line to
# run and stops.
#
# usage: scripts/setup.sh run       what building and running the magazine's three programs needs
#        scripts/setup.sh package   that and what making and checking the Debian package needs
#        scripts/setup.sh web       that of run and what building and serving the web page needs
#        scripts/setup.sh web-test  that and what walking the web page in headless Chromium needs
#        scripts/setup.sh           (or: test) that and everything the tests, benchmarks, fuzzers, web page and
#                                   package need
#        scripts/setup.sh --help    this text
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"
set_name=${1:-test}
case "$set_name" in
  run|package|web|web-test|test) ;;
  -h|--help|help) tq_usage; exit 0 ;;
  *) tq_usage >&2; exit 2 ;;
esac

# The run set: the compiler and build tools, the window's SDL2, pictures with libpng and zlib, the console
# font the programs embed, and the command-line parser.
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev zlib1g-dev console-data)
packages+=(libcli11-dev)
# The window waits on its X connection and ends the run when it is lost: Xlib's headers.
packages+=(libx11-dev)
# The terminal host: ncurses with wide characters, and libsixel for the pictures of terminals that show sixel
# images.
packages+=(libncurses-dev libsixel-dev)
# The puzzles' sheet: cairo's PDF surface, libpaper for the system's paper size, and the DejaVu fonts it embeds.
packages+=(libcairo2-dev libpaper-dev fonts-dejavu-core)

# The package set: the manual pages, made from each program's --help; dpkg-shlibdeps finds the package's
# dependencies, file tells CPack which files are programs; lintian checks the package against Debian's rules.
package_packages=(help2man dpkg-dev file lintian)
if [ "$set_name" = package ]; then
  packages+=("${package_packages[@]}")
fi

# The web set: Debian's emscripten builds the page; the icons' drawing tool comes from the dev build, whose
# configuration looks for GoogleTest and Google Benchmark; Python's http.server serves the page.
web_packages=(libgtest-dev libgmock-dev libbenchmark-dev emscripten python3)
# The web page's test: Debian's Chromium runs it. The test's node modules come with npm; a machine whose node
# came from elsewhere (with its own npm) keeps it.
web_test_packages=(chromium)
command -v node >/dev/null || web_test_packages+=(nodejs)
command -v npm >/dev/null || web_test_packages+=(npm)
case "$set_name" in
  web) packages+=("${web_packages[@]}") ;;
  web-test) packages+=("${web_packages[@]}" "${web_test_packages[@]}") ;;
esac

if [ "$set_name" = test ]; then
  packages+=("${package_packages[@]}" "${web_packages[@]}" "${web_test_packages[@]}")
  packages+=(wamerican xvfb xdotool imagemagick x11-utils)
  # The window's key-to-screen figures (scripts/bench-window.sh): the XTEST and DAMAGE extensions.
  packages+=(libxtst-dev libxdamage-dev)
  # The terminal host's tests run it in tmux, under the terminal descriptions of ncurses-term (direct colour,
  # sixteen colours).
  packages+=(tmux)
  # The puzzles' sheet is checked as poppler renders it (pdftoppm) and reads its text (pdftotext).
  packages+=(poppler-utils)
  packages+=(ncurses-term)
  # The terminal's pictures are checked in xterm's VT340 emulation, which draws sixel images.
  packages+=(xterm)
  # The fuzz targets: clang with libFuzzer and its sanitizer runtimes.
  packages+=(clang-14 libclang-rt-14-dev)
  # The install tree's checks: the desktop entry and the AppStream metainfo.
  packages+=(desktop-file-utils appstream)
  # The check of function lengths (scripts/function-lengths.sh): universal-ctags finds each function's bounds.
  packages+=(universal-ctags)
fi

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
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi
