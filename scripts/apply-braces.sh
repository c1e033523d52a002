#!/usr/bin/env bash
# Puts braces around every single-statement if/else/for/while body of the tree (clang-tidy's
# readability-braces-around-statements with its fixes), then formats what changed with .clang-format.
#
#   bash scripts/apply-braces.sh [PATH...]   # default: common client launcher tests bench fuzz
#
# It takes the compile commands from a folder of its own without unity batches, build-braces/
# (scripts/compile-db.sh), where only the generated sources are built. Headers are fixed
# through the files that include them, each fix once. Run it in a clean checkout, once every branch is
# merged; then build, run the tests and commit the result as one change.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${VEXOR_BRACES_BUILD:-build-braces}
jobs=${VEXOR_JOBS:-3}
if [ $# -gt 0 ]; then
  paths=("$@")
else
  paths=(common client launcher tests bench fuzz)
fi

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "apply-braces: the checkout has uncommitted changes; commit or stash them first" >&2
  exit 1
fi

VEXOR_JOBS=$jobs bash scripts/compile-db.sh "$build" -DVEXOR_FUZZ=OFF

# The files of the database below the given paths.
mapfile -t files < <(/usr/bin/python3 - "$build/compile_commands.json" "$root" "${paths[@]}" <<'EOF'
import json, os, sys
database, root, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
seen = set()
for entry in json.load(open(database)):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if path.endswith(".cpp") and any(path == p or path.startswith(p.rstrip("/") + "/") for p in paths):
        seen.add(path)
print("\n".join(sorted(seen)))
EOF
)
if [ ${#files[@]} -eq 0 ]; then
  echo "apply-braces: no source files below ${paths[*]}" >&2
  exit 1
fi
echo "apply-braces: ${#files[@]} files"

fixes=$(mktemp -d)
trap 'rm -rf "$fixes"' EXIT
# One fixes file per source; the replacements are then merged, so a header fixed through many sources
# is changed once.
printf '%s\n' "${files[@]}" | xargs -r -P "$jobs" -I{} sh -c '
  out="$2/$(echo "$3" | tr / _).yaml"
  clang-tidy-14 -p "$1" --quiet --checks="-*,readability-braces-around-statements" --warnings-as-errors='-*' \
    --header-filter="^$4/(common|client|launcher|tests|bench|fuzz)/" --export-fixes="$out" "$3" >"$out.log" 2>&1 || { echo "$3" >>"$2/failed"; grep -m1 "error:" "$out.log" >&2; }
  rm -f "$out.log"
' _ "$build" "$fixes" {} "$root"
failed=()
if [ -f "$fixes/failed" ]; then
  mapfile -t failed <"$fixes/failed"
  rm "$fixes/failed"
fi
clang-apply-replacements-14 "$fixes"

# From now on CI's tidy stage checks braces too.
sed -i '/# until the tree is braced$/d; /^# Until scripts\/apply-braces.sh has braced/,/^# a change for the lines around it/d' scripts/test.sh

mapfile -t changed < <(git diff --name-only -- '*.cpp' '*.h')
if [ ${#changed[@]} -gt 0 ]; then
  clang-format -i "${changed[@]}"
fi
echo "apply-braces: ${#changed[@]} files changed; now build, run the tests and commit"
if [ ${#failed[@]} -gt 0 ]; then
  echo "apply-braces: clang-tidy could not compile ${#failed[@]} files, left as they were:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
