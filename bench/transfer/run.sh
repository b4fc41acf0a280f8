#!/usr/bin/env bash
# Transfers a table of ROWS rows (default 1,000,000) from one private server to a second one,
# structure and data, two ways, and prints wall time and peak memory side by side (median of
# ROUNDS runs, default 3; the order of the tools turns each round):
#   - our database transfer (bench_transfer: the dump streamed statement by statement into the
#     target connection),
#   - mariadb-dump --single-transaction --quick | mariadb, between the same servers (its peak
#     memory is the sum of the two processes').
# Targets: our time at most that of the pipe; our peak memory flat (under 64 MiB, whatever
# the table's size).
#   bench/transfer/run.sh [ROWS]
# Uses its own build folder (build-bench) and its own two throwaway servers.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
rows=${1:-1000000}
rounds=${ROUNDS:-3}
bench_build bench_transfer

bench_server transfer-target
export CALVENOR_TARGET_HOST=$CALVENOR_TEST_HOST CALVENOR_TARGET_PORT=$CALVENOR_TEST_PORT \
    CALVENOR_TARGET_USER=$CALVENOR_TEST_USER CALVENOR_TARGET_PASSWORD=$CALVENOR_TEST_PASSWORD
target_cnf=$cnf
bench_server transfer-source
source_cnf=$cnf

work=$(mktemp -d)
bench_cleanup+=("rm -rf '$work'")
db=bench_transfer
sql >/dev/null <<SQL
DROP DATABASE IF EXISTS $db;
CREATE DATABASE $db CHARACTER SET utf8mb4;
USE $db;
CREATE TABLE $db.big (id INT PRIMARY KEY, a INT, s VARCHAR(40), d DECIMAL(12,2), t DATETIME,
                      f DOUBLE) ENGINE=InnoDB;
INSERT INTO $db.big SELECT seq, seq * 7 % 1000,
    CONCAT('name ', seq, IF(seq % 100 = 0, ' it''s', '')), seq / 100,
    '2024-01-01' + INTERVAL seq SECOND, seq / 3 FROM seq_1_to_$rows;
SQL
expected=$(table_sum $db.big "id, a, s, d, t, f")
tsql() { mariadb --defaults-extra-file="$target_cnf" "$@"; }

fresh_target() {
    tsql -e "DROP DATABASE IF EXISTS $db; CREATE DATABASE $db CHARACTER SET utf8mb4"
}

check_target() {
    local got
    got=$(cnf=$target_cnf table_sum $db.big "id, a, s, d, t, f")
    [ "$got" = "$expected" ] || { echo "$1: the target holds $got, not $expected" >&2; exit 1; }
}

declare -A times mems
run() {
    local name=$1
    fresh_target
    case $name in
    calvenor) measure "$name" "$build/bench/transfer/bench_transfer" "$db" "$db" big ;;
    pipe)
        # Both ends of the pipe hold memory at once: its peak is the sum of theirs (time -v of
        # the shell reports only the larger one).
        local dump_kb=$work/dump.kb load_kb=$work/load.kb
        measure "$name" sh -c "/usr/bin/time -f %M -o '$dump_kb' mariadb-dump \
            --defaults-extra-file='$source_cnf' --single-transaction --quick $db |
            /usr/bin/time -f %M -o '$load_kb' mariadb --defaults-extra-file='$target_cnf' $db"
        peak_kb=$(($(tail -1 "$dump_kb") + $(tail -1 "$load_kb")))
        echo "  pipe peak memory, both processes: $(echo "$peak_kb / 1024" | bc -l | xargs printf '%.1f') MiB" ;;
    esac
    check_target "$name"
    times[$name]+="$wall_ms "
    mems[$name]+="$peak_kb "
}

tools=(calvenor pipe)
echo "$rows rows, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 0 $((rounds - 1))); do
    for k in 0 1; do
        run "${tools[$(((round + k) % 2))]}"
    done
done

printf '\n%-10s %10s %14s\n' tool "time (ms)" "peak RSS (MiB)"
for name in "${tools[@]}"; do
    t=$(echo "${times[$name]}" | tr ' ' '\n' | grep . | median)
    m=$(echo "${mems[$name]}" | tr ' ' '\n' | grep . | median)
    printf '%-10s %10s %14.1f\n' "$name" "$t" "$(echo "$m / 1024" | bc -l)"
done
ours_t=$(echo "${times[calvenor]}" | tr ' ' '\n' | grep . | median)
pipe_t=$(echo "${times[pipe]}" | tr ' ' '\n' | grep . | median)
ours_m=$(echo "${mems[calvenor]}" | tr ' ' '\n' | grep . | median)
echo
# The unrounded ratio decides (1.0002 is slower than the pipe).
target "transfer time / mariadb-dump | mariadb" \
    "$(quotient "$ours_t" "$pipe_t")" "<=" 1.0
target "transfer peak memory (MiB)" "$(quotient "$ours_m" 1024)" "<=" 64
