#!/usr/bin/env bash
# A throwaway MariaDB server on 127.0.0.1 in a private data folder.
#   scripts/test-server.sh start [DIR]   start it (fresh data), write DIR/env, print its path
#   scripts/test-server.sh stop [DIR]    stop it
# DIR defaults to build/test-server. DIR/env exports CALVENOR_TEST_HOST, _PORT, _USER, _PASSWORD
# and _SOCKET. The general query log goes to the table mysql.general_log; set
# CALVENOR_GENERAL_LOG=0 to start with it off (tests switch it with SET GLOBAL general_log).
set -euo pipefail

cmd=${1:-}
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${2:-$root/build/test-server}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
pidfile=$dir/mariadbd.pid
sock=$dir/mysqld.sock

running() { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

stop() {
    if running; then
        local pid
        pid=$(cat "$pidfile")
        mariadb-admin --no-defaults --socket="$sock" -uroot shutdown 2>/dev/null || kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
}

start() {
    if running && [ -f "$dir/env" ]; then echo "$dir/env"; return; fi
    stop
    rm -rf "$dir/data" "$dir/tmp"
    # Its own temporary folder: servers of parallel test runs never share one.
    mkdir -p "$dir/data" "$dir/tmp"
    # Its own temporary folder from the start: installs of parallel servers never share one.
    mariadb-install-db --no-defaults --datadir="$dir/data" --user="$(id -un)" \
        --auth-root-authentication-method=normal --skip-test-db --tmpdir="$dir/tmp" \
        >"$dir/install.log" 2>&1
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    general=${CALVENOR_GENERAL_LOG:-1}
    setsid mariadbd --no-defaults --datadir="$dir/data" --user="$(id -un)" \
        --bind-address=127.0.0.1 --port="$port" --socket="$sock" --skip-name-resolve \
        --log-error="$dir/error.log" --pid-file="$pidfile" --tmpdir="$dir/tmp" \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --general-log="$general" --log-output=TABLE --local-infile=1 --max-connections=1000 \
        --innodb-flush-log-at-trx-commit=2 --innodb-buffer-pool-size=512M \
        --max-allowed-packet=256M </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 300); do
        mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1 && break
        sleep 0.1
    done
    mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null || {
        echo "the test server did not start; see $dir/error.log" >&2; exit 1; }
    password=$(python3 -c 'import secrets; print(secrets.token_hex(12))')
    mariadb --no-defaults --socket="$sock" -uroot <<SQL
CREATE USER 'calvenor'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'calvenor'@'127.0.0.1' WITH GRANT OPTION;
CREATE USER 'calvenor'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'calvenor'@'localhost' WITH GRANT OPTION;
SQL
    umask 077
    cat >"$dir/env" <<ENV
export CALVENOR_TEST_HOST=127.0.0.1
export CALVENOR_TEST_PORT=$port
export CALVENOR_TEST_USER=calvenor
export CALVENOR_TEST_PASSWORD=$password
export CALVENOR_TEST_SOCKET=$sock
ENV
    echo "$dir/env"
}

case "$cmd" in
start) start ;;
stop) stop ;;
*) echo "usage: $0 start|stop [DIR]" >&2; exit 2 ;;
esac
