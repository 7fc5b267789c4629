# Sourced by every script of scripts/: where the build folders are, the repository's root as the folder the
# script goes on in, whatever folder it was started from, and the script's --help text.
#
# Each preset's build folder comes from one variable, TQ_ with the preset's name in capitals and _BUILD_DIR, and
# is build/<preset> of the repository when the variable is unset or empty:
#   TQ_DEV_BUILD_DIR      build/dev      the tests' build; the programs that the figures, memory and golden
#                                        scripts run (point it at build/release to measure that build)
#   TQ_ASAN_BUILD_DIR     build/asan     the tests under AddressSanitizer
#   TQ_RUN_BUILD_DIR      build/run      the programs alone, as scripts/run.sh builds them
#   TQ_PACKAGE_BUILD_DIR  build/package  the Debian package's build
#   TQ_WEB_BUILD_DIR      build/web      the web page
#   TQ_FUZZ_BUILD_DIR     build/fuzz     the fuzz targets
# A relative folder is taken from the folder the script was started in. The variables given are exported as
# absolute paths, so that the scripts one script runs (scripts/test.sh runs several) find the same folders.

tq_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# PATH -> the same path, absolute: a relative one is taken from the folder the script was started in.
tq_absolute() {
  case "$1" in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$tq_started_in/$1" ;;
  esac
}

# The name of a preset -> its build folder, absolute.
tq_build_dir() {
  local variable="TQ_${1^^}_BUILD_DIR"
  printf '%s\n' "${!variable:-$tq_root/build/$1}"
}

tq_started_in=$PWD
tq_script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"

# The opening comment of the script being run, without its "#!" line and the "# " of each line: its --help.
tq_usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$tq_script"; }
for tq_preset in dev asan run package web fuzz; do
  tq_variable="TQ_${tq_preset^^}_BUILD_DIR"
  if [ -n "${!tq_variable:-}" ]; then
    export "$tq_variable=$(tq_absolute "${!tq_variable}")"
  fi
done
unset tq_preset tq_variable
cd "$tq_root" || exit 1
