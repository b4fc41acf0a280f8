#!/usr/bin/env bash
# Reads a workbook of ROWS rows × 9 columns (default 65,535) into the importer, no server, ROUNDS
# rounds (default 3), beside python3-xlrd reading every cell of the same file; each run its own
# process. Two workbooks: one the program's XLS writer wrote, and the same rows saved by
# LibreOffice (its own BIFF8: shared strings, RK and MULRK numbers, booleans as formulas). Both
# sides count the read alone, timed and measured the same way inside their process (see below).
# Both readers must find the same number of cells that hold a value, and (in an untimed run of
# each) the same value in every cell, or the script fails. Targets, on each
# workbook: the importer at least 10 times as fast as xlrd, the memory its read adds at most 4
# times the file size.
# What each side's time holds. xlrd: open_workbook (every record read; numbers and dates stay
# floats, each shared string one str object that its cells share) and every cell's value fetched
# and compared with "". The importer: the workbook read, and every cell's value made the text the
# import row holds, as on the user's path (numbers in general format, dates in the import's
# formats, texts copied into the row), and the workbook freed again. So the importer does more
# work than xlrd (the texts xlrd never makes, the freeing); the targets use the times as they
# stand, the stricter comparison for the importer.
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
# "read in MS ms, KIB KiB added" of a reader's output as "MS KIB".
read_figures() { sed -n 's/.*read in \([0-9.]*\) ms, \(-\?[0-9]*\) KiB added.*/\1 \2/p' "$1"; }
rm -rf "$work"
mkdir -p "$work"
"$bin" generate "$work/ours.xls" "$((rows - 1))"
# LibreOffice's own writing of the same rows (a profile folder of its own, no user settings).
soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to \
    'xls:MS Excel 97' --outdir "$work/lo" "$work/ours.xls" >/dev/null 2>&1
mv "$work/lo/ours.xls" "$work/libreoffice.xls"
# Both readers time the read itself inside their process (open the workbook, walk every cell of
# the first sheet), without the process's or interpreter's start-up, and report the memory the
# read added: the peak resident size during the read (reset through /proc/self/clear_refs) over
# the resident size before it.
xlrd_read='
import re, sys, time, xlrd
def kib(key):
    with open("/proc/self/status") as f:
        return int(re.search(key + r":\s*(\d+)", f.read()).group(1))
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
before = kib("VmRSS")
t = time.perf_counter()
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
n = sum(1 for r in range(1, s.nrows) for c in range(s.ncols) if s.cell(r, c).value != "")
ms = (time.perf_counter() - t) * 1000
print(n, "cells; read in %.1f ms, %d KiB added" % (ms, kib("VmHWM") - before))
'
# Every cell that holds a value below the header row as the importer's dump writes it (sheet row,
# column, text), from what xlrd reads: numbers in 15 significant digits, dates in the dump's fixed
# form, booleans true/false, errors their text. Prints the differences; fails on any.
xlrd_compare='
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
s = book.sheet_by_index(0)
def text(c):
    if c.ctype == xlrd.XL_CELL_TEXT:
        return c.value
    if c.ctype == xlrd.XL_CELL_NUMBER:
        return "%.15g" % c.value
    if c.ctype == xlrd.XL_CELL_DATE:
        y, mo, d, h, mi, se = xlrd.xldate_as_tuple(c.value, book.datemode)
        date, time = "%04d-%02d-%02d" % (y, mo, d), "%02d:%02d:%02d" % (h, mi, se)
        if c.value == int(c.value):
            return date
        return time if int(c.value) == 0 else date + " " + time
    if c.ctype == xlrd.XL_CELL_BOOLEAN:
        return "true" if c.value else "false"
    if c.ctype == xlrd.XL_CELL_ERROR:
        return xlrd.error_text_from_code.get(c.value, "?")
    return ""
theirs = {}
for r in range(1, s.nrows):
    for col in range(s.ncols):
        v = text(s.cell(r, col))
        if v != "":
            theirs[(r, col)] = v
ours = {}
with open(sys.argv[2], encoding="utf-8") as f:
    for line in f:
        r, col, v = line.rstrip("\n").split("\t", 2)
        ours[(int(r), int(col))] = v
wrong = sorted(k for k in set(ours) | set(theirs) if ours.get(k) != theirs.get(k))
for k in wrong[:10]:
    print("row %d column %d: importer %r, xlrd %r" % (k[0], k[1], ours.get(k), theirs.get(k)))
print("%d cells compared, %d differ" % (len(theirs), len(wrong)))
sys.exit(1 if wrong else 0)
'
for book in ours libreoffice; do
    file=$work/$book.xls
    size_kb=$(($(stat -c %s "$file") / 1024))
    echo "$book.xls: $rows rows × 9 columns, ${size_kb} KiB"
    for ((i = 1; i <= rounds; i++)); do
        to=$work/$book.importer.out measure "importer" "$bin" read "$file"
        cat "$work/$book.importer.out"
        read_figures "$work/$book.importer.out" >>"$work/$book.importer.times"
        to=$work/$book.xlrd.out measure "python3-xlrd" /usr/bin/python3 -c "$xlrd_read" "$file"
        cat "$work/$book.xlrd.out"
        read_figures "$work/$book.xlrd.out" >>"$work/$book.xlrd.times"
    done
    ours_cells=$(grep -o '[0-9]* cells' "$work/$book.importer.out" | cut -d' ' -f1)
    xlrd_cells=$(grep -o '[0-9]* cells' "$work/$book.xlrd.out" | cut -d' ' -f1)
    if [ "$ours_cells" != "$xlrd_cells" ]; then
        echo "$book.xls: the importer found $ours_cells cells with a value, xlrd $xlrd_cells" >&2
        exit 1
    fi
    "$bin" dump "$file" >"$work/$book.dump"
    if ! /usr/bin/python3 -c "$xlrd_compare" "$file" "$work/$book.dump"; then
        echo "$book.xls: the importer and xlrd read different values" >&2
        exit 1
    fi
    imp_ms=$(awk '{print $1}' "$work/$book.importer.times" | median)
    imp_kb=$(awk '{print $2}' "$work/$book.importer.times" | median)
    xlrd_ms=$(awk '{print $1}' "$work/$book.xlrd.times" | median)
    xlrd_kb=$(awk '{print $2}' "$work/$book.xlrd.times" | median)
    echo "$book.xls: $ours_cells cells each; read itself (median): importer ${imp_ms} ms," \
        "${imp_kb} KiB added; python3-xlrd ${xlrd_ms} ms, ${xlrd_kb} KiB added"
    target "$book.xls speed (xlrd time / importer time)" "$(quotient "$xlrd_ms" "$imp_ms")" ">=" 10
    target "$book.xls memory added / file size" "$(quotient "$imp_kb" "$size_kb")" "<=" 4
done
