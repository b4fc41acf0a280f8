#!/usr/bin/env bash
# Reading a 1,000,000-row table through the data-access layer: the first 50 rows of a paged read
# beside `mariadb --batch --quick` asked for `SELECT ... LIMIT 50`, then every row paged, fetched
# all at open and forward only beside `mariadb --batch --quick` reading the whole table. Each run
# is its own process under /usr/bin/time -v (wall time from process start to exit, peak memory);
# the outside client runs as many times as ours (RUNS, default 2), turn about with it.
# Forward only writes every row as the client does (tab-separated text to /dev/null); the two
# outputs of a 10,000-row table must be equal byte for byte.
# Then every row through the SSH tunnel (a private OpenSSH server on loopback, scripts/test-sshd.sh)
# beside `mariadb --batch --quick` through an `ssh -L` tunnel to the same server; the timed run of
# the outside pair starts `ssh -L`, waits for its port, reads, and stops it (as ours starts and
# stops its tunnel), and its memory is the sum of the two processes' peaks.
#   bench/fetch/run.sh [ROWS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=SCRIPTDIR/../lib.sh
source "$root/bench/lib.sh"
rows=${1:-1000000}
runs=${RUNS:-2}
bench_build bench_fetch
bench_server fetch
bin=$build/bench/fetch/bench_fetch

"$bin" setup "$rows"
"$bin" setup 10000
client=(mariadb --defaults-extra-file="$cnf" --batch --quick)

echo "table bench_fetch.t$rows, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "                                             wall (start to exit)  peak RSS"
for ((i = 0; i < runs; i++)); do
    measure "first 50 rows, paged ($rows)" "$bin" first50 "$rows"
    to=/dev/null measure "mariadb --batch --quick, LIMIT 50" \
        "${client[@]}" -e "select * from bench_fetch.t$rows limit 50"
done
measure "first 50 rows, paged (10000)" "$bin" first50 10000
for ((i = 0; i < runs; i++)); do
    to=/dev/null measure "mariadb --batch --quick, all rows" \
        "${client[@]}" -e "select * from bench_fetch.t$rows"
    measure "all rows, paged" "$bin" paged "$rows"
    measure "all rows, fetch-all" "$bin" fetchall "$rows"
    to=/dev/null measure "all rows, forward only" "$bin" forward "$rows"
done

# The forward read writes what the client writes.
check=$build/bench-fetch-check
mkdir -p "$check"
"$bin" forward 10000 >"$check/ours.tsv" 2>/dev/null
"${client[@]}" -e "select * from bench_fetch.t10000" >"$check/theirs.tsv"
if ! cmp -s "$check/ours.tsv" "$check/theirs.tsv"; then
    echo "forward-only output differs from mariadb --batch:" >&2
    cmp "$check/ours.tsv" "$check/theirs.tsv" >&2 || true
    exit 1
fi
echo "forward-only output equals mariadb --batch's ($(wc -l <"$check/ours.tsv") lines)"

# Through SSH: our tunnel, and OpenSSH's client forwarding a port (password from SSH_ASKPASS).
sshd=$build/bench-fetch-sshd
bench_cleanup+=("'$root/scripts/test-sshd.sh' stop '$sshd' >/dev/null 2>&1")
"$root/scripts/test-sshd.sh" start "$sshd" >/dev/null
# shellcheck disable=SC1091
source "$sshd/env"
export CALVENOR_SSH_KNOWN_HOSTS=$sshd/known_hosts
echo "[$CALVENOR_SSH_HOST]:$CALVENOR_SSH_PORT $CALVENOR_SSH_HOST_KEY" >"$CALVENOR_SSH_KNOWN_HOSTS"
askpass=$sshd/askpass.sh
printf '#!/bin/sh\necho "$CALVENOR_SSH_PASSWORD"\n' >"$askpass"
chmod 700 "$askpass"
pair=$sshd/ssh-pair.sh
cat >"$pair" <<'PAIR'
#!/usr/bin/env bash
# ssh -L and the client through it, timed together; prints the sum of their peak memory (kB).
set -euo pipefail
local_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
SSH_ASKPASS=$ASKPASS SSH_ASKPASS_REQUIRE=force setsid ssh -N -o BatchMode=no \
    -o UserKnownHostsFile="$CALVENOR_SSH_KNOWN_HOSTS" -o PubkeyAuthentication=no \
    -p "$CALVENOR_SSH_PORT" -L "127.0.0.1:$local_port:$CALVENOR_TEST_HOST:$CALVENOR_TEST_PORT" \
    "$CALVENOR_SSH_USER@$CALVENOR_SSH_HOST" </dev/null &
ssh_pid=$!
trap 'kill $ssh_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 200); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $local_port), 0.2)" 2>/dev/null && break
    sleep 0.05
done
times=$(mktemp)
/usr/bin/time -f %M -o "$times" mariadb --defaults-extra-file="$CNF" --host=127.0.0.1 \
    --port="$local_port" --batch --quick -e "select * from bench_fetch.t$ROWS" >/dev/null
ssh_kb=$(awk '/VmHWM/ {print $2}' "/proc/$ssh_pid/status")
kill "$ssh_pid"
wait "$ssh_pid" 2>/dev/null || true
echo $(($(cat "$times") + ssh_kb)) >"$PEAK_FILE"
rm -f "$times"
PAIR
chmod 700 "$pair"
ours=() theirs=() ours_kb=() theirs_kb=()
for ((i = 0; i < runs; i++)); do
    ASKPASS=$askpass CNF=$cnf ROWS=$rows PEAK_FILE=$sshd/peak to=/dev/null \
        measure "mariadb --batch --quick, ssh -L (both)" "$pair"
    theirs+=("$wall_ms")
    theirs_kb+=("$(cat "$sshd/peak")")
    echo "    ssh -L and mariadb together: peak $(($(cat "$sshd/peak") / 1024)) MiB"
    to=/dev/null measure "all rows, forward only, SSH tunnel" "$bin" tunnel "$rows"
    ours+=("$wall_ms")
    ours_kb+=("$peak_kb")
done
target "through SSH, ours / ssh -L and mariadb (median wall)" \
    "$(quotient "$(printf '%s\n' "${ours[@]}" | median)" "$(printf '%s\n' "${theirs[@]}" | median)")" "<=" 1.00
echo "through SSH, ours / ssh -L and mariadb (median peak memory): $(ratio \
    "$(printf '%s\n' "${ours_kb[@]}" | median)" "$(printf '%s\n' "${theirs_kb[@]}" | median)")"
