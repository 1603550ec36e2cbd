#!/bin/bash
# Installs what the calculator needs, then configures and builds it
# (Release) in the given folder, showing the build's progress.
# usage: build.sh <build folder> [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
"$root/scripts/install-deps.sh" packages-build.txt
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" -j"$(nproc)"
