#!/usr/bin/python3
"""How far a coverage map's cells are from 'path' run from the site to each
cell's centre, both with their defaults, as a user checking a map would.

A 25 km map of one site (30 m mast, 2 m receiver, 868 MHz) over a rough
30 arc-second DEM (bench/fractal_dem.py: 1 degree square, relief to
2,200 m), then CELLS random cells with a value (fixed seed) run again
through 'linkbudget-cli path --batch' with the same heights, figures and
DEM and no --step. Prints, for the fast map and the --exact one, the
absolute differences of the received level (50th, 95th, 99th percentile
and the largest, dB), how many cells change side of the sensitivity, and
how many cells path refuses. Give the CLI of another build to compare it.

usage: coverage_agree.py CLI WORK [CELLS]
  CLI    linkbudget-cli to measure (its modules beside it)
  WORK   a folder for the DEM, the maps and the batch (kept)
  CELLS  how many cells to check (default 1000)"""

import csv
import io
import os
import random
import subprocess
import sys

import numpy as np
from osgeo import gdal

SITE = (46.5, 7.5)
FIGURES = ["14", "-110", "868", "0", "2", "2"]  # TX RX FREQ ENV GTX GRX
SENSITIVITY = -110.0
HEIGHTS = ["--tx-height", "30", "--rx-height", "2"]


def run(cmd, stdin=None):
    done = subprocess.run(cmd, input=stdin, capture_output=True, text=True)
    if done.returncode not in (0, 1):
        sys.exit(" ".join(cmd) + ": " + done.stderr)
    return done.stdout


def compare(cli, dem, work, exact, cells):
    name = os.path.join(work, "exact.tif" if exact else "fast.tif")
    run([cli, "coverage", "--site", "%r,%r" % SITE, "--radius", "25",
         "--dem", dem, "--output", name, "--quiet", *HEIGHTS,
         *(["--exact"] if exact else []), *FIGURES])
    ds = gdal.Open(name)
    level = ds.GetRasterBand(1).ReadAsArray()
    gt = ds.GetGeoTransform()
    rows, columns = np.nonzero(level != -9999)
    picks = random.Random(1).sample(range(len(rows)), cells)
    batch = io.StringIO()
    batch.write("from_lat,from_lon,to_lat,to_lon\n")
    for k in picks:
        lat = gt[3] + (rows[k] + 0.5) * gt[5]
        lon = gt[0] + (columns[k] + 0.5) * gt[1]
        batch.write("%r,%r,%r,%r\n" % (*SITE, lat, lon))
    out = run([cli, "path", "--batch", "--dem", dem, "--format=csv",
               *HEIGHTS, *FIGURES], batch.getvalue())
    errors, flips, refused = [], 0, 0
    for k, record in zip(picks, csv.DictReader(io.StringIO(out))):
        if record["status"] != "ok":
            refused += 1
            continue
        cell = float(level[rows[k], columns[k]])
        received = float(record["received_dbm"])
        errors.append(abs(cell - received))
        flips += (cell >= SENSITIVITY) != (received >= SENSITIVITY)
    p50, p95, p99 = np.percentile(errors, [50, 95, 99])
    print("%-5s map: %d cells; |map - path| p50 %.3f, p95 %.3f, p99 %.3f, "
          "max %.3f dB; %d change side of the sensitivity; path refuses %d"
          % ("exact" if exact else "fast", len(errors), p50, p95, p99,
             max(errors), flips, refused))


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    cli, work = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    cells = int(argv[3]) if len(argv) > 3 else 1000
    gdal.UseExceptions()
    os.makedirs(work, exist_ok=True)
    dem = os.path.join(work, "rough30.tif")
    if not os.path.exists(dem):
        subprocess.run([sys.executable,
                        os.path.join(os.path.dirname(__file__),
                                     "fractal_dem.py"),
                        dem, "7", "47", "120", "30"], check=True)
    for exact in (False, True):
        compare(cli, dem, work, exact, cells)


if __name__ == "__main__":
    main(sys.argv)
