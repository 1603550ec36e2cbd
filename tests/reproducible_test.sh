#!/bin/bash
# The package from two clones of the same commit, checked out at different
# times into differently named folders and built each from scratch, is
# the same to the byte. Tests the commit, not uncommitted changes.
# usage: reproducible_test.sh <source folder>
set -euo pipefail
source=$1
command -v git >/dev/null || { echo "SKIP: git is not installed"; exit 77; }
# Sources unpacked from an archive have no commit to clone (even inside
# another repository's folder).
top=$(git -C "$source" rev-parse --show-toplevel 2>/dev/null) || top=
if [ "$top" != "$(cd "$source" && pwd -P)" ]; then
  echo "SKIP: $source is not a git checkout (sources from an archive?):" \
    "the test builds two clones of its commit"
  exit 77
fi
commit=$(git -C "$source" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for place in first/linkbudget second-place/src; do
  git clone -q "$source" "$work/$place"
  git -C "$work/$place" checkout -q "$commit"
  mkdir -p "$work/$place.out"
  (cd "$work/$place.out" && "$work/$place/scripts/package.sh" >"$work/$place.out/log" 2>&1) ||
    { cat "$work/$place.out/log"; exit 1; }
done
one=$(echo "$work"/first/linkbudget.out/*.deb)
two=$(echo "$work"/second-place/src.out/*.deb)
if ! cmp "$one" "$two"; then
  # Name the files that differ, for whoever fixes it.
  for side in one two; do dpkg-deb -R "${!side}" "$work/$side"; done
  diff -rq "$work/one" "$work/two" || true
  exit 1
fi
