#!/usr/bin/env bash
# Configures a build folder without unity batches and builds in it only the generated sources that our
# files include (uic's form headers, build information), so that clang-tidy finds every .cpp file in its
# compile_commands.json and can parse it. (A unity build's database names the batches, not the files.)
# Moc is left out: its step waits for every library of its target, and only one test includes its output
# (tests/widgets/data_widget_mapper_test.cpp, which clang-tidy then cannot parse).
#   bash scripts/compile-db.sh FOLDER [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:?build folder}
shift
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXOR_UNITY=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  "$@" >/dev/null
mapfile -t generated < <(ninja -C "$dir" -t targets all |
  sed -n 's/^\([^:]*\): \(CUSTOM_COMMAND\|phony\)$/\1/p' | grep -E '(/ui_[^/]*\.h$|/generated/)' || true)
# Each one by its own command only: through ninja, a target's custom commands would wait for every
# library that target links.
for output in "${generated[@]}"; do
  (cd "$dir" && sh -c "$(ninja -t commands -s "$output")")
done
