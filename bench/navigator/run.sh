#!/usr/bin/env bash
# The main window (offscreen) on one database of 2,000 and one of 10,000 small tables, each run
# its own process under /usr/bin/time -v, RUNS runs (default 3):
#   - expanding the database's "Tables" folder in the navigator: the GUI thread's own time for
#     the expansion and for the folder's rows made and painted (the names are read on a worker);
#   - "Table status" of the database: the read of the status (on a thread of its own, beside
#     `mariadb -e "SHOW TABLE STATUS"` doing the same read; the two take turns at going first),
#     then the window as the user opens it: from opening to the status shown, and the GUI
#     thread's part (the window made, the list and chart filled and painted).
# Every run checks that one node or line per table is shown. Targets at 10,000 tables: the
# folder within 200 ms of GUI-thread time and linear in the count (time per table at most 1.5
# times that at 2,000), the table status shown within 1 s of opening the window, its read
# within the client's time.
#   bench/navigator/run.sh [SMALL [LARGE]]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
small=${1:-2000}
large=${2:-10000}
runs=${RUNS:-3}
bench_build bench_navigator
bench_server navigator
bin=$build/bench/navigator/bench_navigator
runtime=$(mktemp -d)
bench_cleanup+=("rm -rf '$runtime'")
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen
exec 2> >(grep -v --line-buffered propagateSizeHints >&2)

"$bin" setup "$small"
"$bin" setup "$large"
echo "$small and $large tables, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A expand_ms expand_cpu read_ms show_ms show_cpu window_ms total_ms client_ms
for n in "$small" "$large"; do
    e=() ec=() r=() s=() sc=() w=() t=() c=()
    for ((i = 0; i < runs; i++)); do
        out=$(mktemp)
        to=$out measure "navigator, expand Tables ($n)" "$bin" expand "$n"
        e+=("$(sed -n 's/.*gui_ms=\([0-9.]*\).*/\1/p' "$out")")
        ec+=("$(sed -n 's/.*gui_cpu_ms=\([0-9.]*\).*/\1/p' "$out")")
        # The server's caches favour whichever reads second: the client and the window take
        # turns at going first.
        client() {
            to=/dev/null measure "mariadb, SHOW TABLE STATUS ($n)" \
                mariadb --defaults-extra-file="$cnf" --batch -e "SHOW TABLE STATUS FROM bench_nav_$n"
            c+=("$wall_ms")
        }
        ((i % 2)) && client
        to=$out measure "table status ($n)" "$bin" status "$n"
        r+=("$(sed -n 's/.*read_ms=\([0-9.]*\).*/\1/p' "$out")")
        s+=("$(sed -n 's/.*show_ms=\([0-9.]*\).*/\1/p' "$out")")
        sc+=("$(sed -n 's/.*show_cpu_ms=\([0-9.]*\).*/\1/p' "$out")")
        w+=("$(sed -n 's/.*window_ms=\([0-9.]*\).*/\1/p' "$out")")
        t+=("$(sed -n 's/.*total_ms=\([0-9.]*\).*/\1/p' "$out")")
        rm -f "$out"
        ((i % 2)) || client
    done
    expand_ms[$n]=$(printf '%s\n' "${e[@]}" | median)
    expand_cpu[$n]=$(printf '%s\n' "${ec[@]}" | median)
    read_ms[$n]=$(printf '%s\n' "${r[@]}" | median)
    show_ms[$n]=$(printf '%s\n' "${s[@]}" | median)
    show_cpu[$n]=$(printf '%s\n' "${sc[@]}" | median)
    window_ms[$n]=$(printf '%s\n' "${w[@]}" | median)
    total_ms[$n]=$(printf '%s\n' "${t[@]}" | median)
    client_ms[$n]=$(printf '%s\n' "${c[@]}" | median)
done

echo
printf '%-52s %10s %10s\n' "medians of $runs runs, ms" "$small" "$large"
row() { printf '%-52s %10s %10s\n' "$1" "$2" "$3"; }
row "expand Tables (GUI thread, wall)" "${expand_ms[$small]}" "${expand_ms[$large]}"
row "expand Tables (GUI thread, CPU)" "${expand_cpu[$small]}" "${expand_cpu[$large]}"
row "table status: read (own thread)" "${read_ms[$small]}" "${read_ms[$large]}"
row "table status: list and chart shown (GUI thread)" "${show_ms[$small]}" "${show_ms[$large]}"
row "table status: list and chart shown (GUI CPU)" "${show_cpu[$small]}" "${show_cpu[$large]}"
row "table status: window made and painted (GUI thread)" "${window_ms[$small]}" "${window_ms[$large]}"
row "table status: window opened to status shown" "${total_ms[$small]}" "${total_ms[$large]}"
row "mariadb -e 'SHOW TABLE STATUS' (process)" "${client_ms[$small]}" "${client_ms[$large]}"
echo
per_table() { echo "$1 $2" | awk '{printf "%.4f", $1 / $2}'; }
target "expand Tables at $large tables, GUI-thread ms" "${expand_ms[$large]}" "<=" 200
target "expand Tables, time per table at $large / at $small" \
    "$(quotient "$(per_table "${expand_ms[$large]}" "$large")" \
        "$(per_table "${expand_ms[$small]}" "$small")")" "<=" 1.5
target "table status at $large tables (window opened to status shown), ms" \
    "${total_ms[$large]}" "<=" 1000
target "table status read at $large tables / mariadb -e 'SHOW TABLE STATUS'" \
    "$(quotient "${read_ms[$large]}" "${client_ms[$large]}")" "<=" 1.0
