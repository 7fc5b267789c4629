#!/usr/bin/env bash
# The Debian package, made by CPack from the package preset's build:
#
# usage: scripts/package.sh         writes build/package/torval-quine_<version>_<arch>.deb (also: build)
#        scripts/package.sh test    then installs it with apt, tries the installed programs and removes it (as root)
#        scripts/package.sh lint    then runs lintian on it (Debian's lintian package)
#        scripts/package.sh --help  this text
# Each first installs what it needs (scripts/setup.sh package) as root, or prints the one apt-get line to run
# and stops. TQ_PACKAGE_BUILD_DIR chooses another build folder than build/package (scripts/lib/build-dirs.sh).
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"
source "$(dirname "$0")/lib/build.sh"
build=$(tq_build_dir package)
verb=${1:-build}
case "$verb" in
  build|test|lint) ;;
  -h|--help|help) tq_usage; exit 0 ;;
  *) tq_usage >&2; exit 2 ;;
esac

# What the package's build needs (the manual pages' help2man, dpkg-shlibdeps, lintian…): installed as root,
# otherwise the one apt-get line to run.
scripts/setup.sh package

cmake --preset package -B "$build" >/dev/null
tq_build "$build"
rm -f "$build"/torval-quine_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build" >/dev/null
debs=("$build"/torval-quine_*_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "package.sh: CPack wrote no package" >&2; exit 1; }
echo "$deb"

case "$verb" in
  lint)
    command -v lintian >/dev/null || { echo "package.sh: lintian is missing (apt-get install lintian)" >&2; exit 1; }
    lintian --fail-on error "$deb"
    ;;
  test)
    if [ "$(id -u)" -ne 0 ]; then
      echo "package.sh: the package test installs with apt and needs root; skipped"
      exit 0
    fi
    if dpkg-query -W -f='${Status}' torval-quine 2>/dev/null | grep -q "install ok installed"; then
      echo "package.sh: torval-quine is installed already; the test leaves it alone and stops" >&2
      exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    remove() { flock /tmp/apt.lock apt-get remove -y -qq --purge torval-quine >/dev/null; }
    trap remove EXIT
    flock /tmp/apt.lock apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
    status=0
    page=$(/usr/bin/torval-quine-headless --keys 'x x {Esc}') || status=$?
    if [ "$status" -ne 0 ] || ! grep -q "VELMORINE Crossword" <<<"$page"; then
      echo "package.sh: the installed torval-quine-headless did not print the exit page (status $status)" >&2
      exit 1
    fi
    version=$(torval-quine --version)
    if [ "$version" != "torval-quine $(dpkg-deb -f "$deb" Version)" ]; then
      echo "package.sh: torval-quine --version printed '$version'" >&2
      exit 1
    fi
    for file in /usr/share/man/man1/torval-quine.1.gz /usr/share/icons/hicolor/256x256/apps/torval-quine.png \
                /usr/share/applications/torval-quine.desktop /usr/share/doc/torval-quine/copyright; do
      [ -f "$file" ] || { echo "package.sh: the package did not install $file" >&2; exit 1; }
    done
    trap - EXIT
    remove
    if [ -e /usr/bin/torval-quine ]; then
      echo "package.sh: removing the package left /usr/bin/torval-quine" >&2
      exit 1
    fi
    echo "The package installs, runs and is removed again."
    ;;
esac
