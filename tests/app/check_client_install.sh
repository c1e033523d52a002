#!/usr/bin/env bash
# Installs the client component of a build folder into a scratch prefix and checks that what an export's
# player bundle needs lies beside the installed program: the bundle's list as the build wrote it, naming
# files that exist, and the program's RPATH "$ORIGIN".
#   check_client_install.sh BUILD_FOLDER BUILT_PROGRAM
set -euo pipefail
build=${1:?build folder}
program=${2:?the built VexorClient}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --component client --prefix "$prefix" >/dev/null
installed="$prefix/bin"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -x "$installed/VexorClient" ] || fail "no program in $installed"
[ -f "$installed/player-bundle.txt" ] || fail "no player-bundle.txt beside the installed program"
cmp -s "$installed/player-bundle.txt" "$(dirname "$program")/player-bundle.txt" ||
  fail "the installed player-bundle.txt differs from the one the build wrote"
[ -s "$installed/player-bundle.txt" ] || fail "player-bundle.txt is empty"
while IFS=$'\t' read -r source target; do
  [ -n "$target" ] || fail "a line without a target: $source"
  [ -e "$source" ] || fail "the list names a missing file: $source"
done <"$installed/player-bundle.txt"
readelf -d "$installed/VexorClient" | grep -E '\(RPATH\).*\[\$ORIGIN\]' >/dev/null ||
  fail "the installed program has no RPATH \$ORIGIN"
echo "client install: the player bundle's list and RPATH are in place"
