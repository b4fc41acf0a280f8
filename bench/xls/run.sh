#!/usr/bin/env bash
# Builds the XLS benchmark and runs it: 65,535 rows x 9 mixed columns to XLS, side by side with
# libxlsxwriter writing the same rows to XLSX in its constant-memory mode.
#   bench/xls/run.sh [rows]      (default 65535)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
bench_build bench_xls
QT_QPA_PLATFORM=offscreen "$build/bench/xls/bench_xls" "$@"
