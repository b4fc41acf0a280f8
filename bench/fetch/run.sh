#!/usr/bin/env bash
# Reading a 1,000,000-row table through the data-access layer: the first 50 rows of a paged read
# beside `mariadb --batch --quick` asked for `SELECT ... LIMIT 50`, then every row paged, fetched
# all at open and forward only beside `mariadb --batch --quick` reading the whole table. Each run
# is its own process under /usr/bin/time -v (wall time from process start to exit, peak memory);
# the outside client runs as many times as ours (RUNS, default 2), turn about with it.
#   bench/fetch/run.sh [ROWS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
rows=${1:-1000000}
runs=${RUNS:-2}
bench_build bench_fetch
bench_server fetch
bin=$build/bench/fetch/bench_fetch

"$bin" setup "$rows"
"$bin" setup 10000
client=(mariadb --defaults-extra-file="$cnf" --batch --quick)

echo "table bench_fetch.t$rows, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "                                             wall (start to exit)  peak RSS"
for ((i = 0; i < runs; i++)); do
    measure "first 50 rows, paged ($rows)" "$bin" first50 "$rows"
    to=/dev/null measure "mariadb --batch --quick, LIMIT 50" \
        "${client[@]}" -e "select * from bench_fetch.t$rows limit 50"
done
measure "first 50 rows, paged (10000)" "$bin" first50 10000
for ((i = 0; i < runs; i++)); do
    to=/dev/null measure "mariadb --batch --quick, all rows" \
        "${client[@]}" -e "select * from bench_fetch.t$rows"
    measure "all rows, paged" "$bin" paged "$rows"
    measure "all rows, fetch-all" "$bin" fetchall "$rows"
    measure "all rows, forward only" "$bin" forward "$rows"
done
