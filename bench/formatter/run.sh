#!/usr/bin/env bash
# Formats generated scripts of 500 and 50,000 statements three ways and prints the times side by
# side (median of ROUNDS in-process runs, default 5; one run of the slow tools on 50,000):
#   - our formatter (bench_formatter, parse and layout with the shipped settings file),
#   - the npm package sql-formatter, language "plsql", in-process under Node,
#   - Debian's pg_format command (its start-up time is shown on its own line).
# Targets: at least 30 times faster than sql-formatter on 500 statements, and 50,000 statements
# within 120 times our 500-statement time. Uses its own build folder (build-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
scripts/setup-deps.sh --bench
build=${CALVENOR_BENCH_BUILD_DIR:-$root/build-bench}
rounds=${ROUNDS:-5}
pg_timeout=${PG_TIMEOUT:-900}
cmake -S . -B "$build" -G Ninja -DCALVENOR_BUILD_BENCH=ON -DCALVENOR_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_formatter -j"$(nproc)" >/dev/null

work="$build/bench-formatter"
mkdir -p "$work"
here="$root/bench/formatter"
# sql-formatter lives in a folder of this benchmark only.
if [ ! -d "$work/node/node_modules/sql-formatter" ]; then
    npm install --silent --no-audit --no-fund --prefix "$work/node" sql-formatter@15 >/dev/null
fi
export NODE_PATH="$work/node/node_modules"

node "$here/gen-script.js" 500 >"$work/s500.sql"
node "$here/gen-script.js" 50000 >"$work/s50000.sql"
node "$here/gen-script.js" 1 >"$work/s1.sql"
settings="$root/src/resources/formatter/conf-formatter.xml"

# seconds of one command, wall clock
wall() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || return 1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
pg_ms() { # file runs
    local f=$1 n=$2 i t
    for ((i = 0; i < n; i++)); do
        if t=$(wall timeout "$pg_timeout" pg_format -o "$work/pg.out" "$f"); then
            echo "$t * 1000" | bc -l
        else
            echo "timeout"
            return
        fi
    done | median
}

ours500=$("$build/bench/formatter/bench_formatter" "$work/s500.sql" "$settings" "$rounds" "$work/ours500.out")
ours50k=$("$build/bench/formatter/bench_formatter" "$work/s50000.sql" "$settings" 3 "$work/ours50000.out")
sqlf500=$(node "$here/sql-formatter-bench.js" "$work/s500.sql" "$rounds")
sqlf50k=$(node "$here/sql-formatter-bench.js" "$work/s50000.sql" 1)
pgstart=$(pg_ms "$work/s1.sql" 3)
pg500=$(pg_ms "$work/s500.sql" 3)
pg50k=$(pg_ms "$work/s50000.sql" 1)

printf '%-34s %14s %16s\n' "milliseconds (median)" "500 statements" "50,000 statements"
printf '%-34s %14s %16s\n' "ours (bench_formatter, in-process)" "$ours500" "$ours50k"
printf '%-34s %14s %16s\n' "sql-formatter plsql (Node, in-process)" "$sqlf500" "$sqlf50k"
printf '%-34s %14s %16s\n' "pg_format (command)" "$pg500" "$pg50k"
printf '%-34s %14s\n' "pg_format start-up (1 statement)" "$pgstart"
printf 'input: %s bytes and %s bytes\n' "$(wc -c <"$work/s500.sql")" "$(wc -c <"$work/s50000.sql")"
printf 'sql-formatter / ours on 500: %.1f times (target: at least 30)\n' "$(echo "$sqlf500 / $ours500" | bc -l)"
printf 'ours 50,000 / ours 500: %.1f (target: at most 120)\n' "$(echo "$ours50k / $ours500" | bc -l)"
