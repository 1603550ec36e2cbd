#!/bin/bash
# A coverage map beside splat's on the same terrain: fractal ground written
# as SRTM tiles (1" and 3"), converted with splat's own tools (srtm2sdf-hd,
# srtm2sdf), one site 30 m high, a 2 m receiver, the same radius. Times:
# splat-hd at 1", splat at 3" (its ITM path-loss map, -L), and our map at 1"
# on 1 and 2 threads (delta-Bullington, coverage_bench).
#   usage: bench/coverage_splat.sh BUILD_DIR [WORK_DIR] [RADIUS_KM]
# Nothing is committed; WORK_DIR (default: a temporary folder removed at the
# end) keeps the tiles between runs.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [WORK_DIR] [RADIUS_KM]}" && pwd)
bench=$build/bench/coverage_bench
radius=${3:-50}
# shellcheck source=bench/work.sh
source "$(dirname "$0")/work.sh"
bench_work "${2:-}"
py=/usr/bin/python3 # the one python3-gdal is installed for
lat=45.5
lon=7.5

# Three 1-degree tiles, lon 6 to 9, lat 45 to 46: SRTM's pixels are centred
# on the whole degrees, so a tile is 3601 (1") or 1201 (3") posts a side.
cat >make_tiles.py <<'EOF'
import numpy as np
from osgeo import gdal
gdal.UseExceptions()
px = 1 / 3600
cols, rows = 3 * 3600 + 1, 3601
west, north = 6 - px / 2, 46 + px / 2
rng = np.random.default_rng(452)
octaves = []
c = 4096
while c >= 2:
    lattice = rng.standard_normal((rows // c + 3, cols // c + 3))
    octaves.append((c, lattice.astype(np.float32), 2.2 * c ** 0.8))
    c //= 2
smooth = lambda t: t * t * (3 - 2 * t)
z = np.zeros((rows, cols), dtype=np.int16)
x = np.arange(cols, dtype=np.float64)
for j0 in range(0, rows, 512):
    n = min(512, rows - j0)
    y = np.arange(j0, j0 + n, dtype=np.float64)
    h = np.full((n, cols), 2000.0)
    for c, lattice, amplitude in octaves:
        ix, iy = (x // c).astype(np.int64), (y // c).astype(np.int64)
        tx, ty = smooth(x / c - ix), smooth(y / c - iy)[:, None]
        a, b = lattice[np.ix_(iy, ix)], lattice[np.ix_(iy, ix + 1)]
        d, e = lattice[np.ix_(iy + 1, ix)], lattice[np.ix_(iy + 1, ix + 1)]
        top, bottom = a + (b - a) * tx, d + (e - d) * tx
        h += amplitude * (top + (bottom - top) * ty)
    z[j0:j0 + n] = np.clip(h, 0, 8000).astype(np.int16)
memory = gdal.GetDriverByName("MEM").Create("", cols, rows, 1, gdal.GDT_Int16)
memory.SetGeoTransform([west, px, 0, north, 0, -px])
memory.SetProjection("EPSG:4326")
memory.GetRasterBand(1).WriteArray(z)
for k in range(3):
    name = "N45E%03d.hgt" % (6 + k)
    gdal.Translate("1s/" + name, memory, format="SRTMHGT",
                   srcWin=[k * 3600, 0, 3601, 3601])
    gdal.Translate("3s/" + name, "1s/" + name, format="SRTMHGT",
                   width=1201, height=1201, resampleAlg="average")
EOF
if [ ! -f 3s/N45E008.hgt ]; then
  mkdir -p 1s 3s sdf1 sdf3
  echo "making the tiles..." >&2
  "$py" make_tiles.py
  (cd sdf1 && for t in ../1s/*.hgt; do srtm2sdf-hd "$t" >/dev/null; done)
  (cd sdf3 && for t in ../3s/*.hgt; do srtm2sdf "$t" >/dev/null; done)
  gdalbuildvrt -q tiles_1s.vrt 1s/*.hgt
fi

# splat's site: longitude in degrees west; its ITM parameters at 868 MHz.
printf 'site\n%s\n%s\n30 meters\n' $lat "$(echo "360 - $lon" | bc -l)" >tx.qth
cat >tx.lrp <<'EOF'
15.000  ; Earth Dielectric Constant (Relative permittivity)
0.005   ; Earth Conductivity (Siemens per meter)
301.000 ; Atmospheric Bending Constant (N-units)
868.000 ; Frequency in MHz (20 MHz to 20 GHz)
5       ; Radio Climate (5 = Continental Temperate)
1       ; Polarization (0 = Horizontal, 1 = Vertical)
0.50    ; Fraction of situations (50% of locations)
0.50    ; Fraction of time (50% of the time)
EOF

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
echo "radius $radius km, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "splat-hd, 1\":  $(seconds splat-hd -t tx.qth -L 2 -metric -R "$radius" \
  -d sdf1 -N -o splat_1s.ppm) s"
echo "splat, 3\":     $(seconds splat -t tx.qth -L 2 -metric -R "$radius" \
  -d sdf3 -N -o splat_3s.ppm) s"
for threads in 1 2; do
  echo "ours, 1\", $threads thread(s): $("$bench" $lat $lon "$radius" \
    --dem tiles_1s.vrt --threads $threads | sed 's/.*seconds=\([0-9.]*\).*/\1/') s"
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
