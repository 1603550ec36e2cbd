#!/usr/bin/python3
"""Writes the view test's terrain and map: a plain with a ridge (GDAL), two
sites on either side of it, and their coverage made by the real
'linkbudget-cli coverage'. Prints, as JSON, the map's grid and every
band's cells, so that the browser test reads the GeoTIFF through GDAL and
not through the server it checks.
usage: make_map.py CLI FOLDER"""

import array
import json
import math
import os
import subprocess
import sys

from osgeo import gdal, osr

gdal.UseExceptions()
cli, folder = sys.argv[1], sys.argv[2]
PIXEL = 0.001
dem_path = os.path.join(folder, "ridge.tif")
width, height = 300, 200
dem = gdal.GetDriverByName("GTiff").Create(dem_path, width, height, 1,
                                           gdal.GDT_Float32)
dem.SetGeoTransform([7.0, PIXEL, 0, 46.6, 0, -PIXEL])
srs = osr.SpatialReference()
srs.ImportFromEPSG(4326)
dem.SetProjection(srs.ExportToWkt())
row = [500 + 300 * math.exp(-((7.0 + (c + 0.5) * PIXEL - 7.15) / 0.004) ** 2)
       for c in range(width)]
dem.GetRasterBand(1).SetNoDataValue(-9999)
dem.GetRasterBand(1).WriteRaster(0, 0, width, height,
                                 array.array("f", row * height).tobytes())
dem = None

sites = os.path.join(folder, "sites.csv")
with open(sites, "w") as f:
    f.write("id,lat,lon,tx_height\nwest,46.5,7.1,30\neast,46.49,7.19,25\n")
map_path = os.path.join(folder, "map.tif")
subprocess.run([cli, "coverage", "--sites", sites, "--radius", "6",
                "--dem", dem_path, "--output", map_path, "--fade-margin", "6",
                "--quiet", "20", "-100", "868", "0", "0", "0"], check=True)

# Maps that keep their sites' positions (site_<i>_lat, site_<i>_lon) get
# markers; where 'coverage' does not yet write them, they are added here, in
# a copy through GDAL's COG driver, as 'coverage' would have them.
SITES = [("46.5", "7.1"), ("46.49", "7.19")]
ds = gdal.Open(map_path)
if ds.GetMetadataItem("site_1_lat") is None:
    copy = gdal.Translate("", ds, format="MEM")
    for i, (lat, lon) in enumerate(SITES, 1):
        copy.SetMetadataItem(f"site_{i}_lat", lat)
        copy.SetMetadataItem(f"site_{i}_lon", lon)
    ds = None
    gdal.GetDriverByName("COG").CreateCopy(
        map_path, copy, options=["COMPRESS=DEFLATE", "PREDICTOR=YES",
                                 "BLOCKSIZE=512", "RESAMPLING=NEAREST"])
    copy = None
ds = gdal.Open(map_path)
print(json.dumps({
    "map": map_path, "dem": dem_path,
    "geotransform": ds.GetGeoTransform(),
    "width": ds.RasterXSize, "height": ds.RasterYSize,
    "bands": {ds.GetRasterBand(b).GetDescription():
              ds.GetRasterBand(b).ReadAsArray().ravel().tolist()
              for b in range(1, ds.RasterCount + 1)},
}))
