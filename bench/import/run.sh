#!/usr/bin/env bash
# Imports a CSV file of ROWS rows (default 1,000,000) into an empty InnoDB table three ways on the
# same file and the same private server, each run its own process under /usr/bin/time -v (wall
# time, peak memory), ROUNDS rounds (default 5) with the order of the tools turning each round:
#   - the importer (bench_import_csv, Insert All mode),
#   - the import wizard's run path (the wizard's settings, its worker thread and connection,
#     progress messages to the main thread, whose longest block is reported),
#   - the server's LOAD DATA LOCAL INFILE through the mariadb client,
#   - mariadb-import --local.
# After every run the table's row count and checksum are compared with the file's. Prints the
# medians side by side; targets: the wizard's run at least 0.9 times the speed of LOAD DATA LOCAL,
# the importer alone at least as fast as LOAD DATA LOCAL, and the wizard's memory flat (what it
# adds over an empty run no larger at ROWS rows than at a tenth of them, within 20 %). A speed
# target takes each round's ratio (the tools of a round run one right after the other, so a slow
# spell of a shared machine weighs on them alike) and the median of those; the ratio of the
# medians is printed beside it.
# The targets compare whole processes: each tool's start-up, connection, import and end, every
# run on a table emptied by TRUNCATE just before it. The importer and the wizard's run send the
# same statements (one prepared INSERT run in batches of the same sizes, one transaction, one
# COMMIT); the wizard adds a second connection and the file's encoding check. The line "without
# each tool's start-up" is shown for comparison only; no target uses it. Single runs vary by
# +-30 % on a loaded machine: compare builds or tools by alternating runs, not by one run each.
#   bench/import/run.sh [ROWS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
rows=${1:-1000000}
rounds=${ROUNDS:-5}
bench_build bench_import_csv
bench_server import
bin=$build/bench/import/bench_import_csv
work=$build/bench-import
rm -rf "$work"
mkdir -p "$work"

csv=$work/bench_rows.csv # mariadb-import takes the table name from the file name
expected=$("$bin" generate "$csv" "$rows")
sql -e "DROP DATABASE IF EXISTS bench_import; CREATE DATABASE bench_import;
        CREATE TABLE bench_import.bench_rows (id INT PRIMARY KEY, name VARCHAR(60),
        amount DECIMAL(12,2), created DATE) ENGINE=InnoDB"

declare -A names=([importer]="importer (Insert All)" [wizard]="import wizard run"
    [load]="LOAD DATA LOCAL INFILE"
    [mariadb-import]="mariadb-import --local")
run() { # TOOL: one timed run into the emptied table, then the check of what arrived
    local tool=$1 got
    sql -e "TRUNCATE bench_import.bench_rows"
    case $tool in
    importer) measure "${names[$tool]}" "$bin" import "$csv" bench_import bench_rows ;;
    wizard)
        to="$work/wizard.out" measure "${names[$tool]}" "$bin" wizard "$csv" bench_import bench_rows
        cat "$work/wizard.out"
        grep -o 'blocked at most [0-9]*' "$work/wizard.out" | awk '{print $4}' \
            >>"$work/wizard.blocked" ;;
    load) measure "${names[$tool]}" mariadb --defaults-extra-file="$cnf" --local-infile=1 \
        bench_import -e "LOAD DATA LOCAL INFILE '$csv' INTO TABLE bench_rows
        FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"'" ;;
    mariadb-import) measure "${names[$tool]}" mariadb-import --defaults-extra-file="$cnf" \
        --local --silent --fields-terminated-by=, --fields-optionally-enclosed-by='"' \
        bench_import "$csv" ;;
    esac
    got=$(table_sum bench_import.bench_rows "id, name, amount, created")
    if [ "$got" != "$expected" ]; then
        echo "$tool: the table holds \"$got\" (rows, checksum), the file \"$expected\"" >&2
        exit 1
    fi
    echo "$wall_ms $peak_kb" >>"$work/$tool.times"
}

echo "$rows rows, $(du -h "$csv" | cut -f1) of CSV, $(nproc) cores," \
    "load $(cut -d' ' -f1-3 /proc/loadavg)"
