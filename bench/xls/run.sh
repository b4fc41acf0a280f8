#!/usr/bin/env bash
# Builds the XLS benchmark and runs it: 65,535 rows x 9 mixed columns to XLS, side by side with
# libxlsxwriter writing the same rows to XLSX in its constant-memory mode. The XLSX file is a
# deflate-compressed zip and the XLS file is not, so the XLSX time includes compression
# (libxlsxwriter cannot store its parts uncompressed). Then the two workbooks are read back with
# python3-xlrd and must hold the same cells (numbers equal within 1e-13 of their size, which a
# lost digit exceeds and a date serial rounded to the nearer double does not; text equal), or the
# script fails.
#   bench/xls/run.sh [rows]      (default 65535)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
bench_build bench_xls
work=$build/bench-xls
rm -rf "$work"
mkdir -p "$work"
QT_QPA_PLATFORM=offscreen "$build/bench/xls/bench_xls" "${1:-65535}" "$work"
/usr/bin/python3 - "$work/bench.xls" "$work/bench.xlsx" <<'PY'
import sys, xlrd
a = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
b = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
def norm(cell):
    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return ""
    if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE, xlrd.XL_CELL_BOOLEAN):
        return float(cell.value)
    return cell.value
def same(x, y):
    # A whole number beyond 2**53 may go in as text on one side and as an exact number on the other.
    if isinstance(x, float) != isinstance(y, float):
        number, text = (x, y) if isinstance(x, float) else (y, x)
        return number == int(number) and text.lstrip("-").isdigit() and int(text) == int(number)
    if isinstance(x, float) and isinstance(y, float):
        return abs(x - y) <= 1e-13 * max(1.0, abs(x), abs(y))
    return x == y
if (a.nrows, a.ncols) != (b.nrows, b.ncols):
    sys.exit("the workbooks differ in size: %dx%d and %dx%d" % (a.nrows, a.ncols, b.nrows, b.ncols))
for r in range(a.nrows):
    for c in range(a.ncols):
        x, y = norm(a.cell(r, c)), norm(b.cell(r, c))
        if not same(x, y):
            sys.exit("cell %d,%d differs: XLS %r, XLSX %r" % (r + 1, c + 1, x, y))
print("the XLS and XLSX workbooks hold the same %d x %d cells" % (a.nrows, a.ncols))
PY
