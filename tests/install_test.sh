#!/bin/bash
# cmake --install puts the program, its desktop entry and its icon where a
# Linux desktop finds them.
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
fail=0
for file in bin/linkbudget bin/linkbudget-cli \
  share/applications/linkbudget.desktop \
  share/icons/hicolor/32x32/apps/linkbudget.png; do
  [[ -e "$prefix/$file" ]] || { echo "missing: $file"; fail=1; }
done
[[ -x "$prefix/bin/linkbudget" ]] || { echo "not executable"; fail=1; }
desktop-file-validate "$prefix/share/applications/linkbudget.desktop" || fail=1
exit $fail
