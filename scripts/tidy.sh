#!/usr/bin/env bash
# Runs the checks of .clang-tidy over source files, with the compile commands of a build folder.
#   bash scripts/tidy.sh BUILD_DIR              # the .cpp and .h files changed since the merge base with
#                                               # main (or, on main itself, since the previous commit)
#   bash scripts/tidy.sh BUILD_DIR FILE...      # only these
# Every file is parsed on its own, never in a unity batch, so an include it lacks is an error here even
# when the build's batch provides it. A header is parsed as a file of its own too (clang-tidy borrows the
# compile command of a source beside it), so it must include what it uses, whoever includes it first.
# Every finding fails the run.
# VEXOR_TIDY_CHECKS, when set, is passed as --checks (added to the .clang-tidy list, "-name" turns one off).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${1:?build folder with compile_commands.json}
shift
if [ $# -gt 0 ]; then
  files=("$@")
else
  base=$(git merge-base HEAD main 2>/dev/null || true)
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base=$(git rev-parse HEAD~1 2>/dev/null || git rev-parse HEAD)
  fi
  mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h' | grep -v '^fuzz/' || true)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no source files to check"
  exit 0
fi
printf '%s\n' "${files[@]}" | xargs -r -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet ${VEXOR_TIDY_CHECKS:+--checks="$VEXOR_TIDY_CHECKS"}
echo "tidy: ${#files[@]} files clean"
