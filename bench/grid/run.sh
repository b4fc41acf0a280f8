#!/usr/bin/env bash
# The data grid frame opening a 1,000,000-row table offscreen, each run its own process under
# /usr/bin/time -v (wall time from process start to exit, peak memory):
#   - first rows: the paged grid, which exits as soon as its first 50 rows are painted, beside
#     `mariadb --batch --quick` asked for `SELECT ... LIMIT 50` (a client that stops after them);
#     both figures run from process start, so start-up and connecting count on both sides;
#   - all rows: the grid with "FetchAll Records" beside `mariadb --batch --quick` reading the
#     whole table;
#   - "&Last" read in the background: total time, the GUI thread's longest stall and the time
#     Cancel takes. Target: no stall of the GUI thread above 50 ms in either run.
# The outside client runs as many times as ours (RUNS, default 3), turn about with it.
#   bench/grid/run.sh [ROWS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
rows=${1:-1000000}
runs=${RUNS:-3}
bench_build bench_grid
bench_server grid
bin=$build/bench/grid/bench_grid
runtime=$(mktemp -d)
bench_cleanup+=("rm -rf '$runtime'")
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen
# The offscreen platform's warning about size hints says nothing about the grid.
exec 2> >(grep -v --line-buffered propagateSizeHints >&2)

"$bin" setup "$rows"
"$bin" setup 10000
client=(mariadb --defaults-extra-file="$cnf" --batch --quick)

echo "table bench_grid.t$rows, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "                                             wall (start to exit)  peak RSS"
ours_first=() theirs_first=() ours_first_kb=() theirs_first_kb=()
for ((i = 0; i < runs; i++)); do
    measure "grid, first 50 rows painted ($rows)" "$bin" paged "$rows"
    ours_first+=("$wall_ms") ours_first_kb+=("$peak_kb")
    to=/dev/null measure "mariadb --batch --quick, LIMIT 50" \
        "${client[@]}" -e "select * from bench_grid.t$rows limit 50"
    theirs_first+=("$wall_ms") theirs_first_kb+=("$peak_kb")
done
measure "grid, first 50 rows painted (10000)" "$bin" paged 10000

ours_all=() theirs_all=()
for ((i = 0; i < runs; i++)); do
    measure "grid, FetchAll Records ($rows)" "$bin" fetchall "$rows"
    ours_all+=("$wall_ms")
    to=/dev/null measure "mariadb --batch --quick, all rows" \
        "${client[@]}" -e "select * from bench_grid.t$rows"
    theirs_all+=("$wall_ms")
done

# "&Last" through its background job: total, longest GUI stall, time for Cancel to stop it.
last_out=$(mktemp)
bench_cleanup+=("rm -f '$last_out'")
worst_stall=0
for ((i = 0; i < 2; i++)); do
    to=$last_out measure "grid, Last in the background ($rows)" "$bin" last "$rows"
    cat "$last_out"
    stall=$(sed -n 's/.*longest_stall_ms=\([0-9.]*\).*/\1/p' "$last_out")
    worst_stall=$(awk -v a="$worst_stall" -v b="$stall" 'BEGIN { print (b > a) ? b : a }')
done

med() { printf '%s\n' "$@" | median; }
echo
echo "medians of $runs runs             ours      mariadb     ours / mariadb"
printf 'first 50 rows, ms          %10s %12s %12s\n' "$(med "${ours_first[@]}")" \
    "$(med "${theirs_first[@]}")" "$(ratio "$(med "${ours_first[@]}")" "$(med "${theirs_first[@]}")")"
printf 'first 50 rows, peak MiB    %10s %12s %12s\n' \
    "$(med "${ours_first_kb[@]}" | awk '{printf "%.1f", $1 / 1024}')" \
    "$(med "${theirs_first_kb[@]}" | awk '{printf "%.1f", $1 / 1024}')" \
    "$(ratio "$(med "${ours_first_kb[@]}")" "$(med "${theirs_first_kb[@]}")")"
printf 'all rows, ms               %10s %12s %12s\n' "$(med "${ours_all[@]}")" \
    "$(med "${theirs_all[@]}")" "$(ratio "$(med "${ours_all[@]}")" "$(med "${theirs_all[@]}")")"
target "Last in the background: longest GUI-thread stall (ms, worst of 2 runs)" "$worst_stall" "<=" 50
