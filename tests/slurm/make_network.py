"""A network to cover: a DEM of rough hills written with GDAL, and a sites
file with masts scattered over its middle, far enough from the edges that
every radius stays on the DEM.

usage: make_network.py FOLDER SITES RADIUS_KM [DEM_SIZE_PX] [ARCSEC]
writes FOLDER/dem.tif (EPSG:4326, Int16) and FOLDER/sites.csv.
"""
import math
import random
import sys

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()
folder, count, radius_km = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
size = int(sys.argv[4]) if len(sys.argv) > 4 else 400
arcsec = float(sys.argv[5]) if len(sys.argv) > 5 else 3
west, north = 7.0, 46.5
px = arcsec / 3600

# Octaves of sines with random phases: ridges and valleys at every scale,
# the same for the same arguments.
rng = np.random.default_rng(22)
lon = west + (np.arange(size) + 0.5) * px
lat = north - (np.arange(size) + 0.5) * px
x, y = np.meshgrid(lon, lat)
z = np.full(x.shape, 500.0)
for octave in range(6):
    f = 40 * 2**octave
    a, b = rng.uniform(0, 2 * math.pi, 2)
    z += 300 / 2**octave * np.sin(f * x + a) * np.cos(0.8 * f * y + b)
ds = gdal.GetDriverByName("GTiff").Create(
    f"{folder}/dem.tif", size, size, 1, gdal.GDT_Int16,
    ["TILED=YES", "BLOCKXSIZE=128", "BLOCKYSIZE=128"])
ds.SetGeoTransform([west, px, 0, north, 0, -px])
srs = osr.SpatialReference()
srs.ImportFromEPSG(4326)
ds.SetProjection(srs.ExportToWkt())
ds.GetRasterBand(1).SetNoDataValue(-32768)
ds.GetRasterBand(1).WriteArray(z.astype(np.int16))
ds = None

# Degrees the radius spans, with a margin for the cells on its rim.
margin_lat = 1.2 * radius_km / 111.0
margin_lon = margin_lat / math.cos(math.radians(north))
span = size * px
random.seed(22)
with open(f"{folder}/sites.csv", "w") as out:
    out.write("id,lat,lon,tx_height\n")
    for i in range(count):
        la = random.uniform(north - span + margin_lat, north - margin_lat)
        lo = random.uniform(west + margin_lon, west + span - margin_lon)
        out.write(f"site-{i + 1},{la:.6f},{lo:.6f},{random.choice([15, 20, 30])}\n")
