#!/usr/bin/env bash
# Reads a workbook of ROWS rows × 9 columns (default 65,535, written by the program's XLS writer)
# into the importer, no server, ROUNDS rounds (default 3), beside python3-xlrd reading every cell
# of the same file; each run its own process under /usr/bin/time -v. Prints the medians; targets:
# the importer at least 10 times as fast as xlrd, its peak memory at most 4 times the file size.
#   bench/xls-read/run.sh [ROWS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
rows=${1:-65535}
rounds=${ROUNDS:-3}
bench_build bench_xls_read
bin=$build/bench/xls-read/bench_xls_read
work=$build/bench-xls-read
rm -rf "$work"
mkdir -p "$work"
file=$work/rows.xls
"$bin" generate "$file" "$((rows - 1))"
size_kb=$(($(stat -c %s "$file") / 1024))
echo "$rows rows × 9 columns, ${size_kb} KiB of workbook"
for ((i = 1; i <= rounds; i++)); do
    measure "importer" "$bin" read "$file"
    echo "$wall_ms $peak_kb" >>"$work/importer.times"
    measure "python3-xlrd" /usr/bin/python3 -c "
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(sum(1 for r in range(s.nrows) for c in range(s.ncols) if s.cell(r, c).value != ''), 'cells')
" "$file"
    echo "$wall_ms $peak_kb" >>"$work/xlrd.times"
done
imp_ms=$(awk '{print $1}' "$work/importer.times" | median)
imp_kb=$(awk '{print $2}' "$work/importer.times" | median)
xlrd_ms=$(awk '{print $1}' "$work/xlrd.times" | median)
echo "importer: ${imp_ms} ms, ${imp_kb} KiB peak; python3-xlrd: ${xlrd_ms} ms"
target "speed (xlrd time / importer time)" "$(ratio "$xlrd_ms" "$imp_ms")" ">=" 10
target "peak memory / file size" "$(ratio "$imp_kb" "$size_kb")" "<=" 4
