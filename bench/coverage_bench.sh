#!/bin/bash
# Coverage maps, one site, delta-Bullington, through coverage_bench:
#  1. a 50 km radius over a 1" DEM (about 10 million cells) on 2 threads:
#     wall time and peak memory (/usr/bin/time -v); the same with P.1812
#     (p 50 %, pL 90 %);
#  2. the scaling: 10, 25, 50 and 100 km, on 1 and on 2 threads;
#  3. accuracy: the radial map against the exact one (path::ComputePath for
#     every cell) on the rough DEM at 5 and 10 km, and on a smooth earth.
# The DEM is fractal ground made here through GDAL (value noise over
# octaves of 2 to 4096 pixels, amplitude growing as the wavelength^0.8:
# 3,500 m of relief, slopes of a few to 40 degrees), Int16 like SRTM,
# about 150 MB; nothing is committed.
#   usage: bench/coverage_bench.sh BUILD_DIR [WORK_DIR]
# WORK_DIR keeps the DEM between runs (default: a temporary folder, removed
# at the end). The load average is printed with each figure: the machine's
# other work shares its cores.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [WORK_DIR]}" && pwd)
bench=$build/bench/coverage_bench
# shellcheck source=bench/work.sh
source "$(dirname "$0")/work.sh"
bench_work "${2:-}"
py=/usr/bin/python3 # the one python3-gdal is installed for
lat=45.5
lon=7.5

cat >make_dem.py <<'EOF'
import sys
import numpy as np
from osgeo import gdal, osr
gdal.UseExceptions()
# make_dem.py FILE LAT LON HALF_HEIGHT_DEG HALF_WIDTH_DEG ARCSEC
path = sys.argv[1]
lat, lon, hlat, hlon, arcsec = map(float, sys.argv[2:7])
px = arcsec / 3600
cols, rows = int(round(2 * hlon / px)), int(round(2 * hlat / px))
ds = gdal.GetDriverByName("GTiff").Create(
    path, cols, rows, 1, gdal.GDT_Int16,
    ["TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "COMPRESS=DEFLATE",
     "PREDICTOR=2"])
ds.SetGeoTransform([lon - hlon, px, 0, lat + hlat, 0, -px])
srs = osr.SpatialReference()
srs.ImportFromEPSG(4326)
ds.SetProjection(srs.ExportToWkt())
band = ds.GetRasterBand(1)
band.SetNoDataValue(-32768)
rng = np.random.default_rng(452)
octaves = []
c = 4096
while c >= 2:
    lattice = rng.standard_normal((rows // c + 3, cols // c + 3))
    octaves.append((c, lattice.astype(np.float32), 2.2 * c ** 0.8))
    c //= 2
smooth = lambda t: t * t * (3 - 2 * t)
x = np.arange(cols, dtype=np.float64)
for j0 in range(0, rows, 512):
    n = min(512, rows - j0)
    y = np.arange(j0, j0 + n, dtype=np.float64)
    z = np.full((n, cols), 2000.0)
    for c, lattice, amplitude in octaves:
        ix, iy = (x // c).astype(np.int64), (y // c).astype(np.int64)
        tx, ty = smooth(x / c - ix), smooth(y / c - iy)[:, None]
        a, b = lattice[np.ix_(iy, ix)], lattice[np.ix_(iy, ix + 1)]
        d, e = lattice[np.ix_(iy + 1, ix)], lattice[np.ix_(iy + 1, ix + 1)]
        top, bottom = a + (b - a) * tx, d + (e - d) * tx
        z += amplitude * (top + (bottom - top) * ty)
    band.WriteArray(np.clip(z, -500, 8000).astype(np.int16), 0, j0)
ds = None
EOF
# 100 km and a margin around the site.
dem=$work/fractal_1s.tif
if [ ! -f "$dem" ]; then
  echo "making the DEM (a few minutes)..." >&2
  "$py" make_dem.py "$dem" $lat $lon 1.0 1.45 1
fi

load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "== 50 km over a 1\" DEM, delta-Bullington, 2 threads"
/usr/bin/time -v "$bench" $lat $lon 50 --dem "$dem" --threads 2 \
  2>time.txt
grep -E "Elapsed|Maximum resident|User time|System time" time.txt
echo "load average: $(load)"

echo "== 50 km over a 1\" DEM, P.1812 at 50 % of the time and 90 % of"
echo "   locations, 2 threads"
/usr/bin/time -v "$bench" $lat $lon 50 --dem "$dem" --threads 2 \
  --model p1812 --time-percent 50 --location-percent 90 2>time.txt
grep -E "Elapsed|Maximum resident|User time|System time" time.txt
echo "load average: $(load)"

echo "== scaling with the radius (wall and CPU seconds: user + system)"
printf "%-8s %-8s %-10s %-8s %-8s %s\n" radius threads cells wall cpu load
for radius in 10 25 50 100; do
  for threads in 1 2; do
    /usr/bin/time -f "%U %S" -o cpu.txt \
      "$bench" $lat $lon $radius --dem "$dem" --threads $threads >line.txt
    cells=$(sed -n 's/.* cells=\([0-9]*\).*/\1/p' line.txt)
    wall=$(sed -n 's/.* seconds=\([0-9.]*\).*/\1/p' line.txt)
    cpu=$(awk '{ print $1 + $2 }' cpu.txt)
    printf "%-8s %-8s %-10s %-8s %-8s %s\n" "$radius km" $threads $cells \
      $wall $cpu "$(load)"
  done
done

echo "== radial against exact (path for every cell)"
for radius in 5 10; do
  "$bench" $lat $lon $radius --dem "$dem" --threads 2 --compare
done
# A smooth earth: path's samples exactly, so only rounding apart.
"$bench" $lat $lon 30 --resolution 3 --threads 2 --compare
echo "== P.1812 (50 %, 90 % of locations): radial against exact"
"$bench" $lat $lon 5 --dem "$dem" --threads 2 --compare --model p1812 \
  --time-percent 50 --location-percent 90
"$bench" $lat $lon 30 --resolution 3 --threads 2 --compare --model p1812 \
  --time-percent 50 --location-percent 90
