# shellcheck shell=bash
# Helpers shared by the benchmarks' run.sh scripts; sourced, not run. A script sets `root` (the
# source tree) before sourcing it. What it gives:
#   bench_build TARGET...     install the benchmark tools, configure the Release build folder
#                             ($build, default build-bench) and build the targets
#   bench_server NAME         start a private server in $build/bench-NAME-server, stopped on any
#                             exit of the script; source its env; write $cnf, an option file
#                             (mode 600) holding the account, for the outside clients
#   measure LABEL CMD...      run CMD as its own process under /usr/bin/time -v; sets
#                             $wall_ms (from the shell, process start to exit) and $peak_kb
#                             and prints one line with both and the start of what CMD printed;
#                             to=FILE measure ... sends CMD's output to FILE instead; fails
#                             when CMD fails
#   median                    the median of the numbers on stdin
#   ratio A B                 A / B with two decimals, for the eye
#   quotient A B              "A/B", a ratio for target to work out unrounded
#   target LABEL VALUE OP LIMIT   prints "LABEL: VALUE (target OP LIMIT) met|NOT met"; OP is
#                             <=, <, >= or >; VALUE is a number or a quotient "A/B", whose
#                             unrounded value decides (1.0002 is not <= 1.0) and which is
#                             shown with four decimals; a quotient by zero is never met
#   table_sum DB.TABLE COLS   "count crc" of the table: row count and a sum of CRC32 over the
#                             columns, the same for the same rows in any order

build=${CALVENOR_BENCH_BUILD_DIR:-$root/build-bench}

bench_build() {
    "$root/scripts/setup-deps.sh" --bench
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCALVENOR_BUILD_BENCH=ON \
        -DCALVENOR_BUILD_TESTS=OFF >/dev/null
    local log
    # CMAKE_BUILD_PARALLEL_LEVEL sets the jobs; the compiler's messages only when it fails.
    if ! log=$(cmake --build "$build" --target "$@" 2>&1); then
        echo "$log" | grep -v '^\[' >&2
        return 1
    fi
}

bench_cleanup=()
bench_on_exit() {
    local step
    for step in "${bench_cleanup[@]}"; do eval "$step" || true; done
}
trap bench_on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

bench_server() {
    local server=$build/bench-$1-server
    bench_cleanup+=("'$root/scripts/test-server.sh' stop '$server' >/dev/null 2>&1")
    CALVENOR_GENERAL_LOG=0 "$root/scripts/test-server.sh" start "$server" >/dev/null
    # shellcheck disable=SC1091
    source "$server/env"
    cnf=$server/client.cnf
    (
        umask 077
        cat >"$cnf" <<CNF
[client]
host=$CALVENOR_TEST_HOST
port=$CALVENOR_TEST_PORT
user=$CALVENOR_TEST_USER
password=$CALVENOR_TEST_PASSWORD
default-character-set=utf8mb4
CNF
    )
}

# The mariadb client reading the account from $cnf: sql -e "..." or sql <file.
sql() { mariadb --defaults-extra-file="$cnf" "$@"; }

measure() {
    local label=$1
    shift
    local times out start end
    times=$(mktemp)
    out=${to:-$(mktemp)}
    start=$(date +%s%N)
    if ! /usr/bin/time -v -o "$times" "$@" >"$out"; then
        echo "$label: the command failed" >&2
        rm -f "$times"
        [ -n "${to:-}" ] || rm -f "$out"
        return 1
    fi
    end=$(date +%s%N)
    wall_ms=$(((end - start) / 1000000))
    peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$times")
    local said=
    [ -n "${to:-}" ] || said=$(head -c 200 "$out" | tr '\n' ' ')
    printf '%-44s %8d ms %9.1f MiB  %s\n' "$label" "$wall_ms" "$(echo "$peak_kb / 1024" | bc -l)" \
        "$said"
    rm -f "$times"
    [ -n "${to:-}" ] || rm -f "$out"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# A FILE's first field over B FILE's, line by line (line i of each: round i), and the median of
# those. The tools of a round run one right after the other, so a slow spell of a shared machine
# weighs on them alike, where two medians taken apart may each come from a different spell.
round_ratios() {
    paste -d' ' <(cut -d' ' -f1 "$1") <(cut -d' ' -f1 "$2") |
        awk '$2 > 0 {printf "%.4f\n", $1 / $2}'
}
round_ratio() { round_ratios "$1" "$2" | median; }
# LABEL A B: the rounds' ratios of A's times over B's, and beside them the ratio of the medians.
show_round_ratios() {
    printf '%s, round by round: %s; ratio of the medians %.4f\n' "$1" \
        "$(round_ratios "$2" "$3" | paste -sd' ')" \
        "$(echo "$(cut -d' ' -f1 "$2" | median) / $(cut -d' ' -f1 "$3" | median)" | bc -l)"
}

ratio() { echo "$1 $2" | awk '{printf "%.2f", ($2 > 0 ? $1 / $2 : 0)}'; }

quotient() { echo "$1/$2"; }

target() {
    local label=$1 value=$2 op=$3 limit=$4 shown met
    read -r shown met < <(echo "$value $limit" | awk -v op="$op" '{
        v = $1
        shown = $1
        bad = 0
        if (index($1, "/")) {
            split($1, q, "/")
            if (q[2] + 0 > 0) {
                v = q[1] / q[2]
                shown = sprintf("%.4f", v)
            } else {
                bad = 1 # nothing to divide by: no ratio, never met
                shown = $1
            }
        }
        ok = (op == "<=") ? v <= $2 + 0 : (op == "<") ? v < $2 + 0 : (op == ">") ? v > $2 + 0 : v >= $2 + 0
        if (bad)
            ok = 0
        print shown, (ok ? "met" : "NOT_met")}')
    printf '%s: %s (target %s %s) %s\n' "$label" "$shown" "$op" "$limit" "${met/_/ }"
}

table_sum() {
    local table=$1 cols=$2
    sql -N -e "SELECT COUNT(*), COALESCE(SUM(CRC32(CONCAT_WS('|', $cols))), 0) FROM $table" |
        tr '\t' ' '
}
