#!/bin/bash
# What a directional pattern costs a map: coverage_bench's map of one site
# with a sector pattern (tilted, so every lookup rotates the direction)
# against the same map without one, run in turn so that the machine's
# drift falls on both; the median of each and of the ratio, pair by pair.
# Over a smooth earth a cell costs least, so the pattern's share is the
# largest there; over fractal ground (bench/fractal_dem.py) it is a cell's
# usual cost.
#   usage: bench/sector_bench.sh BUILD_DIR [WORK_DIR] [RUNS]
# WORK_DIR keeps the DEM between runs (default: a temporary folder).
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [WORK_DIR] [RUNS]}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
bench=$build/bench/coverage_bench
runs=${3:-5}
# shellcheck source=bench/work.sh
source "$here/work.sh"
bench_work "${2:-}"
py=/usr/bin/python3 # the one python3-gdal is installed for

# A 65 degree sector of 17 dBi with 25 dB behind and a 6 degree beam tilt.
$py - <<'EOF'
with open("sector.msi", "w") as f:
    f.write("NAME bench sector\nGAIN 17 dBi\nHORIZONTAL 360\n")
    for k in range(360):
        a = k - 360 if k > 180 else k
        f.write(f"{k} {min(12 * (a / 65) ** 2, 25):.3f}\n")
    f.write("VERTICAL 360\n")
    for k in range(360):
        v = k - 360 if k > 180 else k
        f.write(f"{k} {min(12 * ((v - 6) / 7) ** 2, 20) if abs(v) <= 90 else 25:.3f}\n")
EOF
[ -f dem.tif ] || $py "$here/fractal_dem.py" dem.tif 7.3 45.7 1800 1

measure() { # NAME ARGS...: the map with and without the pattern, in turn
  local name=$1
  shift
  : >"$name.txt"
  for _ in $(seq "$runs"); do
    "$bench" "$@" --threads 2 | sed 's/^/omni /' >>"$name.txt"
    "$bench" "$@" --threads 2 --antenna sector.msi --azimuth 60 --tilt 2 |
      sed 's/^/sector /' >>"$name.txt"
  done
  $py - "$name" "$name.txt" <<'EOF'
import re, statistics, sys
rows = [(l.split()[0], float(re.search(r"seconds=([\d.]+)", l).group(1)),
         re.search(r"cells=(\d+)", l).group(1)) for l in open(sys.argv[2])]
omni = [s for k, s, _ in rows if k == "omni"]
sector = [s for k, s, _ in rows if k == "sector"]
ratio = [b / a for a, b in zip(omni, sector)]
print(f"{sys.argv[1]}: cells={rows[0][2]} runs={len(omni)} "
      f"omni_s={statistics.median(omni):.3f} "
      f"sector_s={statistics.median(sector):.3f} "
      f"ratio_median={statistics.median(ratio):.3f} "
      f"ratio_min={min(ratio):.3f} ratio_max={max(ratio):.3f} "
      f"load={open('/proc/loadavg').read().split()[0]}")
EOF
}

measure smooth 45.5 7.6 20 --resolution 1
measure fractal 45.45 7.55 12 --dem dem.tif
