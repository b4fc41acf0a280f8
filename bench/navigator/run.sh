#!/usr/bin/env bash
# The main window (offscreen) on one database of 2,000 and one of 10,000 small tables (InnoDB,
# and for the table status MyISAM as well), each run its own process under /usr/bin/time -v,
# RUNS runs (default 3):
#   - expanding the database's "Tables" folder in the navigator: the GUI thread's own time for
#     the expansion and for the folder's rows made and painted (the names are read on a worker);
#   - "Table status" of the database: the read of the status (on a thread of its own, beside
#     `mariadb -e "SHOW TABLE STATUS"` doing the same read just before it),
#     then the window as the user opens it: from opening to the first tables shown (the status
#     of a database of many tables comes in parts) and to the whole status with its totals, and
#     the GUI thread's part (the window made; the parts, totals and chart shown and painted: all
#     of them, and the longest one).
# The table status runs twice: on the server as installed (its table caches far smaller than
# the table count, so every read opens each table anew) and on the server set up for this many
# tables (table_definition_cache and table_open_cache above the count, filled by one read;
# InnoDB only).
# Every run checks that one node or line per table is shown. Targets at 10,000 tables: the
# folder within 200 ms of GUI-thread time and linear in the count (time per table at most 1.5
# times that at 2,000); the table status shown (its first tables) within 1 s of opening the
# window (on either server), the GUI thread's whole part of showing it within 100 ms, its read
# within the client's time, for either engine.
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

for engine in InnoDB MyISAM; do
    "$bin" setup "$small" $engine
    "$bin" setup "$large" $engine
done
echo "$small and $large tables, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A expand_ms expand_cpu read_ms show_ms show_cpu longest_ms window_ms first_ms total_ms client_ms
# The database of N tables of ENGINE.
database() { if [ "$2" = MyISAM ]; then echo "bench_nav_myisam_$1"; else echo "bench_nav_$1"; fi; }
# One round of table status at N tables of ENGINE: RUNS runs of the window's process beside the
# client, the medians kept under KEY.
status_round() {
    local n=$1 key=$2 engine=$3 out db
    db=$(database "$n" "$engine")
    local r=() s=() sc=() l=() w=() f=() t=() c=()
    # With the server's table cache smaller than the database, a read finds in it the tables
    # the read before it left, when that one opened them in another order: our process reads by
    # name (its read, then its window's), the client in the order of the server's directory
    # listing. The client reads first in every round, so each read follows one in the other
    # order: the client our window's of the round before, our read the client's.
    client() {
        to=/dev/null measure "mariadb, SHOW TABLE STATUS ($n, $key)" \
            mariadb --defaults-extra-file="$cnf" --batch -e "SHOW TABLE STATUS FROM $db"
        c+=("$wall_ms")
    }
    for ((i = 0; i < runs; i++)); do
        out=$(mktemp)
        client
        to=$out measure "table status ($n, $key)" "$bin" status "$n" "$engine"
        r+=("$(sed -n 's/.*read_ms=\([0-9.]*\).*/\1/p' "$out")")
        s+=("$(sed -n 's/.* show_ms=\([0-9.]*\).*/\1/p' "$out")")
        sc+=("$(sed -n 's/.*show_cpu_ms=\([0-9.]*\).*/\1/p' "$out")")
        l+=("$(sed -n 's/.*longest_show_ms=\([0-9.]*\).*/\1/p' "$out")")
        f+=("$(sed -n 's/.*first_ms=\([0-9.]*\).*/\1/p' "$out")")
        w+=("$(sed -n 's/.*window_ms=\([0-9.]*\).*/\1/p' "$out")")
        t+=("$(sed -n 's/.*total_ms=\([0-9.]*\).*/\1/p' "$out")")
        rm -f "$out"
    done
    read_ms[$key]=$(printf '%s\n' "${r[@]}" | median)
    show_ms[$key]=$(printf '%s\n' "${s[@]}" | median)
    show_cpu[$key]=$(printf '%s\n' "${sc[@]}" | median)
    longest_ms[$key]=$(printf '%s\n' "${l[@]}" | median)
    first_ms[$key]=$(printf '%s\n' "${f[@]}" | median)
    window_ms[$key]=$(printf '%s\n' "${w[@]}" | median)
    total_ms[$key]=$(printf '%s\n' "${t[@]}" | median)
    client_ms[$key]=$(printf '%s\n' "${c[@]}" | median)
}

