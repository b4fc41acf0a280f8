#!/usr/bin/env bash
# Dumps a database holding a table of ROWS rows (default 1,000,000) three ways, to files on the
# same disk, and prints wall time, the dump program's own CPU time and its peak memory side by
# side (median of ROUNDS runs, default 9, as the server reads the table at one of two speeds,
# run by run; the order of the tools turns each round):
#   - our dump writer (bench_dump: extended inserts, one consistent snapshot),
#   - mariadb-dump --single-transaction --extended-insert,
#   - mydumper with one thread.
# Targets: our dump's time at most mariadb-dump's (the median of the rounds' ratios); the memory our dump adds over a dump of an empty database at most 1.5 times what
# mariadb-dump adds over its own (a Qt process holds ~15 MB before it reads a row); mariadb-dump
# streams and may add next to nothing, so its figure counts as at least 1 MiB. Then each SQL dump (ours and
# mariadb-dump's) is restored with the mariadb client into an emptied database and must give the
# same rows (count and checksum of every column) as the table dumped, or the script fails.
#   bench/dump/run.sh [ROWS]
# Uses its own build folder (build-bench) and its own throwaway server.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
rows=${1:-1000000}
rounds=${ROUNDS:-9}
bench_build bench_dump
bench_server dump

work="$build/bench-dump"
rm -rf "$work"
mkdir -p "$work"
chmod 700 "$work"
# mydumper reads the account from a group of its own in the same option file.
cat >>"$cnf" <<CNF
[mydumper]
host=$CALVENOR_TEST_HOST
port=$CALVENOR_TEST_PORT
user=$CALVENOR_TEST_USER
password=$CALVENOR_TEST_PASSWORD
CNF
client=(mariadb --defaults-extra-file="$cnf" --default-character-set=utf8mb4)

db=bench_dump
"${client[@]}" >/dev/null <<SQL
DROP DATABASE IF EXISTS $db;
CREATE DATABASE $db CHARACTER SET utf8mb4;
USE $db;
CREATE TABLE $db.big (id INT PRIMARY KEY, a INT, s VARCHAR(40), d DECIMAL(12,2), t DATETIME,
                      f DOUBLE) ENGINE=InnoDB;
INSERT INTO $db.big SELECT seq, seq * 7 % 1000,
    CONCAT('name ', seq, IF(seq % 100 = 0, ' it''s', '')), seq / 100,
    '2024-01-01' + INTERVAL seq SECOND, seq / 3 FROM seq_1_to_$rows;
ANALYZE TABLE $db.big;
SQL

# run NAME: times one run of a tool, appends "seconds cpu-seconds kilobytes" to $work/NAME.times.
# The tool's last output is removed and the file system synced before the timing: a tool that
# leaves its file in the page cache would otherwise have it written to the disk during the next
# tool's run (ours puts its file on the disk before it names it, and would wait behind it).
run() {
    local name=$1
    rm -rf "$work/out-$name" && mkdir -p "$work/out-$name"
    sync
    case $name in
    calvenor) set -- "$build/bench/dump/bench_dump" "$db" "$work/out-calvenor/dump.sql" ;;
    mariadb-dump) set -- sh -c "mariadb-dump --defaults-extra-file='$cnf' \
        --single-transaction --extended-insert $db > '$work/out-mariadb-dump/dump.sql'" ;;
    mydumper) set -- mydumper --defaults-file="$cnf" --threads 1 -B "$db" \
        -o "$work/out-mydumper" ;;
    esac
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null
    awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' "$work/time" >>"$work/$name.times"
}

# The memory each dump program holds before it reads a row: a dump of an empty database.
"${client[@]}" -e "DROP DATABASE IF EXISTS ${db}_empty; CREATE DATABASE ${db}_empty"
empty_kb() { # TOOL
    local cmd
    case $1 in
    calvenor) cmd=("$build/bench/dump/bench_dump" "${db}_empty" "$work/empty.sql") ;;
    mariadb-dump) cmd=(sh -c "mariadb-dump --defaults-extra-file='$cnf' --single-transaction \
        --extended-insert ${db}_empty > '$work/empty.sql'") ;;
    esac
    /usr/bin/time -f "%M" -o "$work/empty.time" "${cmd[@]}" >/dev/null
    cat "$work/empty.time"
}
calvenor_empty_kb=$(empty_kb calvenor)
mariadb_dump_empty_kb=$(empty_kb mariadb-dump)

# Every round reads the table from the server's buffer pool, the first one too.
table_sum "$db.big" "id, a, s, d, t, f" >/dev/null
tools=(calvenor mariadb-dump mydumper)
echo "$rows rows, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 0 $((rounds - 1))); do
    for k in 0 1 2; do
        run "${tools[$(((round + k) % 3))]}"
    done
done

printf '%-14s %10s %10s %14s %12s\n' tool "time (s)" "CPU (s)" "peak RSS (MB)" "output (MB)"
for name in "${tools[@]}"; do
    t=$(cut -d' ' -f1 "$work/$name.times" | median)
    cpu=$(cut -d' ' -f2 "$work/$name.times" | median)
    rss=$(cut -d' ' -f3 "$work/$name.times" | median | awk '{printf "%.1f", $1 / 1024}')
    size=$(du -sm "$work/out-$name" | cut -f1)
    printf '%-14s %10s %10s %14s %12s\n' "$name" "$t" "$cpu" "$rss" "$size"
done
rss_of() { cut -d' ' -f3 "$work/$1.times" | median; }
show_round_ratios "dump time / mariadb-dump's" "$work/calvenor.times" "$work/mariadb-dump.times"
target "dump time / mariadb-dump --single-transaction's (median of the rounds)" \
    "$(round_ratio "$work/calvenor.times" "$work/mariadb-dump.times")" "<=" 1.0
echo
echo "empty database: calvenor $((calvenor_empty_kb / 1024)) MB, mariadb-dump $((mariadb_dump_empty_kb / 1024)) MB"
ours_added=$(($(rss_of calvenor) - calvenor_empty_kb))
theirs_added=$(($(rss_of mariadb-dump) - mariadb_dump_empty_kb))
echo "memory added over an empty dump: calvenor ${ours_added} KiB, mariadb-dump ${theirs_added} KiB"
target "dump memory added over an empty dump / mariadb-dump's (at least 1 MiB)" \
    "$(quotient "$ours_added" "$((theirs_added > 1024 ? theirs_added : 1024))")" "<=" 1.5

# The dumps restore the rows they were made from.
cols="id, a, s, d, t, f"
expected=$(table_sum "$db.big" "$cols")
for name in calvenor mariadb-dump; do
    "${client[@]}" -e "DROP DATABASE $db; CREATE DATABASE $db CHARACTER SET utf8mb4"
    "${client[@]}" "$db" <"$work/out-$name/dump.sql"
    got=$(table_sum "$db.big" "$cols")
    if [ "$got" != "$expected" ]; then
        echo "$name's dump restores other rows: $got (count crc), the table held $expected" >&2
        exit 1
    fi
    echo "$name's dump restores every row ($expected: count crc)"
done
