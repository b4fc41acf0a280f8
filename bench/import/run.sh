#!/usr/bin/env bash
# Times a CSV import of ROWS rows (default 1,000,000) into an empty InnoDB table three ways on
# the same file and the same private server: the importer (Insert All mode), the server's
# LOAD DATA LOCAL INFILE through the mariadb client, and mariadb-import.
#   bench/import/run.sh [ROWS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
rows=${1:-1000000}
build=${CALVENOR_BENCH_BUILD_DIR:-$root/build-bench}
scripts/setup-deps.sh --bench
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCALVENOR_BUILD_BENCH=ON \
    -DCALVENOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_import_csv >/dev/null

CALVENOR_GENERAL_LOG=0 scripts/test-server.sh start "$build/bench-server" >/dev/null
trap 'scripts/test-server.sh stop "$build/bench-server"' EXIT
# shellcheck disable=SC1091
source "$build/bench-server/env"

# The clients read the account from a file of their own, not from the command line.
work="$build/bench-import"
mkdir -p "$work"
cnf="$work/client.cnf"
umask 077
cat >"$cnf" <<CNF
[client]
host=$CALVENOR_TEST_HOST
port=$CALVENOR_TEST_PORT
user=$CALVENOR_TEST_USER
password=$CALVENOR_TEST_PASSWORD
default-character-set=utf8mb4
CNF
umask 022

csv="$work/bench_rows.csv" # mariadb-import takes the table name from the file name
"$build/bench/import/bench_import_csv" generate "$csv" "$rows"
sql() { mariadb --defaults-file="$cnf" "$@"; }
sql -e "DROP DATABASE IF EXISTS bench_import; CREATE DATABASE bench_import;
        CREATE TABLE bench_import.bench_rows (id INT PRIMARY KEY, name VARCHAR(60),
        amount DECIMAL(12,2), created DATE) ENGINE=InnoDB"
empty="mariadb --defaults-file=$cnf -e 'TRUNCATE bench_import.bench_rows'"

echo "$rows rows, $(du -h "$csv" | cut -f1) of CSV, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine --runs "${CALVENOR_BENCH_RUNS:-3}" --prepare "$empty" --export-markdown "$work/result.md" \
    -n importer "$build/bench/import/bench_import_csv import $csv bench_import bench_rows" \
    -n "LOAD DATA LOCAL INFILE" "mariadb --defaults-file=$cnf --local-infile=1 bench_import -e \"LOAD DATA LOCAL INFILE '$csv' INTO TABLE bench_rows FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\\\"'\"" \
    -n mariadb-import "mariadb-import --defaults-file=$cnf --local --silent --fields-terminated-by=, --fields-optionally-enclosed-by='\"' bench_import $csv"
sql -N -e "SELECT COUNT(*) FROM bench_import.bench_rows" | grep -qx "$rows" ||
    { echo "the last run did not import every row" >&2; exit 1; }
cat "$work/result.md"
