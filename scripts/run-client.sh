#!/usr/bin/env bash
# Installs what is missing, builds the client programs and starts the client. Arguments are passed to the
# client.
#
# It builds in a folder of its own (build-client, or $VEXOR_CLIENT_BUILD), apart from the test command's
# build folder, and only what a user runs: the client (VexorClient, which is also the player) and the player
# launcher (VexorPlayerShortcut), with the libraries, resources and images they load; no test programs,
# benchmarks or fuzz targets. Like CI it compiles with clang when clang-14 is installed and each library as
# one batch, which is what keeps the first build short; later runs rebuild only what changed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
folder=${VEXOR_CLIENT_BUILD:-build-client}
targets="VexorClient VexorPlayerShortcut"

echo "== Checking the Debian packages the client needs (scripts/install-deps.sh)"
bash scripts/install-deps.sh

if [ -z "${CC:-}" ] && [ -z "${CXX:-}" ] && command -v clang++-14 >/dev/null && command -v clang-14 >/dev/null; then
  export CC=clang-14 CXX=clang++-14
fi
echo "== Building $targets in $folder (${CXX:-the system compiler}, $(nproc) jobs)"
echo "   The first build compiles every library the client uses (31 steps): about 3 minutes on two cores."
VEXOR_BUILD_TARGETS="$targets" bash scripts/build.sh "$folder" -DCMAKE_BUILD_TYPE=Release -DVEXOR_BUILD_TESTS=OFF \
  -DVEXOR_BUILD_BENCH=OFF -DVEXOR_UNITY=ON -DVEXOR_UNITY_BATCH_SIZE=0

echo "== Starting $folder/bin/VexorClient (its log: \$XDG_CONFIG_HOME/vexor/vexorclient/log/)"
exec "$folder/bin/VexorClient" "$@"
