#!/bin/bash
# Builds the Debian package linkbudget_<version>_<arch>.deb into the
# current folder, from a clean build in build-package/. Every timestamp
# the build and the package embed (resources, man pages, files) is the
# last commit's, so another checkout of the same commit gives the same
# bytes; SOURCE_DATE_EPOCH, when set, overrides it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
# Clean, because a folder built at another commit keeps that commit's times.
rm -rf "$root/build-package"
command -v npm >/dev/null || "$root/scripts/install-deps.sh" packages-page.txt
"$root/scripts/build.sh" "$root/build-package" -DLINKBUDGET_BUILD_VIEW_PAGE=ON
cpack --config "$root/build-package/CPackConfig.cmake" -B "$PWD"
rm -rf "$PWD/_CPack_Packages"
