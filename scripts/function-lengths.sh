#!/usr/bin/env bash
# Lists the functions of the source longer than N lines (50 unless given), longest first, one a line:
#   LENGTH<TAB>FILE:START<TAB>NAME
# FILE relative to the repository, START the line that names the function, LENGTH the lines from there to its
# closing brace, NAME with its class (WindowHost::open). universal-ctags finds the functions' bounds (Debian's
# universal-ctags, in scripts/setup.sh's test set); lambdas count as lines of the function that holds them.
# FOLDER is the folder searched instead of the repository's src (a relative one taken from where the script is
# started; FILE then begins with the folder as an absolute path). The rooms test
# FunctionLengths.NoFunctionOfTheSourceIsOverSixtyLinesWithoutAReason runs this script with 60.
#
# usage: scripts/function-lengths.sh [N [FOLDER]]
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"
limit=${1:-50}
folder=src
[ $# -lt 2 ] || folder=$(tq_absolute "$2")
if ! [[ $limit =~ ^[0-9]+$ ]] || [ $# -gt 2 ]; then
  echo "usage: scripts/function-lengths.sh [N [FOLDER]]" >&2
  exit 2
fi
# Debian's universal-ctags is ctags-universal, and ctags unless another ctags took that name.
ctags=ctags-universal
command -v "$ctags" >/dev/null || ctags=ctags
if ! "$ctags" --version 2>/dev/null | grep -q "Universal Ctags"; then
  echo "scripts/function-lengths.sh: universal-ctags is not installed (scripts/setup.sh test installs it)" >&2
  exit 3
fi
if [ ! -d "$folder" ]; then
  echo "scripts/function-lengths.sh: no folder $folder" >&2
  exit 2
fi

# Each function definition as its start, end, file, scope and name. ctags names a lambda and an anonymous namespace
# "__anon" and a number: a lambda is left out, an anonymous namespace left out of the scope.
"$ctags" --languages=C++ --kinds-c++=f --fields=+ne -x --_xformat=$'%n\t%e\t%F\t%s\t%N' -R "$folder" |
  awk -F'\t' -v limit="$limit" '
    $5 ~ /^__anon/ || $2 == "" { next }
    {
      n = split($4, parts, "::")
      name = ""
      for (i = 1; i <= n; ++i)
        if (parts[i] != "" && parts[i] !~ /^__anon/) name = name parts[i] "::"
      length_in_lines = $2 - $1 + 1
      if (length_in_lines > limit) printf "%d\t%s:%d\t%s%s\n", length_in_lines, $3, $1, name, $5
    }' |
  sort -t$'\t' -k1,1nr -k2,2
