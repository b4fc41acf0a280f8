#!/usr/bin/env bash
# Reading a 1,000,000-row table: our paged and fetch-all reads beside `mariadb --batch --quick`,
# each run as its own process under /usr/bin/time for its peak memory.
#   bench/fetch/run.sh [ROWS]      (needs a build with -DCALVENOR_BUILD_BENCH=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${CALVENOR_BUILD_DIR:-$root/build}
rows=${1:-1000000}
"$root/scripts/setup-deps.sh" --bench
cmake -S "$root" -B "$build" -G Ninja -DCALVENOR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_fetch >/dev/null
CALVENOR_GENERAL_LOG=0 "$root/scripts/test-server.sh" start "$build/bench-server" >/dev/null
# shellcheck disable=SC1091
source "$build/bench-server/env"
bin=$build/bench/fetch/bench_fetch

"$bin" setup "$rows"
"$bin" setup 10000

measure() { # label, command...
    local label=$1; shift
    local out
    out=$( { /usr/bin/time -f 'maxrss_kb=%M wall_s=%e' "$@" ; } 2>&1 )
    printf '%-34s %s\n' "$label" "$(echo "$out" | tr '\n' ' ')"
}
client=(mariadb --no-defaults -h "$CALVENOR_TEST_HOST" -P "$CALVENOR_TEST_PORT"
        -u "$CALVENOR_TEST_USER" -p"$CALVENOR_TEST_PASSWORD" --batch --quick)

echo "table bench_fetch.t$rows, $(nproc) cores"
for i in 1 2 3; do
    measure "first 50 rows, paged ($rows)" "$bin" first50 "$rows"
done
measure "first 50 rows, paged (10000)" "$bin" first50 10000
for i in 1 2; do
    measure "mariadb --batch --quick" sh -c "$(printf '%q ' "${client[@]}") -e 'select * from bench_fetch.t$rows' >/dev/null"
    measure "all rows, paged" "$bin" paged "$rows"
    measure "all rows, fetch-all" "$bin" fetchall "$rows"
    measure "all rows, forward only" "$bin" forward "$rows"
done
"$root/scripts/test-server.sh" stop "$build/bench-server"
