#!/usr/bin/env bash
# Formats generated scripts of 500 and 50,000 statements three ways and prints the times, the
# peak memory and a check of the output side by side:
#   - our formatter (bench_formatter, parse and layout with the shipped settings file; median of
#     ROUNDS in-process runs, default 5, three on 50,000),
#   - the npm package sql-formatter, language "plsql", in-process under Node (the same),
#   - Debian's pg_format command (median of three runs, one on 50,000; its start-up time is
#     shown on its own line), beside ours run the same way: one format per process, the wall
#     time from process start to exit (in-process times are not compared with a whole process).
# Every tool runs as its own process under /usr/bin/time -v, which gives its peak memory (the
# whole process: for ours the program, for sql-formatter Node with the package). Every tool's
# output is checked: as many statements as the input, and the same text once blanks and line
# breaks are taken out and letters lower-cased (a formatter moves blanks and changes case only).
# A tool that fails (sql-formatter runs out of memory on 50,000 statements) or takes longer than
# TIME_LIMIT seconds (default 600) shows "failed". Targets: at least 30 times faster than
# sql-formatter on 500 statements, and 50,000 statements within 120 times our 500-statement
# time. SKIP_LARGE=1 leaves the outside tools out of the 50,000-statement run (they take minutes).
#   bench/formatter/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
rounds=${ROUNDS:-5}
limit=${TIME_LIMIT:-600} # seconds allowed to one run of an outside tool
bench_build bench_formatter

work="$build/bench-formatter"
mkdir -p "$work"
here="$root/bench/formatter"
# sql-formatter lives in a folder of this benchmark only.
if [ ! -d "$work/node/node_modules/sql-formatter" ]; then
    npm install --silent --no-audit --no-fund --prefix "$work/node" sql-formatter@15 >/dev/null
fi
export NODE_PATH="$work/node/node_modules"

for n in 1 500 50000; do
    node "$here/gen-script.js" "$n" >"$work/s$n.sql"
done
settings="$root/src/resources/formatter/conf-formatter.xml"

# The input's statements and words, to compare each output with.
statements() { tr -cd ';' <"$1" | wc -c; }
words() { tr -d ' \t\r\n' <"$1" | tr '[:upper:]' '[:lower:]' | md5sum | cut -d' ' -f1; }
checked() { # INPUT OUTPUT
    if [ "$(statements "$2")" = "$(statements "$1")" ] && [ "$(words "$2")" = "$(words "$1")" ]
    then echo "ok"; else echo "DIFFERS"; fi
}

# tool NAME SIZE RUNS: runs one tool on s<SIZE>.sql under /usr/bin/time -v and sets $ms (the
# median the tool prints of RUNS in-process runs; for pg_format the median wall time of RUNS
# processes), $kb (peak memory, the largest of the runs) and $check ("ok", or what went wrong).
tool() {
    local name=$1 size=$2 runs=$3 in=$work/s$2.sql out=$work/$1.$2.out i said walls=()
    ms=failed kb=- check=-
    rm -f "$out"
    case $name in
    ours)
        if to=$work/said measure "ours, $size statements" "$build/bench/formatter/bench_formatter" \
            "$in" "$settings" "$runs" "$out" >/dev/null; then ms=$(cat "$work/said") kb=$peak_kb; fi ;;
    sql-formatter)
        if to=$work/said measure "sql-formatter, $size statements" timeout "$limit" node \
            "$here/sql-formatter-bench.js" "$in" "$runs" "$out" >/dev/null 2>&1
        then ms=$(cat "$work/said") kb=$peak_kb; fi ;;
    pg_format | ours-process)
        kb=0
        local cmd=(pg_format -o "$out" "$in")
        [ "$name" = pg_format ] ||
            cmd=("$build/bench/formatter/bench_formatter" "$in" "$settings" 1 "$out")
        for ((i = 0; i < runs; i++)); do
            if ! to=/dev/null measure "$name, $size statements" timeout "$limit" "${cmd[@]}" \
                >/dev/null; then
                ms=failed kb=-
                return
            fi
            walls+=("$wall_ms")
            if ((peak_kb > kb)); then kb=$peak_kb; fi
        done
        ms=$(printf '%s\n' "${walls[@]}" | median) ;;
    esac
    [ "$ms" = failed ] || check=$(checked "$in" "$out")
}

declare -A ms_of kb_of check_of
row() { # NAME SIZE RUNS
    tool "$1" "$2" "$3"
    ms_of[$1.$2]=$ms kb_of[$1.$2]=$kb check_of[$1.$2]=$check
}
skipped() { ms_of[$1.$2]=skipped kb_of[$1.$2]=- check_of[$1.$2]=-; }

row ours 500 "$rounds"
row ours 50000 3
row sql-formatter 500 "$rounds"
if [ "${SKIP_LARGE:-0}" = 1 ]; then skipped sql-formatter 50000; else row sql-formatter 50000 1; fi
row ours-process 1 3
row ours-process 500 3
row ours-process 50000 1
row pg_format 1 3
row pg_format 500 3
if [ "${SKIP_LARGE:-0}" = 1 ]; then skipped pg_format 50000; else row pg_format 50000 1; fi

mib() { if [ "$1" = - ]; then echo -; else awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; fi; }
times_ours() { # KB: how many times ours, or -
    if [ "$1" = - ]; then echo -; else ratio "$1" "${kb_of[ours.$2]}"; fi
}
printf '%-38s %10s %10s %8s %7s %10s %10s %8s %7s\n' "" "500: ms" "peak MiB" "x ours" output \
    "50,000: ms" "peak MiB" "x ours" output
line() { # LABEL NAME
    printf '%-38s %10s %10s %8s %7s %10s %10s %8s %7s\n' "$1" "${ms_of[$2.500]}" \
        "$(mib "${kb_of[$2.500]}")" "$(times_ours "${kb_of[$2.500]}" 500)" "${check_of[$2.500]}" \
        "${ms_of[$2.50000]}" "$(mib "${kb_of[$2.50000]}")" \
        "$(times_ours "${kb_of[$2.50000]}" 50000)" "${check_of[$2.50000]}"
}
line "ours (bench_formatter, in-process)" ours
line "sql-formatter plsql (Node, in-process)" sql-formatter
line "ours (command, wall)" ours-process
line "pg_format (command, wall)" pg_format
printf '%-38s %10s %10s\n' "ours start-up (1 statement)" "${ms_of[ours-process.1]}" \
    "$(mib "${kb_of[ours-process.1]}")"
printf '%-38s %10s %10s\n' "pg_format start-up (1 statement)" "${ms_of[pg_format.1]}" \
    "$(mib "${kb_of[pg_format.1]}")"
printf 'input: %s bytes and %s bytes; ms: median, peak MiB: the whole process\n' \
    "$(wc -c <"$work/s500.sql")" "$(wc -c <"$work/s50000.sql")"
if [ "${ms_of[sql-formatter.500]}" != failed ]; then
    target "sql-formatter / ours on 500 statements (time)" \
        "$(quotient "${ms_of[sql-formatter.500]}" "${ms_of[ours.500]}")" ">=" 30
fi
target "ours 50,000 / ours 500 (time)" "$(quotient "${ms_of[ours.50000]}" "${ms_of[ours.500]}")" \
    "<=" 120
for key in ours.500 ours.50000; do
    [ "${check_of[$key]}" = ok ] || { echo "our output ($key) is not the input reformatted" >&2; exit 1; }
done