tools=(importer wizard load mariadb-import)
for ((round = 0; round < rounds; round++)); do
    for ((k = 0; k < ${#tools[@]}; k++)); do
        run "${tools[$(((round + k) % ${#tools[@]}))]}"
    done
done
echo "every run: $rows rows and the file's checksum in the table"

med_ms() { cut -d' ' -f1 "$work/$1.times" | median; }
med_kb() { cut -d' ' -f2 "$work/$1.times" | median; }
echo
printf '%-28s %9s %11s %12s %10s %12s\n' "median of $rounds runs" ms rows/s "speed x LOAD" \
    "peak MiB" "mem x LOAD"
for tool in "${tools[@]}"; do
    printf '%-28s %9s %11.0f %12s %10.1f %12s\n' "${names[$tool]}" "$(med_ms "$tool")" \
        "$(echo "$rows * 1000 / $(med_ms "$tool")" | bc -l)" \
        "$(ratio "$(med_ms load)" "$(med_ms "$tool")")" \
        "$(echo "$(med_kb "$tool") / 1024" | bc -l)" "$(ratio "$(med_kb "$tool")" "$(med_kb load)")"
done
# Memory the wizard's run adds over an empty run (a one-row file: Qt's and the client library's
# fixed baseline), at a tenth of the rows and at all of them: flat when the two are alike.
tenth=$((rows / 10))
mkdir -p "$work/one" "$work/tenth"
"$bin" generate "$work/one/bench_rows.csv" 1 >/dev/null
"$bin" generate "$work/tenth/bench_rows.csv" "$tenth" >/dev/null
sql -e "TRUNCATE bench_import.bench_rows"
to=/dev/null measure "import wizard run, 1 row" "$bin" wizard "$work/one/bench_rows.csv" \
    bench_import bench_rows
empty_kb=$peak_kb
sql -e "TRUNCATE bench_import.bench_rows"
to=/dev/null measure "import wizard run, $tenth rows" "$bin" wizard \
    "$work/tenth/bench_rows.csv" bench_import bench_rows
added_tenth_kb=$((peak_kb - empty_kb))
added_all_kb=$(($(med_kb wizard) - empty_kb))
printf 'wizard run, memory added over an empty run: %.1f MiB at %s rows, %.1f MiB at %s rows\n' \
    "$(echo "$added_tenth_kb / 1024" | bc -l)" "$tenth" "$(echo "$added_all_kb / 1024" | bc -l)" \
    "$rows"

# Each tool's own start-up and end (a process that loads its libraries and connects; for the
# wizard a whole Qt program, which the user's wizard runs inside of) measured on the one-row file,
# ROUNDS times, and taken off its times: the speed of the import itself, side by side.
for ((round = 0; round < rounds; round++)); do
    for tool in importer wizard load; do
        sql -e "TRUNCATE bench_import.bench_rows"
        case $tool in
        importer) to=/dev/null measure "${names[$tool]}, 1 row" "$bin" import \
            "$work/one/bench_rows.csv" bench_import bench_rows ;;
        wizard) to=/dev/null measure "${names[$tool]}, 1 row" "$bin" wizard \
            "$work/one/bench_rows.csv" bench_import bench_rows ;;
        load) to=/dev/null measure "${names[$tool]}, 1 row" mariadb --defaults-extra-file="$cnf" \
            --local-infile=1 bench_import -e "LOAD DATA LOCAL INFILE '$work/one/bench_rows.csv'
            INTO TABLE bench_rows FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"'" ;;
        esac
        echo "$wall_ms" >>"$work/$tool.one"
    done
done
net_ms() { echo "$(med_ms "$1") - $(median <"$work/$1.one")" | bc; }
printf 'without each tool'"'"'s start-up (median one-row run taken off): LOAD DATA %s ms, wizard run %s ms (%.2f of its speed), importer %s ms (%.2f)\n' \
    "$(net_ms load)" "$(net_ms wizard)" "$(echo "$(net_ms load) / $(net_ms wizard)" | bc -l)" \
    "$(net_ms importer)" "$(echo "$(net_ms load) / $(net_ms importer)" | bc -l)"

# A tool's speed over LOAD DATA's: LOAD DATA's time in a round over the tool's in that round.
for tool in wizard importer; do
    show_round_ratios "${names[$tool]} speed / LOAD DATA LOCAL speed" "$work/load.times" \
        "$work/$tool.times"
done

echo
target "wizard run speed / LOAD DATA LOCAL speed (median of the rounds)" "$(round_ratio "$work/load.times" "$work/wizard.times")" \
    ">=" 0.9
target "wizard run: main thread blocked at most (ms, worst run)" \
    "$(sort -n "$work/wizard.blocked" | tail -1)" "<=" 100
target "importer speed / LOAD DATA LOCAL speed (median of the rounds)" "$(round_ratio "$work/load.times" "$work/importer.times")" \
    ">=" 1.0
target "wizard run: memory added at $rows rows / at $tenth rows" \
    "$(quotient "$added_all_kb" "$((added_tenth_kb > 0 ? added_tenth_kb : 1))")" "<=" 1.2
