#!/bin/bash
# Installs what is missing, builds everything, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" packages-build.txt packages-test.txt
command -v npm >/dev/null || "$root/scripts/install-deps.sh" packages-page.txt
cmake -S "$root" -B "$root/build" -DLINKBUDGET_BUILD_TESTS=ON \
  -DLINKBUDGET_BUILD_BENCH=ON -DLINKBUDGET_BUILD_VIEW_PAGE=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)"
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"
