#!/bin/bash
# The package from two clones of the same commit, checked out at different
# times into differently named folders and built each from scratch, is
# the same to the byte. Tests the commit, not uncommitted changes.
# usage: reproducible_test.sh <source folder>
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commit=$(git -C "$source" rev-parse HEAD)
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
