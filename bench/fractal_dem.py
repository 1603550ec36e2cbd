#!/usr/bin/python3
"""A made-up terrain that reads like a real one: fractal relief by spectral
synthesis (power falling as 1 / f^BETA, random phases from a fixed seed),
hills to mountains, with valleys below sea level clipped to a coast, written
as a GeoTIFF in EPSG:4326 through GDAL. The same arguments give the same
heights with the same numpy.

usage: fractal_dem.py FILE WEST NORTH SIZE [ARCSEC] [SEED]
  WEST, NORTH  the corner, decimal degrees
  SIZE         pixels a side
  ARCSEC       a pixel's side (default 1, as SRTM 1 arc-second)
  SEED         of the phases (default 21)"""

import sys

import numpy as np
from osgeo import gdal, osr

BETA = 3.2  # of the 2-D power spectrum: 2 H + 2, Hurst exponent H = 0.6
LOW_M, HIGH_M = -60.0, 2200.0


def relief(size, seed):
    rng = np.random.default_rng(seed)
    fy = np.fft.fftfreq(size)[:, None]
    fx = np.fft.rfftfreq(size)[None, :]
    f = np.hypot(fx, fy)
    f[0, 0] = 1.0
    amplitude = f ** (-BETA / 2)
    amplitude[0, 0] = 0.0
    phase = rng.uniform(0, 2 * np.pi, amplitude.shape)
    z = np.fft.irfft2(amplitude * np.exp(1j * phase), s=(size, size))
    z -= z.min()
    z /= z.max()
    # Broad valleys, steep peaks, as eroded ranges are.
    return LOW_M + (HIGH_M - LOW_M) * z ** 1.6


def main(argv):
    if len(argv) not in (5, 6, 7):
        sys.exit(__doc__)
    path, west, north, size = argv[1], float(argv[2]), float(argv[3]), \
        int(argv[4])
    pixel = (float(argv[5]) if len(argv) > 5 else 1.0) / 3600
    seed = int(argv[6]) if len(argv) > 6 else 21
    gdal.UseExceptions()
    heights = np.maximum(relief(size, seed), 0.0).astype(np.int16)
    ds = gdal.GetDriverByName("GTiff").Create(
        path, size, size, 1, gdal.GDT_Int16,
        ["TILED=YES", "COMPRESS=DEFLATE", "PREDICTOR=2"])
    ds.SetGeoTransform([west, pixel, 0, north, 0, -pixel])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    ds.SetProjection(srs.ExportToWkt())
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(-32768)
    band.WriteArray(heights)
    ds = None


if __name__ == "__main__":
    main(sys.argv)
