#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what the committed .clang-format makes of it.
#   bash scripts/check-format.sh          # every tracked .cpp and .h
#   bash scripts/check-format.sh FILE...  # only these
# Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ $# -gt 0 ]; then
  printf '%s\n' "$@"
else
  git ls-files '*.cpp' '*.h'
fi | xargs -r -P "$(nproc)" -n 50 clang-format --dry-run -Werror
echo "formatting: clean"