for n in "$small" "$large"; do
    e=() ec=()
    for ((i = 0; i < runs; i++)); do
        out=$(mktemp)
        to=$out measure "navigator, expand Tables ($n)" "$bin" expand "$n"
        e+=("$(sed -n 's/.*gui_ms=\([0-9.]*\).*/\1/p' "$out")")
        ec+=("$(sed -n 's/.*gui_cpu_ms=\([0-9.]*\).*/\1/p' "$out")")
        rm -f "$out"
    done
    expand_ms[$n]=$(printf '%s\n' "${e[@]}" | median)
    expand_cpu[$n]=$(printf '%s\n' "${ec[@]}" | median)
done
# The server as installed: its table caches (table_definition_cache, table_open_cache) hold
# far fewer tables than the database has, so every status read opens each table anew.
caches() { sql -N -e "SELECT @@table_definition_cache, @@table_open_cache" | tr '\t' '/'; }
default_caches=$(caches)
for engine in InnoDB MyISAM; do
    for n in "$small" "$large"; do status_round "$n" "$n/$engine" "$engine"; done
done
# The server set up as one that holds this many tables would be: caches larger than the
# table count. One read of each database first fills them, as the server's own use would.
# InnoDB only: MyISAM keeps two files open per cached table, past what the benchmark's server
# may open.
sql -e "SET GLOBAL table_definition_cache = $((large + 1000)), table_open_cache = $((large + 1000))"
tuned_caches=$(caches)
for engine in InnoDB; do
    for n in "$small" "$large"; do
        sql -e "SHOW TABLE STATUS FROM $(database "$n" "$engine")" >/dev/null
        status_round "$n" "$n/$engine/tuned" "$engine"
    done
done
echo "load after the runs $(cut -d' ' -f1-3 /proc/loadavg)"

echo
printf '%-60s %10s %10s\n' "medians of $runs runs, ms" "$small" "$large"
row() { printf '%-60s %10s %10s\n' "$1" "$2" "$3"; }
row "expand Tables (GUI thread, wall)" "${expand_ms[$small]}" "${expand_ms[$large]}"
row "expand Tables (GUI thread, CPU)" "${expand_cpu[$small]}" "${expand_cpu[$large]}"
for engine in InnoDB MyISAM; do
    for k in "" /tuned; do
        [ "$engine/$k" = MyISAM//tuned ] && continue
        if [ -z "$k" ]; then
            echo "table status, $engine, server's table caches as installed ($default_caches):"
        else
            echo "table status, $engine, server's table caches above the table count ($tuned_caches):"
        fi
        e=/$engine$k
        row "  read (own thread)" "${read_ms[$small$e]}" "${read_ms[$large$e]}"
        row "  mariadb -e 'SHOW TABLE STATUS' (process)" "${client_ms[$small$e]}" "${client_ms[$large$e]}"
        row "  window made and painted (GUI thread)" "${window_ms[$small$e]}" "${window_ms[$large$e]}"
        row "  parts, totals and chart shown (GUI thread, wall)" "${show_ms[$small$e]}" "${show_ms[$large$e]}"
        row "  parts, totals and chart shown (GUI thread, CPU)" "${show_cpu[$small$e]}" "${show_cpu[$large$e]}"
        row "  longest of them (GUI thread, wall)" "${longest_ms[$small$e]}" "${longest_ms[$large$e]}"
        row "  window opened to first tables shown" "${first_ms[$small$e]}" "${first_ms[$large$e]}"
        row "  window opened to whole status shown" "${total_ms[$small$e]}" "${total_ms[$large$e]}"
    done
done
echo
per_table() { echo "$1 $2" | awk '{printf "%.4f", $1 / $2}'; }
target "expand Tables at $large tables, GUI-thread ms" "${expand_ms[$large]}" "<=" 200
target "expand Tables, time per table at $large / at $small" \
    "$(quotient "$(per_table "${expand_ms[$large]}" "$large")" \
        "$(per_table "${expand_ms[$small]}" "$small")")" "<=" 1.5
for engine in InnoDB MyISAM; do
    e=/$engine
    target "table status, $engine, at $large tables (window opened to first tables shown), ms" \
        "${first_ms[$large$e]}" "<=" 1000
    target "table status, $engine: GUI thread's part at $large tables (parts, totals, chart), ms" \
        "${show_ms[$large$e]}" "<=" 100
    target "table status, $engine, read at $large tables / mariadb -e 'SHOW TABLE STATUS'" \
        "$(quotient "${read_ms[$large$e]}" "${client_ms[$large$e]}")" "<=" 1.0
done
target "table status, InnoDB, at $large tables, caches above the table count (first shown), ms" \
    "${first_ms[$large/InnoDB/tuned]}" "<=" 1000
target "table status, InnoDB, read at $large tables / mariadb, caches above the table count" \
    "$(quotient "${read_ms[$large/InnoDB/tuned]}" "${client_ms[$large/InnoDB/tuned]}")" "<=" 1.0
