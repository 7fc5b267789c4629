# Sourced by the scripts that build: tq_build runs cmake --build with its arguments. With TQ_WARNINGS_FAIL=1 (as
# scripts/test.sh, and so CI, sets it) a build that prints a warning of the compiler or the linker fails, even
# where the preset does not make warnings errors (the optimised, sanitized, package, fuzz and web builds), so
# that no build the README's commands make can print one. Only what is compiled or linked again prints its
# warnings: a clean build folder sees them all.
tq_build() {
  if [ "${TQ_WARNINGS_FAIL:-}" != 1 ]; then
    cmake --build "$@"
    return
  fi
  local log status_file status
  log=$(mktemp)
  status_file=$(mktemp)
  # The build's own status, whatever the shell's pipefail and errexit say of the pipe through tee.
  { cmake --build "$@" 2>&1 && echo 0 > "$status_file" || echo "$?" > "$status_file"; } | tee "$log"
  status=$(cat "$status_file")
  rm -f "$status_file"
  if [ "$status" -eq 0 ] && grep -q 'warning:' "$log"; then
    echo "build: the build of $1 printed a warning, which fails here (TQ_WARNINGS_FAIL=1):" >&2
    grep 'warning:' "$log" | head -n 20 >&2
    status=1
  fi
  rm -f "$log"
  return "$status"
}
