#!/usr/bin/env bash
# ROWS rows of six columns to PDF: our PDF writer beside LibreOffice converting the same rows as
# CSV (`soffice --headless --convert-to pdf`, told that the CSV is UTF-8 with commas and
# quotes). Each run is its own process under /usr/bin/time -v (wall time from process start to
# exit, peak memory); ours also at a tenth of the rows, so that memory can be seen to stay flat
# in the row count. A quarter of the names are Greek, Cyrillic and CJK each, so both writers
# embed fonts beyond the standard ones. LibreOffice's start-up (converting a one-row CSV) is
# shown on its own line. Both files' text is checked (pdftotext: the names of sample rows in
# every script, each whole) and their pages are counted.
#   bench/pdf/run.sh [ROWS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
rows=${1:-100000}
runs=${RUNS:-2}
bench_build bench_pdf
bin=$build/bench/pdf/bench_pdf
work=$(mktemp -d)
bench_cleanup+=("rm -rf '$work'")
"$bin" csv "$rows" "$work/rows.csv" >/dev/null
profile=$work/lo-profile
small=$((rows / 10 > 0 ? rows / 10 : 1))
# LibreOffice's CSV filter: comma separated, double quotes, UTF-8 (76), from line 1.
infilter="CSV:44,34,76,1"

"$bin" csv 1 "$work/one.csv" >/dev/null
echo "$rows rows x 6 columns, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "                                             wall (start to exit)  peak RSS"
ours=() theirs=()
measure "ours, $small rows" "$bin" pdf "$small" "$work/small.pdf"
small_kb=$peak_kb
for ((i = 0; i < runs; i++)); do
    measure "ours, $rows rows" "$bin" pdf "$rows" "$work/ours.pdf"
    ours+=("$wall_ms")
    big_kb=$peak_kb
    to=/dev/null measure "soffice --convert-to pdf" soffice --headless \
        "-env:UserInstallation=file://$profile" --infilter="$infilter" --convert-to pdf \
        --outdir "$work" "$work/rows.csv"
    theirs+=("$wall_ms")
done
to=/dev/null measure "soffice start-up (one row)" soffice --headless \
    "-env:UserInstallation=file://$profile" --infilter="$infilter" --convert-to pdf \
    --outdir "$work" "$work/one.csv"
echo "fonts: ours $(pdffonts "$work/ours.pdf" | tail -n +3 | awk '{print $1}' | sort -u | tr '\n' ' ')"
# The names of sample rows (Latin, Greek, Cyrillic, CJK, and the last rows), each looked for
# whole in both files' text.
samples=$( (sed -n '2,9p' "$work/rows.csv"; tail -n 4 "$work/rows.csv") | cut -d, -f2)
for pdf in ours rows; do
    pdftotext -enc UTF-8 "$work/$pdf.pdf" "$work/$pdf.txt"
    missing=0
    while IFS= read -r name; do
        if ! grep -qF -- "$name" "$work/$pdf.txt"; then
            missing=$((missing + 1))
            echo "  $pdf.pdf lacks: $name"
        fi
    done <<<"$samples"
    total=$(wc -l <<<"$samples")
    echo "text: ${pdf/rows/LibreOffice}: $((total - missing)) of $total sample names found whole"
done
echo "pages: ours $(pdfinfo "$work/ours.pdf" | awk '/^Pages/ {print $2}'), LibreOffice $(pdfinfo "$work/rows.pdf" | awk '/^Pages/ {print $2}')"
target "LibreOffice / ours (median wall)" \
    "$(quotient "$(printf '%s\n' "${theirs[@]}" | median)" "$(printf '%s\n' "${ours[@]}" | median)")" ">=" 10
target "peak RSS at $rows rows / at $small rows" "$(quotient "$big_kb" "$small_kb")" "<=" 1.20
