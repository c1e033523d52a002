#!/usr/bin/env bash
# Makes the includes between common/base (below) and common/system (above) run one way: moves the
# headers that base takes from system down into base, rewrites every include and mention of their paths
# in the tree, and narrows check-includes.py's allowance from the whole folder pair to the includes that
# are still left upward, each one named, so that the list can only shrink.
#
#   bash scripts/one-way-seam.sh          # in a clean checkout; commit the result as one change
#
# What moves (all of it depends on nothing above common/platform):
#   common/system/threads/thread_locks.{h,cpp}  -> common/base/threads/
#   common/system/text/*                         -> common/base/text/
#   common/system/files/file_handle.{h,cpp}      -> common/base/files/
# Both folders stay in the one foundation library, so no build file changes. Run it once, after
# every branch that touches these files is merged; then build, run the tests and commit.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "one-way-seam: the checkout has uncommitted changes; commit or stash them first" >&2
  exit 1
fi
if [ ! -e common/system/threads/thread_locks.h ]; then
  echo "one-way-seam: common/system/threads/thread_locks.h is not there; has the seam moved already?" >&2
  exit 1
fi

moves=()
add_move() { moves+=("$1" "$2"); }
add_move common/system/threads/thread_locks.h common/base/threads/thread_locks.h
add_move common/system/threads/thread_locks.cpp common/base/threads/thread_locks.cpp
for f in $(git ls-files common/system/text); do
  add_move "$f" "common/base/text/${f#common/system/text/}"
done
add_move common/system/files/file_handle.h common/base/files/file_handle.h
add_move common/system/files/file_handle.cpp common/base/files/file_handle.cpp

sed_script=$(mktemp)
trap 'rm -f "$sed_script"' EXIT
for ((i = 0; i < ${#moves[@]}; i += 2)); do
  from=${moves[i]} to=${moves[i + 1]}
  if [ -e "$to" ]; then
    echo "one-way-seam: $to exists already" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$to")"
  git mv "$from" "$to"
  echo "s|${from//./\\.}|$to|g" >>"$sed_script"
  echo "moved $from -> $to"
done

# Every tracked text file that names an old path: includes, CMake lists, docs, scripts.
mapfile -t mentions < <(git grep -l -E 'common/system/(threads/thread_locks|text/|files/file_handle)' -- \
  ':!scripts/one-way-seam.sh' || true)
if [ ${#mentions[@]} -gt 0 ]; then
  sed -i -f "$sed_script" "${mentions[@]}"
fi
echo "rewrote the paths in ${#mentions[@]} files"

# The includes that still go up from base into system are listed one by one in check-includes.py in place
# of the folder pair.
/usr/bin/python3 - <<'EOF'
import re, subprocess

out = subprocess.run(["git", "grep", "-n", "-E", '#\\s*include\\s+"common/system/', "--", "common/base"],
                     capture_output=True, text=True).stdout
pairs = sorted({(line.split(":", 2)[0], re.search(r'"([^"]+)"', line).group(1)) for line in out.splitlines()})
path = "scripts/check-includes.py"
text = open(path).read()
old = 'SHARED = {frozenset(("common/base", "common/system"))}'
if old not in text:
    raise SystemExit("one-way-seam: check-includes.py no longer holds the base/system allowance")
text = text.replace(old, "SHARED = set()")
listed = "".join(f'    ("{f}", "{h}"),\n' for f, h in pairs)
text = re.sub(r"^ALLOWED_UPWARD = \{[^}]*\}\n", "ALLOWED_UPWARD = {\n" + listed + "}\n", text, flags=re.M)
open(path, "w").write(text)
print(f"check-includes.py: the base/system pair is gone; {len(pairs)} upward includes stay listed")
for f, h in pairs:
    print(f"  {f} -> {h}")

# CONTRIBUTING.md: the exception is now the listed includes, not the folder pair.
path = "CONTRIBUTING.md"
text = open(path).read()
old = ("`common/base/` and `common/system/` still include each other, the one\n"
       "  exception it allows until the foundation's seam runs one way.")
new = ("`common/base/` sits below `common/system/`; the few\n"
       "  `.cpp` files of base that still include a system header are listed there one by one.")
if old in text:
    open(path, "w").write(text.replace(old, new))
else:
    print("CONTRIBUTING.md: the sentence on the base/system exception was not found; update it by hand")
EOF

clang-format -i $(git diff --name-only -- '*.cpp' '*.h') $(git diff --name-only --cached -- '*.cpp' '*.h')
/usr/bin/python3 scripts/check-includes.py .
/usr/bin/python3 scripts/check-includes.py --self-test
echo "one-way-seam: done; now build, run the tests (ctest) and commit"
