#!/bin/bash
# linkbudget-cli view, measured: the first full paint of a 50 km map at 1"
# in Debian's chromium (navigation to OpenLayers' first 'rendercomplete'),
# and the server's resident memory while it serves a 1 GB map by ranges
# (random 256 KiB ranges, then the whole file twice); and the profile on
# click: the time /api/profile takes to answer, from the site to points
# 5 to 50 km away. The machine may be shared: the load average is printed
# beside each figure.
# usage: bench/view_bench.sh BUILD_DIR   (configured with
#        -DLINKBUDGET_BUILD_VIEW_PAGE=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
cli=$build/linkbudget-cli
py=/usr/bin/python3
work=$(mktemp -d /tmp/view_bench.XXXXXX)
server=
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }

# Starts the server on a map; sets $server and $url.
serve() {
  "$cli" view "$@" >"$work/url" 2>"$work/err" &
  server=$!
  for _ in $(seq 100); do
    [[ -s "$work/url" ]] && break
    sleep 0.2
  done
  url=$(head -1 "$work/url")
}
stop() { kill "$server"; wait "$server" || true; server=; }

echo "== making a 1\" DEM and a 50 km coverage map" >&2
"$py" "$here/fractal_dem.py" "$work/dem.tif" 6.8 47.75 5400
"$cli" coverage --site 47.0,7.5 --tx-height 30 --radius 50 \
  --dem "$work/dem.tif" --output "$work/map50.tif" --quiet 14 -120 868 -10 2 2

echo "== first full paint of the 50 km map at 1\" (3 runs, fresh browser)"
serve "$work/map50.tif" --dem "$work/dem.tif"
VIEW_NODE_MODULES=$build/web/node_modules node "$here/view_paint.mjs" "$url" 3 "$server"
echo "load average: $(load)"

echo "== the profile on click: /api/profile from the site, 10 paths of 5 to 50 km"
# The site's own figures; frequency and heights come from the map's
# metadata, as the page asks; and the encodings a browser accepts.
figures="tx-power=14&rx-sensitivity=-120&environment-loss=-10&tx-gain=2&rx-gain=2"
for i in $(seq 10); do
  to=$(awk -v i="$i" 'BEGIN { d = 5 * i; a = i * 36 * atan2(0, -1) / 180;
    printf "%.6f,%.6f", 47 + d * cos(a) / 111.2, 7.5 + d * sin(a) / 75.8 }')
  curl -s -o "$work/profile.json" -w "%{http_code} %{time_total}\n" \
    -H 'Accept-Encoding: gzip, deflate, br' \
    "${url}api/profile?from=47,7.5&to=$to&$figures"
done >"$work/profiles"
if grep -qv '^200 ' "$work/profiles"; then
  echo "a profile was refused:" >&2
  cat "$work/profiles" >&2
  exit 1
fi
cut -d' ' -f2 "$work/profiles" | sort -n | awk '{ t[NR] = $1 * 1000 }
  END { printf "answered in %.0f ms median, %.0f to %.0f ms (%d paths)\n",
               (t[int((NR + 1) / 2)] + t[int(NR / 2) + 1]) / 2, t[1], t[NR], NR }'
echo "load average: $(load)"
stop

echo "== a 1 GB map served by ranges: the server's resident memory"
"$py" - "$work/big.tif" <<'PY'
import sys
import numpy as np
from osgeo import gdal
gdal.UseExceptions()
# Random levels (they do not compress), in a coverage map's shape.
side = 11600
mem = gdal.GetDriverByName("MEM").Create("", side, side, 2, gdal.GDT_Float32)
mem.SetGeoTransform([7.0, 1 / 3600, 0, 48.0, 0, -1 / 3600])
mem.SetProjection('GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]]')
rng = np.random.default_rng(1)
for b, name in ((1, "received_dbm"), (2, "clearance_ratio")):
    band = mem.GetRasterBand(b)
    band.SetDescription(name)
    band.SetNoDataValue(-9999)
    for row in range(0, side, 1024):
        n = min(1024, side - row)
        band.WriteArray(rng.uniform(-120, -30, (n, side)).astype(np.float32), 0, row)
mem.SetMetadata({"sensitivity_dbm": "-120", "fade_margin_db": "6"})
gdal.GetDriverByName("COG").CreateCopy(sys.argv[1], mem, options=["COMPRESS=NONE", "OVERVIEWS=NONE"])
PY
ls -l "$work/big.tif" | awk '{printf "map: %.2f GB\n", $5 / 1e9}'
serve "$work/big.tif"
node "$here/view_memory.mjs" "$url" "$server" "$(stat -c %s "$work/big.tif")"
echo "load average: $(load)"
stop
