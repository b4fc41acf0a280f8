#!/usr/bin/env bash
# Checks the README's first command: scripts/run.sh builds and starts the program with a local
# server and stores the account "Local server"; a second start with a file hands the file to the
# running program and exits 0; SIGTERM ends the program cleanly and run.sh then stops the server.
# Runs offscreen with settings, data and runtime folders of its own, so it never touches the
# user's. Prints one line saying what failed and exits 1 on a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${CALVENOR_BUILD_DIR:-$root/build}
server_dir=$build/local-server
start_timeout=${CALVENOR_CHECK_START_TIMEOUT:-300} # seconds; covers a build when one is needed
step_timeout=20

work=$(mktemp -d)
mkdir -p "$work/config" "$work/data" "$work/runtime" "$work/cache"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
export QT_QPA_PLATFORM=offscreen

run_pid='' program_pid='' server_pid=''
cleanup() {
    [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null && kill -9 "$program_pid" 2>/dev/null
    if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
        kill "$run_pid" 2>/dev/null
        wait "$run_pid" 2>/dev/null
    fi
    [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null && scripts/test-server.sh stop "$server_dir"
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    if [ -s "$work/run.log" ]; then
        echo "--- last lines of scripts/run.sh's output:" >&2
        tail -n 20 "$work/run.log" >&2
    fi
    echo "check-run: FAILED: $*" >&2
    exit 1
}

# waits up to $1 seconds for the command after it to succeed
wait_for() {
    local seconds=$1
    shift
    for _ in $(seq 1 $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
alive() { kill -0 "$1" 2>/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }

if [ -f "$server_dir/mariadbd.pid" ] && alive "$(cat "$server_dir/mariadbd.pid")"; then
    fail "a local server from an earlier scripts/run.sh still runs in $server_dir; end that program first"
fi

scripts/run.sh >"$work/run.log" 2>&1 &
run_pid=$!

socket="$XDG_RUNTIME_DIR/calvenor-$(id -u)"
program_started() {
    alive "$run_pid" || fail "scripts/run.sh ended before the program started"
    [ -S "$socket" ]
}
wait_for "$start_timeout" program_started ||
    fail "the program did not start within $start_timeout s (no single-instance socket $socket)"
program_pid=$(pgrep -P "$run_pid" -x calvenor || true)
[ -n "$program_pid" ] || fail "scripts/run.sh did not start build/bin/calvenor"
server_pid=$(cat "$server_dir/mariadbd.pid" 2>/dev/null || true)
if [ -z "$server_pid" ] || ! alive "$server_pid"; then fail "no local server runs in $server_dir"; fi

settings="$XDG_CONFIG_HOME/Drovane/MySQL Calvenor.ini"
grep -q '^Local%20server\\Login=' "$settings" 2>/dev/null ||
    fail "the account \"Local server\" is not stored in $settings"

printf 'SELECT 1;\n' >"$work/hand-off.sql"
status=0
timeout "$step_timeout" "$build/bin/calvenor" "$work/hand-off.sql" >"$work/second.log" 2>&1 || status=$?
[ "$status" -eq 0 ] ||
    fail "the second start with a file did not hand it to the running program and exit 0 (status $status)"
alive "$program_pid" || fail "the program ended when the second start handed it a file"

kill -TERM "$program_pid"
wait_for "$step_timeout" ended "$run_pid" || fail "the program did not end within $step_timeout s of SIGTERM"
status=0
wait "$run_pid" || status=$?
run_pid=''
[ "$status" -eq 0 ] || fail "the program did not quit cleanly on SIGTERM (exit status $status)"
ended "$server_pid" || fail "the local server (pid $server_pid) still runs after the program ended"
echo "check-run: scripts/run.sh started the program, the second start handed over its file, SIGTERM ended both cleanly"
