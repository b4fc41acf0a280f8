#!/usr/bin/env bash
# Fails when a C++ file under src/, tests/ or bench/ is not formatted as .clang-format says.
# `scripts/check-format.sh --fix` formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' 2>/dev/null ||
    find src tests bench -name '*.h' -o -name '*.cpp')
if [ "${1:-}" = --fix ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/calvenor-format.$$; then
    grep -E '^[^ ].*(warning|error):' /tmp/calvenor-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
    rm -f /tmp/calvenor-format.$$
    echo "run scripts/check-format.sh --fix"
    exit 1
fi
rm -f /tmp/calvenor-format.$$
echo "${#files[@]} files formatted"
