#!/usr/bin/env bash
# The magazine as a web page: a folder of static files (index.html, torval-quine.js, torval-quine.wasm and what
# goes around them) built with Debian's emscripten, and the same page in one file.
#
# usage: scripts/web.sh build             builds the folder build/web/web and build/web/single/torval-quine.html
#        scripts/web.sh serve [PORT] [ADDRESS]
#                                         builds it and serves it on http://ADDRESS:PORT/ (default 127.0.0.1:8000;
#                                         0.0.0.0 or :: for every interface, so that a phone on the network can open it)
#        scripts/web.sh test              builds it and walks it in headless Chromium against the headless runner
#        scripts/web.sh figures [DIR]     builds it and measures it in headless Chromium (DIR: pictures of the
#                                         phone layout)
#        scripts/web.sh --help            this text
# Each first installs what it needs (scripts/setup.sh web, or web-test for test and figures) as root, or prints
# the one apt-get line to run and stops.
# TQ_WEB_BUILD_DIR and TQ_DEV_BUILD_DIR choose other build folders (defaults build/web and build/dev;
# scripts/lib/build-dirs.sh).
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"
source "$(dirname "$0")/lib/build.sh"
web_build=$(tq_build_dir web)
dev_build=$(tq_build_dir dev)
# emcc finds its JavaScript modules (acorn) among Debian's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The page's icons are drawn by the display layer at build time, with leaf_icon built for this machine.
build_web() {
  cmake --preset dev -B "$dev_build" >/dev/null
  tq_build "$dev_build" --target leaf_icon
  cmake --preset web -B "$web_build" -DTQ_LEAF_ICON="$(cd "$dev_build/tools/leaf_icon" && pwd)/leaf_icon" >/dev/null
  tq_build "$web_build"
}

# The test's own node modules (playwright-core, driving Debian's Chromium; no browser is downloaded).
node_modules() {
  local stamp=tests/web/node_modules/.installed-from-package-lock.json
  if ! cmp -s tests/web/package-lock.json "$stamp"; then
    (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    cp tests/web/package-lock.json "$stamp"
  fi
}

case "${1:-}" in
  build|serve) scripts/setup.sh web ;;
  test|figures) scripts/setup.sh web-test ;;
  -h|--help|help) tq_usage; exit 0 ;;
  *) tq_usage >&2; exit 2 ;;
esac

case "$1" in
  build)
    build_web
    echo "The web page is in $web_build/web, and in one file in $web_build/single/torval-quine.html"
    ;;
  serve)
    build_web
    port=${2:-8000}
    address=${3:-127.0.0.1}
    url_host() { case "$1" in *:*) echo "[$1]" ;; *) echo "$1" ;; esac; }
    echo "Serving the magazine on http://$(url_host "$address"):$port/ (Ctrl+C stops)"
    case "$address" in
      127.*|::1|localhost)
        echo "Only this machine can open it; \"scripts/web.sh serve $port 0.0.0.0\" serves it to other devices too." ;;
      0.0.0.0|::)
        # The addresses of this machine that another device on the network can reach.
        others=$(hostname -I 2>/dev/null || true)
        [ "$address" = 0.0.0.0 ] && others=$(printf '%s\n' $others | grep -v : || true)
        if [ -n "$others" ]; then
          for other in $others; do echo "On another device, open http://$(url_host "$other"):$port/"; done
        else
          echo "On another device, open http://THIS-MACHINE'S-ADDRESS:$port/"
        fi ;;
      *)
        echo "On another device, open http://$(url_host "$address"):$port/" ;;
    esac
    echo "(Outside this machine the browser keeps no files for offline use: that needs https.)"
    exec python3 -m http.server --bind "$address" --directory "$web_build/web" "$port"
    ;;
  test)
    build_web
    tq_build "$web_build" --target torval-quine-stop-check
    tq_build "$dev_build" --target torval-quine-headless
    node_modules
    TQ_WEB_DIR="$(cd "$web_build/web" && pwd)" TQ_WEB_SINGLE="$(cd "$web_build/single" && pwd)/torval-quine.html" \
      TQ_WEB_CHECKS="$(cd "$web_build/checks" && pwd)" \
      TQ_HEADLESS="$(cd "$dev_build/src/host" && pwd)/torval-quine-headless" \
      node --test tests/web/web_page.test.js tests/web/reader_page.test.js tests/web/saved_run.test.js \
        tests/web/puzzle_files.test.js
    ;;
  figures)
    build_web
    node_modules
    TQ_WEB_DIR="$(cd "$web_build/web" && pwd)" TQ_WEB_SINGLE="$(cd "$web_build/single" && pwd)/torval-quine.html" \
      node tests/web/figures.js ${2:+"$(tq_absolute "$2")"}
    ;;
esac
