#!/bin/bash
# The plot module from outside: a plain calculation maps no Qt, --plot loads
# the module in the build tree and from an installed tree, and without the
# module --plot fails clearly while the rest works.
# usage: cli_modules_test.sh <build folder>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
fail=0
check() { # name, then the command that must succeed
  local name=$1
  shift
  "$@" || { echo "FAIL: $name"; fail=1; }
}
qt_maps() { # how many Qt libraries this run maps; its input comes in
  LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'file=libQt6' || true
}
example=(20 -100 2400 -20 0 0)
sweep=(--sweep tx-power=0:30:1)
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

for cli in "$build/linkbudget-cli" "$work/prefix/bin/linkbudget-cli"; do
  check "$cli: plain run maps no Qt" test "$(qt_maps "$cli" "${example[@]}" \
    </dev/null)" = 0
  check "$cli: csv batch maps no Qt" test "$(qt_maps "$cli" --batch \
    --format=csv <<<"20,-100,2400,-20,0,0")" = 0
  # The same probe sees Qt when a plot is drawn, so it can fail.
  check "$cli: --plot maps Qt" test "$(qt_maps "$cli" "${sweep[@]}" --plot \
    "$work/probe.svg" "${example[@]}" </dev/null)" -gt 0
  for type in svg png; do
    rm -f "$work/reach.$type"
    check "$cli: --plot $type" "$cli" "${sweep[@]}" --plot \
      "$work/reach.$type" "${example[@]}" >/dev/null
  done
  check "$cli: svg renders" rsvg-convert "$work/reach.svg" -o "$work/svg.png"
  check "$cli: png is a PNG" bash -c \
    "head -c 8 '$work/reach.png' | cmp -s - <(printf '\x89PNG\r\n\x1a\n')"
done

# Without the module: --plot names what is missing; plain runs still work.
find "$work/prefix" -name 'linkbudget-plot.so' -delete
cli=$work/prefix/bin/linkbudget-cli
check "no module: plain run" test "$("$cli" "${example[@]}")" = "9949 995"
set +e
message=$("$cli" "${sweep[@]}" --plot "$work/x.svg" "${example[@]}" 2>&1 >/dev/null)
code=$?
set -e
check "no module: --plot fails with 2 ($code)" test "$code" = 2
check "no module: --plot says why ($message)" grep -q \
  "cannot load the module linkbudget-plot.so: not installed" <<<"$message"
check "no module: no file" test ! -e "$work/x.svg"
exit $fail
