#!/bin/bash
# Installs what is missing, builds, and runs the calculator.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" packages-build.txt
cmake -S "$root" -B "$root/build" -DLINKBUDGET_BUILD_TESTS=OFF \
  -DLINKBUDGET_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" >/dev/null
if (($# == 0)); then
  set -- 20 -100 2400 -20 0 0
fi
exec "$root/build/linkbudget-cli" "$@"
