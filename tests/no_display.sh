#!/bin/bash
# With no display to show the window on, the program says so in one line
# and exits 1 instead of aborting inside Qt.
# usage: no_display.sh <linkbudget executable>
set -uo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An X display number with no server behind it.
free=90
while [[ -e /tmp/.X11-unix/X$free || -e /tmp/.X$free-lock ]]; do
  free=$((free + 1))
done
fail=0
for setting in "" "DISPLAY=:$free" "WAYLAND_DISPLAY=wayland-7" \
  "DISPLAY=:$free WAYLAND_DISPLAY=$work/missing"; do
  # shellcheck disable=SC2086 # the settings are words on purpose
  env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work" $setting \
    timeout 20 "$exe" >"$work/out" 2>"$work/err"
  code=$?
  lines=$(wc -l <"$work/err")
  if [[ $code != 1 || -s "$work/out" || $lines != 1 ]] ||
    ! grep -q '^linkbudget: no display: ' "$work/err"; then
    echo "FAIL with '${setting}': exit $code, $lines lines on stderr:"
    cat "$work/out" "$work/err"
    fail=1
  fi
done
exit $fail
