#!/bin/bash
# linkbudget-cli path, whole process on one core: batches of ~20 km links
# over a 30 m DEM (links a second, peak memory for 1,000 and 10,000 links,
# over a 100 MB and a 2 GB raster), and one path beside splat's point-to-
# point report on the same .hgt tile.
#   usage: bench/path_bench.sh BUILD_DIR [WORK_DIR]
# The DEMs (about 2.3 GB) are made in WORK_DIR (default: a temporary folder,
# removed at the end); nothing is committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR [WORK_DIR]}" && pwd)
cli=$build/linkbudget-cli
core=${CORE:-1}
figures=(20 -100 2400 0 16 16)
# shellcheck source=bench/work.sh
source "$(dirname "$0")/work.sh"
bench_work "${2:-}"
py=/usr/bin/python3 # the one python3-gdal is installed for

# Rolling hills and ridges on 1 arc-second posts (30 m), Int16, 256 x 256
# tiles, uncompressed so that the file is as large as its pixels.
cat >make_dem.py <<'EOF'
import sys
import numpy as np
from osgeo import gdal, osr
gdal.UseExceptions()
path, lon0, lat0, size = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
px = 1 / 3600
ds = gdal.GetDriverByName("GTiff").Create(
    path, size, size, 1, gdal.GDT_Int16,
    ["TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256"])
ds.SetGeoTransform([lon0, px, 0, lat0, 0, -px])
srs = osr.SpatialReference()
srs.ImportFromEPSG(4326)
ds.SetProjection(srs.ExportToWkt())
band = ds.GetRasterBand(1)
band.SetNoDataValue(-32768)
x = lon0 + (np.arange(size) + 0.5) * px
for j0 in range(0, size, 512):
    rows = min(512, size - j0)
    y = lat0 - (np.arange(j0, j0 + rows) + 0.5) * px
    X, Y = np.meshgrid(x, y)
    z = (600 + 400 * np.sin(X * 37) * np.cos(Y * 29)
         + 150 * np.sin(X * 211 + Y * 97) + 60 * np.cos(X * 1301 - Y * 877))
    band.WriteArray(z.astype(np.int16), 0, j0)
EOF

# Links of 19 to 21 km in random directions (fixed seed) inside a box.
cat >links.py <<'EOF'
import math, random, sys
n, west, north, east, south = int(sys.argv[1]), *map(float, sys.argv[2:6])
random.seed(15)
print("name,from_lat,from_lon,to_lat,to_lon,tx_height,rx_height")
for i in range(n):
    lat = random.uniform(south + 0.3, north - 0.3)
    lon = random.uniform(west + 0.3, east - 0.3)
    d = random.uniform(19000, 21000) / 6371000
    a = random.uniform(0, 2 * math.pi)
    lat2 = lat + math.degrees(d * math.cos(a))
    lon2 = lon + math.degrees(d * math.sin(a)) / math.cos(math.radians(lat))
    print(f"link{i},{lat:.6f},{lon:.6f},{lat2:.6f},{lon2:.6f},"
          f"{random.choice([10, 20, 30])},10")
EOF

# 2 x 2 degrees: 7200 x 7200 posts, 104 MB.
[ -f small.tif ] || $py make_dem.py small.tif 7 47 7200
# 8 x 10 degrees: the small raster 4 x 5 times, 28800 x 36000 posts, 2.07 GB,
# written out whole (a VRT alone would not be a 2 GB file).
if [ ! -f big.tif ]; then
  {
    echo '<VRTDataset rasterXSize="28800" rasterYSize="36000">'
    echo '<SRS>EPSG:4326</SRS>'
    echo '<GeoTransform>7, 0.000277777777777778, 0, 47, 0, -0.000277777777777778</GeoTransform>'
    echo '<VRTRasterBand dataType="Int16" band="1"><NoDataValue>-32768</NoDataValue>'
    for i in 0 1 2 3; do
      for j in 0 1 2 3 4; do
        echo "<SimpleSource><SourceFilename relativeToVRT=\"1\">small.tif</SourceFilename><SourceBand>1</SourceBand>"
        echo "<SrcRect xOff=\"0\" yOff=\"0\" xSize=\"7200\" ySize=\"7200\"/>"
        echo "<DstRect xOff=\"$((i * 7200))\" yOff=\"$((j * 7200))\" xSize=\"7200\" ySize=\"7200\"/></SimpleSource>"
      done
    done
    echo '</VRTRasterBand></VRTDataset>'
  } >big.vrt
  gdal_translate -q -co TILED=YES -co BIGTIFF=YES big.vrt big.tif
fi

$py links.py 1000 7 47 9 45 >small-1k.csv
$py links.py 10000 7 47 9 45 >small-10k.csv
$py links.py 1000 7 47 15 37 >big-1k.csv
$py links.py 10000 7 47 15 37 >big-10k.csv

echo "Batches on core $core, whole process (CSV output to /dev/null):"
printf '%-10s %8s %7s %10s %12s %8s\n' DEM "DEM MB" links seconds "links/s" "peak MB"
for dem in small big; do
  for n in 1k 10k; do
    links=$(($(wc -l <"$dem-$n.csv") - 1))
    stats=$(
      { /usr/bin/time -f '%e %M' taskset -c "$core" "$cli" path --batch \
          --dem "$dem.tif" --format csv "${figures[@]}" \
          <"$dem-$n.csv" >/dev/null; } 2>&1 | tail -1
    )
    read -r seconds kb <<<"$stats"
    printf '%-10s %8d %7d %10.2f %12.0f %8.1f\n' "$dem.tif" \
      $(($(stat -c %s "$dem.tif") / 1000000)) "$links" "$seconds" \
      "$(echo "$links / $seconds" | bc -l)" "$(echo "$kb / 1024" | bc -l)"
  done
done

# One path over a 1 arc-second tile of the same terrain (the README's): ours
# reads the .hgt, splat-hd the .sdf its own srtm2sdf-hd made from it. splat
# takes West longitudes.
if [ ! -f N46E007.hgt ]; then
  $py "$here/make_tile.py" N46E007.hgt
  mkdir -p sdf
  (cd sdf && srtm2sdf-hd ../N46E007.hgt >/dev/null)
fi
printf 'TX\n46.30\n352.70\n20m\n' >sdf/tx.qth
printf 'RX\n46.45\n352.45\n10m\n' >sdf/rx.qth
echo
echo "One 25 km path on core $core: linkbudget-cli path against splat-hd"
cd sdf
hyperfine -N --warmup 3 --runs 30 --export-json ../one-path.json \
  -n linkbudget-cli "taskset -c $core $cli path --from 46.30,7.30 --to 46.45,7.55 --tx-height 20 --rx-height 10 --dem ../N46E007.hgt ${figures[*]}" \
  -n splat-hd "taskset -c $core splat-hd -t tx.qth -r rx.qth -metric -d ."
cd ..
$py - <<'EOF'
import json
r = {x["command"]: x["mean"] for x in json.load(open("one-path.json"))["results"]}
print(f"linkbudget-cli path is {r['splat-hd'] / r['linkbudget-cli']:.1f} times as fast "
      f"({r['linkbudget-cli'] * 1000:.1f} ms against {r['splat-hd'] * 1000:.1f} ms)")
EOF
