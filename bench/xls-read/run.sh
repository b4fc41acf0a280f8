#!/usr/bin/env bash
# Reads a workbook of ROWS rows × 9 columns (default 65,535) into the importer, no server, ROUNDS
# rounds (default 3), beside python3-xlrd reading every cell of the same file; each run its own
# process under /usr/bin/time -v. Two workbooks: one the program's XLS writer wrote, and the same
# rows saved by LibreOffice (its own BIFF8: shared strings, RK and MULRK numbers). xlrd's time is
# counted without the interpreter's start-up (python3 importing xlrd and doing nothing, measured
# the same way, median subtracted). Both readers must find the same number of cells that hold a
# value, or the script fails. Targets, on each workbook: the importer at least 10 times as fast
# as xlrd, its peak memory at most 4 times the file size.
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
"$bin" generate "$work/ours.xls" "$((rows - 1))"
# LibreOffice's own writing of the same rows (a profile folder of its own, no user settings).
soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to \
    'xls:MS Excel 97' --outdir "$work/lo" "$work/ours.xls" >/dev/null 2>&1
mv "$work/lo/ours.xls" "$work/libreoffice.xls"
xlrd_read='
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(sum(1 for r in range(1, s.nrows) for c in range(s.ncols) if s.cell(r, c).value != ""), "cells")
'
for ((i = 1; i <= rounds; i++)); do
    to=/dev/null measure "python3 start-up, import xlrd" /usr/bin/python3 -c "import xlrd"
    echo "$wall_ms" >>"$work/startup.times"
done
startup_ms=$(median <"$work/startup.times")
echo "python3 start-up with xlrd imported: ${startup_ms} ms (taken off xlrd's times)"
for book in ours libreoffice; do
    file=$work/$book.xls
    size_kb=$(($(stat -c %s "$file") / 1024))
    echo "$book.xls: $rows rows × 9 columns, ${size_kb} KiB"
    for ((i = 1; i <= rounds; i++)); do
        to=$work/$book.importer.out measure "importer" "$bin" read "$file"
        echo "$wall_ms $peak_kb" >>"$work/$book.importer.times"
        to=$work/$book.xlrd.out measure "python3-xlrd" /usr/bin/python3 -c "$xlrd_read" "$file"
        echo "$wall_ms $peak_kb" >>"$work/$book.xlrd.times"
    done
    ours_cells=$(grep -o '[0-9]* cells' "$work/$book.importer.out" | cut -d' ' -f1)
    xlrd_cells=$(grep -o '[0-9]* cells' "$work/$book.xlrd.out" | cut -d' ' -f1)
    if [ "$ours_cells" != "$xlrd_cells" ]; then
        echo "$book.xls: the importer found $ours_cells cells with a value, xlrd $xlrd_cells" >&2
        exit 1
    fi
    imp_ms=$(awk '{print $1}' "$work/$book.importer.times" | median)
    imp_kb=$(awk '{print $2}' "$work/$book.importer.times" | median)
    xlrd_ms=$(($(awk '{print $1}' "$work/$book.xlrd.times" | median) - startup_ms))
    echo "$book.xls: $ours_cells cells each; importer ${imp_ms} ms, ${imp_kb} KiB peak;" \
        "python3-xlrd ${xlrd_ms} ms without start-up"
    target "$book.xls speed (xlrd time / importer time)" "$(ratio "$xlrd_ms" "$imp_ms")" ">=" 10
    target "$book.xls peak memory / file size" "$(ratio "$imp_kb" "$size_kb")" "<=" 4
done
