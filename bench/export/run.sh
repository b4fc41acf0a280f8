#!/usr/bin/env bash
# Builds the export benchmark, starts a private test server and runs it:
#   bench/export/run.sh [rows]      (default 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
scripts/setup-deps.sh --bench
build=${CALVENOR_BUILD_DIR:-$root/build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCALVENOR_BUILD_BENCH=ON \
    -DCALVENOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_export
scripts/test-server.sh start "$build/test-server" >/dev/null
trap 'scripts/test-server.sh stop "$build/test-server"' EXIT
# shellcheck disable=SC1091
source "$build/test-server/env"
"$build/bench/export/bench_export" "$@"
