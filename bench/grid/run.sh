#!/usr/bin/env bash
# The data grid frame opening a 1,000,000-row table offscreen: time until the first 50 rows are
# in its model and peak memory, paged and with "FetchAll Records", beside `mariadb --batch
# --quick` reading the same table (piped into head, and whole); then "&Last" read in the
# background: total time, the GUI thread's longest stall and the time Cancel takes. Each run is
# its own process under /usr/bin/time.
#   bench/grid/run.sh [ROWS]      (needs a build with -DCALVENOR_BUILD_BENCH=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${CALVENOR_BUILD_DIR:-$root/build}
rows=${1:-1000000}
"$root/scripts/setup-deps.sh" --bench
cmake -S "$root" -B "$build" -G Ninja -DCALVENOR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_grid >/dev/null
server=$build/bench-grid-server
CALVENOR_GENERAL_LOG=0 "$root/scripts/test-server.sh" start "$server" >/dev/null
trap '"$root/scripts/test-server.sh" stop "$server" >/dev/null' EXIT
# shellcheck disable=SC1091
source "$server/env"
bin=$build/bench/grid/bench_grid
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen

"$bin" setup "$rows"
"$bin" setup 10000

measure() { # label, command...
    local label=$1; shift
    local out
    out=$( { /usr/bin/time -f 'maxrss_kb=%M wall_s=%e' "$@" ; } 2>&1 )
    out=$(echo "$out" | grep -v propagateSizeHints)
    printf '%-40s %s\n' "$label" "$(echo "$out" | tr '\n' ' ')"
}
client="mariadb --no-defaults -h $CALVENOR_TEST_HOST -P $CALVENOR_TEST_PORT -u $CALVENOR_TEST_USER"
client+=" -p$CALVENOR_TEST_PASSWORD --batch --quick"

echo "table bench_grid.t$rows, $(nproc) cores"
for i in 1 2 3; do
    measure "grid, paged ($rows)" "$bin" paged "$rows"
done
measure "grid, paged (10000)" "$bin" paged 10000
measure "mariadb --batch --quick | head -51" sh -c "$client -e 'select * from bench_grid.t$rows' | head -51 >/dev/null"
for i in 1 2; do
    measure "grid, FetchAll Records ($rows)" "$bin" fetchall "$rows"
    measure "mariadb --batch --quick, all rows" sh -c "$client -e 'select * from bench_grid.t$rows' >/dev/null"
done
# "&Last" through its background job: total, longest GUI stall, time for Cancel to stop it.
for i in 1 2; do
    measure "grid, Last in the background ($rows)" "$bin" last "$rows"
done
rm -rf "$runtime"
