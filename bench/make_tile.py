#!/usr/bin/python3
"""Writes N46E007.hgt, a made-up 1 arc-second SRTM tile (3601 x 3601 posts
on whole arc-seconds, 46..47 N, 7..8 E): the rolling hills and ridges
path_bench.sh writes its DEMs with, sampled at the posts. The README's path
example and picture are drawn over it.  usage: make_tile.py FILE.hgt"""

import sys

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()
posts = 3601
step = 1 / 3600
memory = gdal.GetDriverByName("MEM").Create("", posts, posts, 1,
                                            gdal.GDT_Int16)
# Posts are pixel centres: the corner lies half a post outside the tile.
memory.SetGeoTransform([7 - step / 2, step, 0, 47 + step / 2, 0, -step])
srs = osr.SpatialReference()
srs.ImportFromEPSG(4326)
memory.SetProjection(srs.ExportToWkt())
band = memory.GetRasterBand(1)
band.SetNoDataValue(-32768)
x = 7 + np.arange(posts) * step
for j0 in range(0, posts, 512):
    rows = min(512, posts - j0)
    y = 47 - np.arange(j0, j0 + rows) * step
    X, Y = np.meshgrid(x, y)
    z = (600 + 400 * np.sin(X * 37) * np.cos(Y * 29)
         + 150 * np.sin(X * 211 + Y * 97) + 60 * np.cos(X * 1301 - Y * 877))
    band.WriteArray(z.astype(np.int16), 0, j0)
gdal.GetDriverByName("SRTMHGT").CreateCopy(sys.argv[1], memory)
