#!/bin/bash
# Without the window, installing still puts the command line and its man
# page in place.  usage: install_cli_only.sh <source folder>
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source" -B "$work/build" -DLINKBUDGET_BUILD_GUI=OFF \
  -DLINKBUDGET_CLI_PLOT=OFF >/dev/null
cmake --build "$work/build" -j2 >/dev/null
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
fail=0
for file in bin/linkbudget-cli share/man/man1/linkbudget-cli.1.gz \
  share/doc/linkbudget/copyright; do
  [[ -s "$work/prefix/$file" ]] || { echo "FAIL: missing $file"; fail=1; }
done
# The subcommands' modules, loaded from the installed tree.
modules=$(find "$work/prefix" -name 'linkbudget-*.so' -printf '%f\n' | sort | xargs)
[[ "$modules" == "linkbudget-antenna.so linkbudget-coverage.so linkbudget-path.so linkbudget-view.so" ]] ||
  { echo "FAIL: modules: $modules"; fail=1; }
"$work/prefix/bin/linkbudget-cli" coverage --site 0,0 --radius 1 \
  --resolution 30 --quiet --output "$work/map.tif" 20 -100 2400 -20 0 0 ||
  { echo "FAIL: coverage"; fail=1; }
[[ ! -e "$work/prefix/bin/linkbudget" ]] || { echo "FAIL: window installed"; fail=1; }
[[ "$("$work/prefix/bin/linkbudget-cli" 20 -100 2400 -20 0 0)" == "9949 995" ]] ||
  { echo "FAIL: linkbudget-cli"; fail=1; }
# A plot asked of a build without plots is refused, not attempted.
"$work/prefix/bin/linkbudget-cli" --sweep tx-power=0:1:1 --plot x.svg \
  -100 2400 -20 0 0 >/dev/null 2>&1 && { echo "FAIL: plot"; fail=1; }
exit $fail
