#!/bin/bash
# Inputs and records that are wide or long, whole process: seconds and peak
# memory of
#   - a main batch whose header has 100,000 columns (3 data lines, CSV);
#   - a path batch whose header has 242,238 columns, just under the 1 MiB
#     line limit (2 links over a smooth earth, CSV);
#   - a path batch in JSON with 100,000 columns passed on (3 links);
#   - one path of 999,635 samples (a 1 m step over 999.6 km of smooth earth)
#     without --profile, and with it in CSV and in JSON.
# Given a second build folder, runs each case on both, one after the other.
# usage: wide_input.sh <build folder> [<build folder to compare>]
set -euo pipefail
builds=("$@")
[ ${#builds[@]} -ge 1 ] || { echo "usage: $0 BUILD [BUILD]" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import itertools, sys
work = sys.argv[1]
figures = ["tx_power", "rx_sensitivity", "frequency", "environment_loss",
           "tx_gain", "rx_gain"]
with open(work + "/main.csv", "w") as f:
    others = ["c%d" % i for i in range(100000 - 6)]
    f.write(",".join(figures + others) + "\n")
    for _ in range(3):
        f.write(",".join(["20", "-100", "2400", "-20", "0", "0"] +
                         ["x"] * len(others)) + "\n")
# The shortest distinct names of printable ASCII (no comma, no quote), none
# a name the records take.
alphabet = [chr(c) for c in range(33, 127) if chr(c) not in ',"']
def names():
    for length in itertools.count(1):
        for letters in itertools.product(alphabet, repeat=length):
            name = "".join(letters)
            if name.lower() not in ("lat", "lon"):
                yield name
sites = ["from_lat", "from_lon", "to_lat", "to_lon"]
header = ",".join(sites + list(itertools.islice(names(), 242238 - 4)))
assert len(header) < 1 << 20, len(header)
with open(work + "/path_wide.csv", "w") as f:
    f.write(header + "\n")
    for _ in range(2):
        f.write("0,0.01,0,0.19" + "," * (242238 - 4) + "\n")
with open(work + "/path_json.csv", "w") as f:
    f.write(",".join(sites + ["c%d" % i for i in range(100000)]) + "\n")
    for _ in range(3):
        f.write("0,0.01,0,0.19" + ",x" * 100000 + "\n")
PY

# Prints "seconds MiB" of one run; the output goes to /dev/null.
measure() {
  local input=$1
  shift
  /usr/bin/time -o "$work/time" -f '%e %M' "$@" <"$input" >/dev/null \
    2>"$work/err" || true
  awk '{ printf "%8.2f s %8.1f MiB", $1, $2 / 1024 }' "$work/time"
}

long_path=(path --from 0,0 --to 0,8.98 --step=1 20 -100 2400 0 0 0)
cases=(
  "main batch, 100000 columns|$work/main.csv|--batch --format=csv"
  "path batch, 242238 columns|$work/path_wide.csv|path --batch --format=csv 20 -100 2400 0 0 0"
  "path batch JSON, 100000 passed on|$work/path_json.csv|path --batch --format=json 20 -100 2400 0 0 0"
  "999635 samples, no profile|/dev/null|${long_path[*]} --format=csv"
  "999635 samples, CSV profile|/dev/null|${long_path[*]} --format=csv --profile"
  "999635 samples, JSON profile|/dev/null|${long_path[*]} --format=json --profile"
)
printf '%-36s' case
for build in "${builds[@]}"; do
  dir=$(cd "$build" && pwd)
  printf ' %-25s' "$(basename "$(dirname "$dir")")/$(basename "$dir")"
done
echo
for c in "${cases[@]}"; do
  IFS='|' read -r name input args <<<"$c"
  printf '%-36s' "$name"
  for build in "${builds[@]}"; do
    # shellcheck disable=SC2086 # the arguments hold no spaces
    printf ' %s' "$(measure "$input" "$build/linkbudget-cli" $args)"
  done
  echo
done
