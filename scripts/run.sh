#!/usr/bin/env bash
# Installs what is missing, builds the program, starts a local MariaDB server for it to use and
# starts MySQL Calvenor. The server stops when the program ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup-deps.sh
build=${CALVENOR_BUILD_DIR:-$root/build}
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" --target calvenor calvenor-store-account

CALVENOR_GENERAL_LOG=0 scripts/test-server.sh start "$build/local-server" >/dev/null
trap 'scripts/test-server.sh stop "$build/local-server"' EXIT
# shellcheck disable=SC1091
source "$build/local-server/env"
# The connection dialog lists the local server as a stored account (password enciphered like
# every account's); it is replaced on each start, since each start makes a new server.
printf '%s\n' "$CALVENOR_TEST_PASSWORD" | "$build/bin/calvenor-store-account" \
    "Local server" "$CALVENOR_TEST_USER" "$CALVENOR_TEST_HOST" "$CALVENOR_TEST_PORT"
echo "Local server: $CALVENOR_TEST_USER@$CALVENOR_TEST_HOST:$CALVENOR_TEST_PORT (stored account \"Local server\")"
"$build/bin/calvenor" "$@"
