#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need. Idempotent: when
# everything is present it only asks dpkg and returns.
#   scripts/setup-deps.sh            build and run the program
#   scripts/setup-deps.sh --tests    also what the tests use
#   scripts/setup-deps.sh --bench    also the outside tools the benchmarks compare with
set -euo pipefail

packages=(
    cmake ninja-build ccache g++ pkg-config
    qt6-base-dev libqscintilla2-qt6-dev qt6-charts-dev
    libmariadb-dev libssh-dev libssl-dev libxml2-dev libxslt1-dev libgsf-1-dev
    libmdb3 libmdbsql3 mdbtools mdbtools-dev bison zlib1g-dev
    mariadb-server mariadb-client
)
for arg in "$@"; do
    case "$arg" in
    --tests) packages+=(libgtest-dev libgmock-dev openssh-server python3) ;;
    --bench) packages+=(libbenchmark-dev hyperfine time) ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
# The MariaDB package would start a system service; our servers are private ones.
if [ ! -e /usr/sbin/policy-rc.d ] && [ "$(id -u)" -eq 0 ]; then
    printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
    trap 'rm -f /usr/sbin/policy-rc.d' EXIT
fi
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
