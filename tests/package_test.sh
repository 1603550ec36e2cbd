#!/bin/bash
# The Debian package as a user gets it: built twice from the same commit
# time (the same bytes), unpacked, every promised file present, desktop
# entry, metainfo and man pages valid, lintian without errors or warnings.
# usage: package_test.sh <build folder> <source folder>
set -euo pipefail
build=$1
source=$2
for tool in cpack dpkg-deb desktop-file-validate appstreamcli man lintian; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { "$@" || { echo "FAIL: $*"; fail=1; }; }

export SOURCE_DATE_EPOCH=1765713600
for run in 1 2; do
  cpack --config "$build/CPackConfig.cmake" -B "$work/$run" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
done
deb=$work/1/linkbudget_1.0.0_amd64.deb
[[ -f "$deb" ]] || { echo "FAIL: no $deb"; ls "$work/1"; exit 1; }
check cmp -s "$deb" "$work/2/linkbudget_1.0.0_amd64.deb"

root=$work/root
dpkg-deb -x "$deb" "$root"
id=com.example.linkbudget
for file in bin/linkbudget bin/linkbudget-cli \
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg \
  share/man/man1/linkbudget.1.gz share/man/man1/linkbudget-cli.1.gz \
  share/doc/linkbudget/copyright share/doc/linkbudget/changelog.gz; do
  check test -s "$root/usr/$file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png
  # PNG header: width and height, and colour type 6 (with alpha).
  check test "$(od -An -tx1 -j16 -N10 "$icon" 2>/dev/null | tr -d ' \n')" = \
    "$(printf '%08x%08x' "$size" "$size")0806"
done

# Validators: clean, not just passing.
out=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1)
check test -z "$out" || echo "$out"
check appstreamcli validate --no-net --pedantic \
  "$root/usr/share/metainfo/$id.metainfo.xml"
# The pages read the same, without a warning, in UTF-8 (which every Debian
# has as C.UTF-8) and in the C locale of a container without LANG, where man
# formats for ASCII and the window's Chinese button names give way to their
# English ones.
man1=$root/usr/share/man/man1
for locale in C.UTF-8 C; do
  for page in linkbudget linkbudget-cli; do
    text=$(LC_ALL=$locale MANWIDTH=80 man -l "$man1/$page.1.gz" 2>"$work/man.err")
    check grep -q '^NAME' <<<"$text"
    for section in FILES AUTHOR "REPORTING BUGS" "SEE ALSO"; do
      check grep -q "^$section" <<<"$text"
    done
    check test ! -s "$work/man.err" || cat "$work/man.err"
  done
  for text in --sweep 'linkbudget-cli coverage'; do
    check grep -q -- "$text" < <(LC_ALL=$locale man -l "$man1/linkbudget-cli.1.gz" 2>/dev/null)
  done
  check grep -q '^OPTIONS' < <(LC_ALL=$locale man -l "$man1/linkbudget.1.gz" 2>/dev/null)
done
check grep -Eq 'press +计算 +\(Calculate\)' < <(LC_ALL=C.UTF-8 man -l "$man1/linkbudget.1.gz" 2>/dev/null)
check grep -Eq 'press +Calculate +to' < <(LC_ALL=C man -l "$man1/linkbudget.1.gz" 2>/dev/null)

# The programs run from the package and carry no build path.
check test "$("$root/usr/bin/linkbudget-cli" 20 -100 2400 -20 0 0)" = "9949 995"
modules=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/linkbudget
for program in bin/linkbudget bin/linkbudget-cli \
  "${modules#"$root/usr/"}/linkbudget-plot.so" \
  "${modules#"$root/usr/"}/linkbudget-path.so" \
  "${modules#"$root/usr/"}/linkbudget-coverage.so" \
  "${modules#"$root/usr/"}/linkbudget-antenna.so" \
  "${modules#"$root/usr/"}/linkbudget-view.so"; do
  check test "$(grep -c -a -F "$source" "$root/usr/$program")" = 0
done
# The modules are found beside the packaged program: a plot, a path and a
# coverage map.
check env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/linkbudget-cli" \
  --sweep tx-power=0:1:1 --plot "$work/reach.svg" -100 2400 -20 0 0 >/dev/null
check test -s "$work/reach.svg"
check "$root/usr/bin/linkbudget-cli" path --from 0,0 --to 0,0.1 \
  20 -100 2400 -20 0 0 >/dev/null
check "$root/usr/bin/linkbudget-cli" coverage --site 0,0 --radius 1 \
  --resolution 30 --quiet --output "$work/coverage.tif" 20 -100 2400 -20 0 0
check test -s "$work/coverage.tif"
check "$root/usr/bin/linkbudget-cli" antenna --help >/dev/null
# The view's page is in the package, and its licences in the copyright file.
for page in index.html app.js app.css; do
  check test -s "$root/usr/share/linkbudget/view/$page"
done
check grep -q 'License: BSD-2-Clause' "$root/usr/share/doc/linkbudget/copyright"
check "$root/usr/bin/linkbudget-cli" view --help >/dev/null

lintian --fail-on error,warning "$deb" ||
  { echo "FAIL: lintian"; fail=1; }
exit $fail
