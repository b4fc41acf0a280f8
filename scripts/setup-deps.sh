#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need. Idempotent: when
# everything is present it only asks dpkg and returns.
#   scripts/setup-deps.sh            build and run the program      (scripts/deps/build*.txt)
#   scripts/setup-deps.sh --tests    also what the tests use        (scripts/deps/tests*.txt)
#   scripts/setup-deps.sh --bench    also the benchmarks' tools     (scripts/deps/bench*.txt)
set -euo pipefail
deps=$(cd "$(dirname "$0")/deps" && pwd)

groups=(build)
for arg in "$@"; do
    case "$arg" in
    --tests) groups+=(tests) ;;
    --bench) groups+=(bench) ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

packages=()
for g in "${groups[@]}"; do
    for f in "$deps/$g".txt "$deps/$g"-*.txt; do
        [ -f "$f" ] || continue
        while read -r line; do
            line=${line%%#*}
            for p in $line; do packages+=("$p"); done
        done <"$f"
    done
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
