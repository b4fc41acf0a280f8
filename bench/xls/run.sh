#!/usr/bin/env bash
# Builds the XLS benchmark and runs it: 65,535 rows x 9 mixed columns to XLS, side by side with
# libxlsxwriter writing the same rows to XLSX in its constant-memory mode.
#   bench/xls/run.sh [rows]      (default 65535)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
scripts/setup-deps.sh --bench
build=${CALVENOR_BUILD_DIR:-$root/build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCALVENOR_BUILD_BENCH=ON \
    -DCALVENOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_xls
QT_QPA_PLATFORM=offscreen "$build/bench/xls/bench_xls" "$@"
