#!/usr/bin/env bash
# Installs what is missing, builds everything, starts the test server and runs every test.
# Extra arguments go to ctest (for example -R Query or -L server). CALVENOR_JOBS sets how many
# build and test jobs run at once (default: one per core); CALVENOR_PCH=OFF builds without
# precompiled headers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup-deps.sh --tests
build=${CALVENOR_BUILD_DIR:-$root/build}
# Paths relative to the checkout, so a fresh clone reuses what ccache kept of an earlier build.
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_NOHASHDIR=1
# CALVENOR_PCH=OFF lets checkouts of one machine share ccache (see cmake/options.cmake).
cmake -S . -B "$build" -G Ninja -DCALVENOR_WERROR=ON -DCALVENOR_BUILD_TESTS=ON \
    -DCALVENOR_PCH="${CALVENOR_PCH:-ON}" >/dev/null
cmake --build "$build" -j"${CALVENOR_JOBS:-$(nproc)}"

scripts/test-server.sh start "$build/test-server" >/dev/null
scripts/test-sshd.sh start "$build/test-sshd" >/dev/null
trap 'scripts/test-server.sh stop "$build/test-server"; scripts/test-sshd.sh stop "$build/test-sshd"' EXIT
# shellcheck disable=SC1091
source "$build/test-server/env"
# shellcheck disable=SC1091
source "$build/test-sshd/env"

# Tests never touch the user's own settings or files.
sandbox="$build/test-home"
rm -rf "$sandbox"
mkdir -p "$sandbox/config" "$sandbox/data" "$sandbox/runtime" "$sandbox/cache"
chmod 700 "$sandbox/runtime"
export XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
export XDG_RUNTIME_DIR="$sandbox/runtime" XDG_CACHE_HOME="$sandbox/cache"
export QT_QPA_PLATFORM=offscreen

ctest --test-dir "$build" --output-on-failure -j"${CALVENOR_JOBS:-$(nproc)}" "$@"
