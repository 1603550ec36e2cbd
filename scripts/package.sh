#!/bin/bash
# Builds the Debian package linkbudget_<version>_<arch>.deb into the
# current folder. Timestamps come from the last commit, so the package
# builds the same again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build-release"
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH
cpack --config "$root/build-release/CPackConfig.cmake" -B "$PWD"
rm -rf "$PWD/_CPack_Packages"
