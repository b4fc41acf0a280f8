#!/usr/bin/env bash
# A throwaway OpenSSH server on 127.0.0.1 with its own host key, configuration and test user.
#   scripts/test-sshd.sh start [DIR]   start it, write DIR/env, print its path
#   scripts/test-sshd.sh stop [DIR]    stop it
# DIR defaults to build/test-sshd. DIR/env exports CALVENOR_SSH_HOST, _PORT, _USER, _PASSWORD and
# CALVENOR_SSH_HOST_KEY (the server's public host key, a known_hosts line without the host) and
# CALVENOR_SSH_LOG (the server's log).
# The test user is not an account of the machine: nss_wrapper (libnss-wrapper) gives sshd a
# passwd, group and shadow file of its own, so the user logs in with a password without root. The
# user has the uid of whoever runs the script; only port forwarding is of use to the tests.
set -euo pipefail

cmd=${1:-}
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${2:-$root/build/test-sshd}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
pidfile=$dir/sshd.pid
user=calvenorssh

# Tests may start it from several processes at once: one at a time.
exec 9>"$dir/lock"
flock 9

running() { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

stop() {
    if running; then
        local pid
        pid=$(cat "$pidfile")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
}

nss_wrapper() {
    for f in /usr/lib/*/libnss_wrapper.so /usr/lib/libnss_wrapper.so; do
        [ -f "$f" ] && { echo "$f"; return; }
    done
    echo "libnss_wrapper.so not found (Debian package libnss-wrapper)" >&2
    exit 1
}

start() {
    if running && [ -f "$dir/env" ]; then echo "$dir/env"; return; fi
    stop
    local lib uid gid password hash port
    lib=$(nss_wrapper)
    rm -rf "$dir/etc" "$dir/home"
    mkdir -p "$dir/etc" "$dir/home"
    chmod 700 "$dir/etc"
    ssh-keygen -q -t ed25519 -N '' -C calvenor-test -f "$dir/etc/host_ed25519_key"
    uid=$(id -u)
    gid=$(id -g)
    password=$(python3 -c 'import secrets; print(secrets.token_hex(12))')
    hash=$(openssl passwd -6 "$password")
    cat >"$dir/etc/passwd" <<PASSWD
$user:x:$uid:$gid:Calvenor SSH test:$dir/home:/bin/sh
sshd:x:65534:65534:sshd:/run/sshd:/usr/sbin/nologin
PASSWD
    [ "$uid" = 0 ] || echo "root:x:0:0:root:/root:/bin/sh" >>"$dir/etc/passwd"
    printf '%s:x:%s:\nnogroup:x:65534:\n' "$user" "$gid" >"$dir/etc/group"
    printf '%s:%s:19000:0:99999:7:::\n' "$user" "$hash" >"$dir/etc/shadow"
    # As root sshd separates privileges into this folder; as another user it does not.
    [ "$uid" != 0 ] || mkdir -p /run/sshd
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    cat >"$dir/etc/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $dir/etc/host_ed25519_key
PidFile $pidfile
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication no
PermitRootLogin yes
AllowUsers $user
AllowTcpForwarding local
PermitOpen any
X11Forwarding no
StrictModes no
MaxStartups 100
MaxSessions 100
LogLevel VERBOSE
Subsystem sftp internal-sftp
CONFIG
    # More settings for a test that needs them (one per line), e.g. "ClientAliveInterval 1".
    [ -z "${CALVENOR_SSHD_EXTRA:-}" ] || printf '%s\n' "$CALVENOR_SSHD_EXTRA" >>"$dir/etc/sshd_config"
    LD_PRELOAD="$lib" NSS_WRAPPER_PASSWD="$dir/etc/passwd" NSS_WRAPPER_GROUP="$dir/etc/group" \
        NSS_WRAPPER_SHADOW="$dir/etc/shadow" \
        setsid /usr/sbin/sshd -D -e -f "$dir/etc/sshd_config" </dev/null >"$dir/sshd.log" 2>&1 &
    for _ in $(seq 1 100); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
        sleep 0.1
    done
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null || {
        echo "the test SSH server did not start; see $dir/sshd.log" >&2; exit 1; }
    umask 077
    cat >"$dir/env" <<ENV
export CALVENOR_SSH_HOST=127.0.0.1
export CALVENOR_SSH_PORT=$port
export CALVENOR_SSH_USER=$user
export CALVENOR_SSH_PASSWORD=$password
export CALVENOR_SSH_LOG=$dir/sshd.log
export CALVENOR_SSH_HOST_KEY="$(cut -d' ' -f1,2 "$dir/etc/host_ed25519_key.pub")"
ENV
    echo "$dir/env"
}

case "$cmd" in
start) start ;;
stop) stop ;;
*) echo "usage: $0 start|stop [DIR]" >&2; exit 2 ;;
esac
