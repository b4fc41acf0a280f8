#!/usr/bin/env bash
# The real main window (offscreen) against a private server seen through a delaying TCP proxy at
# 0, 50 and 100 ms round trip (half of it each way). For each step a user takes (expand the
# navigator's Tables folder, open a table by double-click, sort it, filter it, open the session
# monitor, edit an account in the user manager, table status of a database with 500 tables, open
# a report, run a procedure in the procedure builder; connect through the Connect dialog, and
# through the SSH tunnel with the SSH server at the round trip's distance) it prints the longest
# gap between ticks of a timer on the GUI thread, from the user's action until the window shows
# what it read: how long the window stood frozen. RUNS runs per round trip (default 3), the largest gap kept.
# For the two connects it also prints the time they took (the mean of the runs).
# Target: no gap above 100 ms at 100 ms round trip, for every step.
#   bench/latency/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
runs=${RUNS:-3}
bench_build bench_latency
bench_server latency
sshd=$build/bench-latency-sshd
bench_cleanup+=("'$root/scripts/test-sshd.sh' stop '$sshd' >/dev/null 2>&1")
"$root/scripts/test-sshd.sh" start "$sshd" >/dev/null
# shellcheck disable=SC1091
source "$sshd/env"
bin=$build/bench/latency/bench_latency
home=$(mktemp -d)
bench_cleanup+=("rm -rf '$home'")
mkdir -p "$home/runtime" "$home/config" "$home/data" "$home/cache"
chmod 700 "$home/runtime"
export XDG_RUNTIME_DIR=$home/runtime XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export XDG_CACHE_HOME=$home/cache QT_QPA_PLATFORM=offscreen
# The offscreen platform's warning about size hints says nothing about the windows.
exec 2> >(grep -v --line-buffered propagateSizeHints >&2)

"$bin" setup
work=$build/bench-latency
rm -rf "$work"
mkdir -p "$work"

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); longest GUI-thread gap (ms), the" \
    "largest of $runs runs"
rtts=(0 50 100)
for rtt in "${rtts[@]}"; do
    for ((i = 0; i < runs; i++)); do
        "$bin" run "$rtt" >>"$work/rtt$rtt.tsv" || echo "a run at $rtt ms round trip failed" >&2
    done
done

# largest STEP RTT: the largest gap of the step's runs ("failed" when a run failed)
largest() {
    awk -F'\t' -v step="$1" '$1 == step {
        if ($2 == "failed") failed = 1; else if (!seen || $2 + 0 > max) max = $2 + 0
        seen = 1 }
        END { if (failed || !seen) print "failed"; else printf "%.1f\n", max }' "$work/rtt$2.tsv"
}
mapfile -t steps < <(cut -f1 "$work/rtt0.tsv" | awk '!seen[$0]++')
printf '%-34s' step
for rtt in "${rtts[@]}"; do printf '%12s' "${rtt} ms RTT"; done
echo
for step in "${steps[@]}"; do
    printf '%-34s' "$step"
    for rtt in "${rtts[@]}"; do printf '%12s' "$(largest "$step" "$rtt")"; done
    echo
done
echo
# The time a connect takes, from "&Ok" until the navigator lists the database: the login's
# round trips. The mean of the runs, in ms.
for step in connect "connect through the SSH tunnel"; do
    printf '%-34s' "$step (time)"
    for rtt in "${rtts[@]}"; do
        printf '%12s' "$(awk -F'\t' -v step="$step" '$1 == step && $2 != "failed" {
            sum += $3; n++ } END { if (n) printf "%.0f", sum / n; else print "-" }' \
            "$work/rtt$rtt.tsv")"
    done
    echo
done
echo
worst=0
for step in "${steps[@]}"; do
    gap=$(largest "$step" 100)
    [ "$gap" = failed ] && gap=999999
    target "$step: longest gap at 100 ms round trip (ms)" "$gap" "<=" 100
    worst=$(echo "$worst $gap" | awk '{print ($2 > $1) ? $2 : $1}')
done
target "no gap above 100 ms at 100 ms round trip" "$worst" "<=" 100
