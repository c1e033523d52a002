#!/usr/bin/env bash
# Runs the checks of .clang-tidy over source files, with the compile commands of a build folder.
# BUILD_DIR may be a unity build (its batches' commands serve their files) or a folder of compile-db.sh.
#   bash scripts/tidy.sh BUILD_DIR              # the .cpp and .h files changed since the merge base with
#                                               # main (or, on main itself, since the previous commit)
#   bash scripts/tidy.sh BUILD_DIR FILE...      # only these
# Every file is parsed on its own, never in a unity batch, so an include it lacks is an error here even
# when the build's batch provides it. A header is parsed as a file of its own too (with the compile command
# of a source that includes it), so it must include what it uses, whoever includes it first.
# Every finding fails the run.
# VEXOR_TIDY_CHECKS, when set, is passed as --checks (added to the .clang-tidy list, "-name" turns one off).
# VEXOR_TIDY_SYNTAX_ONLY=1 only compiles each file on its own (-fsyntax-only, no checks): a few times cheaper,
# for the many files of a submission whose last commit alone gets the full checks.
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
# A header takes the compile command of a source file that includes it (the right library's include
# paths); one that no source includes falls back to clang-tidy's guess from a nearby file.
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
python3 - "$build/compile_commands.json" "$db/compile_commands.json" "$root" "${files[@]}" <<'PY'
import json, os, re, shlex, sys
source, target, root, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
entries = []
# A unity build's database names its batches: each file of a batch is checked with the batch's command,
# without -Werror (a warning is the build's to report).
for entry in json.load(open(source)):
    batch = entry["file"]
    if "/Unity/unity_" not in batch or not os.path.exists(batch):
        entries.append(entry)
        continue
    for line in open(batch, encoding="utf-8", errors="replace"):
        included = re.match(r'#include "(.+)"', line)
        if included:
            member = dict(entry, file=included.group(1))
            if "command" in member:
                member["command"] = shlex.join(arg for arg in shlex.split(member["command"].replace(batch, member["file"]))
                                             if arg != "-Werror")
            entries.append(member)
texts = {}
for entry in entries:
    try:
        with open(entry["file"], encoding="utf-8", errors="replace") as f:
            texts[entry["file"]] = (entry, f.read())
    except OSError:
        pass
for header in (f for f in files if f.endswith(".h")):
    included = re.compile(r'#\s*include\s+"' + re.escape(header) + '"')
    for entry, text in texts.values():
        if included.search(text):
            args = shlex.split(entry["command"])
            kept, skip = [], False
            for arg in args:
                if skip:
                    skip = False
                elif arg == "-o":
                    skip = True
                elif arg not in ("-c", entry["file"]):
                    kept.append(arg)
            path = os.path.join(root, header)
            entries.append({"directory": entry["directory"], "file": path,
                            "arguments": kept + ["-x", "c++-header", "-fsyntax-only", path]})
            break
json.dump(entries, open(target, "w"))
PY
if [ "${VEXOR_TIDY_SYNTAX_ONLY:-0}" = 1 ]; then
  # Each file with its own command (a header with that of a source that includes it), compile errors only.
  python3 - "$db/compile_commands.json" "${VEXOR_TIDY_JOBS:-$(nproc)}" "${files[@]}" <<'PY'
import concurrent.futures, json, os, shlex, subprocess, sys
db, jobs, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
by_file = {}
for entry in json.load(open(db)):
    by_file.setdefault(os.path.realpath(os.path.join(entry["directory"], entry["file"])), entry)
def command(entry):
    args = entry.get("arguments") or shlex.split(entry["command"])
    kept, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg not in ("-c", "-Werror"):
            kept.append(arg)
    return kept if "-fsyntax-only" in kept else kept + ["-fsyntax-only", "-w"]
def check(name):
    entry = by_file.get(os.path.realpath(name))
    if entry is None:
        return name, None
    done = subprocess.run(command(entry), cwd=entry["directory"], capture_output=True, text=True)
    return name, done if done.returncode != 0 else ""
failed, unknown = 0, []
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for name, result in pool.map(check, files):
        if result is None:
            unknown.append(name)
        elif result:
            failed += 1
            sys.stderr.write(result.stdout + result.stderr)
            sys.stderr.write(f"{name}: does not compile on its own\n")
if unknown:
    print(f"syntax: {len(unknown)} files have no compile command here (not built by this folder), e.g. {unknown[0]}")
if failed:
    sys.exit(f"syntax: {failed} of {len(files)} files do not compile on their own")
print(f"syntax: {len(files) - len(unknown)} files compile on their own")
PY
  exit 0
fi
printf '%s\n' "${files[@]}" | xargs -r -P "${VEXOR_TIDY_JOBS:-$(nproc)}" -n 4 clang-tidy -p "$db" --quiet ${VEXOR_TIDY_CHECKS:+--checks="$VEXOR_TIDY_CHECKS"}
echo "tidy: ${#files[@]} files clean"
