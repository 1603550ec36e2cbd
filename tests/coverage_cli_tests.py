#!/usr/bin/python3
"""linkbudget-cli coverage from outside, over a DEM this test writes with
GDAL: the files read back by GDAL and OGR, cells against 'path', the same
bytes for any number of threads and for shards merged, bad input and exit
codes, standard error on a terminal and off it.
usage: CLI=<linkbudget-cli> coverage_cli_tests.py"""

import array
import errno
import fcntl
import json
import math
import os
import pty
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import unittest
import zipfile
import xml.etree.ElementTree as ET

from osgeo import gdal, ogr, osr

import unwritable
from files_seen import read_bytes, wait_for_entry
from sector_pattern import write_sector

gdal.UseExceptions()
CLI = os.environ["CLI"]
PREFIX = "linkbudget-cli: coverage: "
TRY = "Try 'linkbudget-cli coverage --help' for more information.\n"
TRY_MERGE = ("Try 'linkbudget-cli coverage merge --help' for more "
             "information.\n")
FIGURES = ["20", "-100", "868", "0", "0", "0"]
SITE = ["--site", "46.5,7.1", "--tx-height", "30"]
PIXEL = 0.001  # the DEM's, in degrees
RIDGE_LON = 7.15


def run(args, cwd=None):
    done = subprocess.run([CLI, "coverage", *args], capture_output=True,
                          timeout=300, cwd=cwd)
    return (done.stdout.decode("utf-8", "surrogateescape"),
            done.stderr.decode("utf-8", "surrogateescape"), done.returncode)


def write_ridge(path):
    """A plain at 500 m over lon 6.8..7.3, lat 46.4..46.6, and a ridge 300 m
    above it running north-south at lon 7.15: every map of these tests
    lies on it."""
    width, height = 500, 200
    dem = gdal.GetDriverByName("GTiff").Create(path, width, height, 1,
                                               gdal.GDT_Float32)
    dem.SetGeoTransform([6.8, PIXEL, 0, 46.6, 0, -PIXEL])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    dem.SetProjection(srs.ExportToWkt())
    row = [500 + 300 * math.exp(-((6.8 + (c + 0.5) * PIXEL - RIDGE_LON) /
                                  0.004) ** 2) for c in range(width)]
    band = dem.GetRasterBand(1)
    band.SetNoDataValue(-9999)
    band.WriteRaster(0, 0, width, height,
                     array.array("f", row * height).tobytes())
    dem = None


def cell_centre(dataset, column, row):
    gt = dataset.GetGeoTransform()
    return (gt[3] + (row + 0.5) * gt[5], gt[0] + (column + 0.5) * gt[1])


class CoverageCommand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="coverage_cli_")
        cls.dem = os.path.join(cls.dir, "ridge.tif")
        write_ridge(cls.dem)
        cls.sites = os.path.join(cls.dir, "sites.csv")
        with open(cls.sites, "w") as f:
            # Other columns are ignored; the third site's power is its own.
            f.write("id,lat,lon,owner,tx_height,tx_power\n"
                    "west,46.5,7.1,a,30,20\n"
                    '"north, hill",46.53,7.12,b,20,20\n'
                    "east,46.48,7.2,c,25,30\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_map_and_its_files_read_back(self):
        tif, png, kmz, contours = (self.path("one." + ext) for ext in
                                   ("tif", "png", "kmz", "geojson"))
        out, err, code = run([*SITE, "--radius", "8", "--dem", self.dem,
                              "--output", tif, "--png", png, "--hillshade",
                              "--kmz", kmz, "--contours", contours,
                              "--fade-margin", "6", *FIGURES])
        self.assertEqual(code, 0, err)
        self.assertEqual(out, "")
        self.assertRegex(err, "^" + PREFIX + r"\d+ cells, \d+\.\d % at or "
                         r"above the sensitivity, in \d+\.\d s\n$")

        ds = gdal.Open(tif)
        self.assertEqual(ds.GetMetadataItem("LAYOUT", "IMAGE_STRUCTURE"),
                         "COG")
        self.assertEqual(ds.GetMetadataItem("COMPRESSION",
                                            "IMAGE_STRUCTURE"), "DEFLATE")
        bands = [ds.GetRasterBand(i + 1) for i in range(ds.RasterCount)]
        self.assertEqual([b.GetDescription() for b in bands],
                         ["received_dbm", "clearance_ratio"])
        self.assertEqual({b.DataType for b in bands}, {gdal.GDT_Float32})
        self.assertEqual([b.GetUnitType() for b in bands], ["dBm", "ratio"])
        self.assertEqual({b.GetNoDataValue() for b in bands}, {-9999})
        self.assertEqual(osr.SpatialReference(ds.GetProjection())
                         .GetAuthorityCode(None), "4326")
        # The DEM's own pixels: its size, corners on its lattice.
        gt = ds.GetGeoTransform()
        self.assertEqual((gt[1], gt[5]), (PIXEL, -PIXEL))
        for origin, offset in ((gt[0], 7.0), (gt[3], 46.6)):
            steps = (origin - offset) / PIXEL
            self.assertAlmostEqual(steps, round(steps), places=6)
        meta = ds.GetMetadata()
        for key, value in [("model", "delta-bullington"),
                           ("frequency_mhz", "868"), ("tx_height_m", "30"),
                           ("rx_height_m", "2"), ("sensitivity_dbm", "-100"),
                           ("fade_margin_db", "6"), ("site_1", "46.5,7.1")]:
            self.assertEqual(meta.get(key), value, key)
        self.assertAlmostEqual(float(meta["k_factor"]), 4 / 3)
        # Every input that decides a cell, for path and a merge to check.
        for key, value in [("dem_1", os.path.abspath(self.dem)),
                           ("site_1_lat", "46.5"), ("site_1_lon", "7.1"),
                           ("site_1_tx_height_m", "30"),
                           ("site_1_tx_power", "20"),
                           ("site_1_rx_sensitivity", "-100"),
                           ("site_1_frequency", "868"),
                           ("site_1_environment_loss", "0"),
                           ("site_1_tx_gain", "0"), ("site_1_rx_gain", "0"),
                           ("method", "radial")]:
            self.assertEqual(meta.get(key), value, key)
        # The pixel's shorter side at 46.5 N: 0.001 degree east-west.
        self.assertAlmostEqual(float(meta["step_m"]), 76.8, delta=0.1)
        self.assertIn("step_m", meta["sample_rule"])
        # Beyond the radius: nodata.
        corner = bands[0].ReadAsArray(0, 0, 1, 1)[0][0]
        self.assertEqual(corner, -9999)

        # The picture: at least 1,200 pixels a side for the map, whole
        # pixels a cell across and down in the ratio of the cell's ground
        # (about cos 46.5 degrees), placed by its world file with the map's
        # corner on a pixel's corner, in the map's CRS (read from its
        # .aux.xml, which places the pixels as the world file does).
        picture = gdal.Open(png)
        self.assertEqual(picture.RasterCount, 4)
        self.assertEqual(osr.SpatialReference(picture.GetProjection())
                         .GetAuthorityCode(None), "4326")
        with open(os.path.splitext(png)[0] + ".pgw") as f:
            world = [float(v) for v in f.read().split()]
        # (World files hold ten decimals.)
        across, down = PIXEL / world[0], -PIXEL / world[3]
        for scale in (across, down):
            self.assertAlmostEqual(scale, round(scale), places=4)
        self.assertAlmostEqual(across / down / math.cos(math.radians(46.5)),
                               1, delta=0.04)
        self.assertGreaterEqual(max(round(across) * ds.RasterXSize,
                                    round(down) * ds.RasterYSize), 1200)
        placed = picture.GetGeoTransform()
        for i, value in enumerate((world[4] - world[0] / 2, world[0], 0,
                                   world[5] - world[3] / 2, 0, world[3])):
            self.assertAlmostEqual(placed[i], value, places=9)
        for corner, origin, size in ((gt[0], world[4], world[0]),
                                     (gt[3], world[5], world[3])):
            margin = (corner - (origin - size / 2)) / size
            self.assertGreater(margin, 0)
            self.assertAlmostEqual(margin, round(margin), places=3)

        # The KMZ: GDAL finds the overlay and the site's placemark.
        with zipfile.ZipFile(kmz) as z:
            names = z.namelist()
            dates = {info.date_time for info in z.infolist()}
        self.assertIn("doc.kml", names)
        # A valid date (GDAL's zip writer leaves month 0), the same in every
        # run so that merged shards give one run's bytes.
        self.assertEqual(dates, {(1980, 1, 1, 0, 0, 0)})
        placemarks = ogr.Open("/vsizip/" + kmz + "/doc.kml")
        found = []
        for i in range(placemarks.GetLayerCount()):
            for feature in placemarks.GetLayer(i):
                geometry = feature.GetGeometryRef()
                if geometry and geometry.GetGeometryName() == "POINT":
                    found.append((feature.GetField("Name"),
                                  round(geometry.GetY(), 6),
                                  round(geometry.GetX(), 6)))
        self.assertEqual(found, [("46.5,7.1", 46.5, 7.1)])
        sites_layer = placemarks.GetLayerByName("sites")
        sites_layer.ResetReading()
        description = sites_layer.GetNextFeature().GetField("description")
        self.assertIn("tx_height 30 m\n", description)
        self.assertIn("frequency 868 MHz\n", description)
        # The overlay: the map's grid, as the superoverlay driver reads it.
        overlay = gdal.Open("/vsizip/" + kmz + "/overlay/doc.kml")
        self.assertEqual(overlay.RasterCount, 4)
        for got, want in zip(overlay.GetGeoTransform(), gt):
            self.assertAlmostEqual(got, want, places=9)

        # The contours: valid polygons at the sensitivity and the fade
        # margin's level, each the area of every cell at or above it (the
        # map is in WGS84, so the areas compare in square degrees).
        source = ogr.Open(contours)  # outlives its layer and features
        levels, areas = [], []
        for feature in source.GetLayer(0):
            geometry = feature.GetGeometryRef()
            self.assertIn(geometry.GetGeometryName(),
                          ("POLYGON", "MULTIPOLYGON"))
            self.assertTrue(geometry.IsValid())
            levels.append(feature.GetField("level_dbm"))
            areas.append(geometry.GetArea())
        self.assertEqual(levels, [-100, -94])
        received = bands[0].ReadAsArray()
        for level, area in zip(levels, areas):
            cells = int(((received != -9999) & (received >= level)).sum())
            self.assertGreater(cells, 0)
            self.assertAlmostEqual(area / PIXEL ** 2, cells, places=3)

    def test_cells_are_what_path_says(self):
        # One cell in sight across the plain, one in the ridge's shadow;
        # the rx height is coverage's default, the k-factor another.
        tif = self.path("cells.tif")
        _, err, code = run([*SITE, "--radius", "8", "--dem", self.dem,
                            "--k-factor", "1", "--output", tif, "--quiet",
                            *FIGURES])
        self.assertEqual((err, code), ("", 0))
        ds = gdal.Open(tif)
        received = ds.GetRasterBand(1).ReadAsArray()
        gt = ds.GetGeoTransform()
        row = int((46.5 - gt[3]) / gt[5])
        for why, lon, tolerance in [("in sight", 7.06, 0.01),
                                    ("in the shadow", 7.17, 1.0)]:
            with self.subTest(why):
                column = int((lon - gt[0]) / gt[1])
                lat, lon = cell_centre(ds, column, row)
                done = subprocess.run(
                    [CLI, "path", "--from", "46.5,7.1", "--to",
                     f"{lat!r},{lon!r}", "--tx-height", "30",
                     "--rx-height", "2", "--dem", self.dem, "--k-factor",
                     "1", "--format=json", "--model=diffraction", *FIGURES],
                    capture_output=True, text=True, check=True)
                expected = json.loads(done.stdout)["received_dbm"]
                self.assertAlmostEqual(float(received[row][column]), expected,
                                       delta=tolerance)
        self.assertLess(received[row][int((7.17 - gt[0]) / gt[1])],
                        received[row][int((7.06 - gt[0]) / gt[1])] - 20)

    def test_p1812_cells_are_what_path_says(self):
        # At 10 % of the time and 90 % of locations: the exact map's cells
        # are path's; the locations band crosses 90 % where the level
        # crosses the sensitivity; the picture draws that band.
        tif, png = self.path("p1812.tif"), self.path("p1812.png")
        model = ["--model", "p1812", "--time-percent", "10",
                 "--location-percent", "90"]
        _, err, code = run([*SITE, "--radius", "8", "--dem", self.dem,
                            *model, "--exact", "--output", tif, "--png", png,
                            "--png-band", "locations", "--quiet", *FIGURES])
        self.assertEqual((err, code), ("", 0))
        ds = gdal.Open(tif)
        self.assertEqual(
            [ds.GetRasterBand(b).GetDescription() for b in range(1, 4)],
            ["received_dbm", "clearance_ratio", "locations_covered_percent"])
        self.assertEqual(ds.GetRasterBand(3).GetUnitType(), "percent")
        meta = ds.GetMetadata()
        self.assertEqual((meta["model"], meta["time_percent"],
                          meta["location_percent"], meta["method"]),
                         ("p1812", "10", "90", "exact"))
        received = ds.GetRasterBand(1).ReadAsArray()
        gt = ds.GetGeoTransform()
        row = int((46.5 - gt[3]) / gt[5])
        for lon in (7.06, 7.17):
            with self.subTest(lon=lon):
                column = int((lon - gt[0]) / gt[1])
                lat, lon = cell_centre(ds, column, row)
                done = subprocess.run(
                    [CLI, "path", "--from", "46.5,7.1", "--to",
                     f"{lat!r},{lon!r}", "--tx-height", "30",
                     "--rx-height", "2", "--dem", self.dem, "--format=json",
                     *model, *FIGURES],
                    capture_output=True, text=True, check=True)
                expected = json.loads(done.stdout)["received_dbm"]
                # path prints the level to the hundredth.
                self.assertAlmostEqual(float(received[row][column]), expected,
                                       delta=0.005 + 1e-4)
        self.assertEqual(gdal.Open(png).RasterXSize >= 1200, True)

    def test_threads_and_shards_give_the_same_bytes(self):
        common = ["--radius", "6", "--dem", self.dem, "--quiet", *FIGURES]
        whole = self.path("whole.tif")
        for threads in ("1", "2"):
            out = self.path("threads" + threads + ".tif")
            _, err, code = run(["--sites", self.sites, "--threads", threads,
                                "--output", out, *common])
            self.assertEqual((err, code), ("", 0))
        self.assertEqual(read_bytes(self.path("threads1.tif")),
                         read_bytes(self.path("threads2.tif")))
        shutil.copy(self.path("threads2.tif"), whole)
        _, _, code = run(["--sites", self.sites, "--output", whole,
                          "--png", self.path("whole.png"), "--contours",
                          self.path("whole.geojson"), "--kmz",
                          self.path("whole.kmz"), *common])
        self.assertEqual(code, 0)
        parts = []
        for k in ("1", "0"):
            parts.append(self.path("part" + k + ".tif"))
            _, err, code = run(["--sites", self.sites, "--shard", k + "/2",
                                "--output", parts[-1], *common])
            self.assertEqual((err, code), ("", 0))
        self.assertNotEqual(read_bytes(parts[0]), read_bytes(whole))
        # One shard of one is a partial too: merged alone, it is the run.
        single, alone = self.path("single.tif"), self.path("alone.tif")
        self.assertEqual(run(["--sites", self.sites, "--shard", "0/1",
                              "--output", single, *common])[1:], ("", 0))
        self.assertEqual(run(["merge", single, "--output", alone,
                              "--quiet"])[1:], ("", 0))
        self.assertEqual(read_bytes(alone), read_bytes(self.path("threads1.tif")))
        merged = self.path("merged.tif")
        _, err, code = run(["merge", *parts, "--output", merged, "--png",
                            self.path("merged.png"), "--contours",
                            self.path("merged.geojson"), "--kmz",
                            self.path("merged.kmz"), "--sites", self.sites,
                            "--quiet"])
        self.assertEqual((err, code), ("", 0))
        # The KMZ's placemarks too: the sites' figures come from the map.
        for ext in ("tif", "png", "pgw", "geojson", "kmz"):
            with self.subTest(ext):
                self.assertEqual(read_bytes(self.path("merged." + ext)),
                                 read_bytes(self.path("whole." + ext)))
        ds = gdal.Open(merged)
        self.assertEqual([ds.GetRasterBand(i + 1).GetDescription()
                          for i in range(ds.RasterCount)],
                         ["received_dbm", "clearance_ratio", "best_server",
                          "servers"])
        self.assertEqual(ds.GetMetadataItem("site_2"), "north, hill")
        # Every site serves somewhere; the servers count up to all three.
        servers = ds.GetRasterBand(3).ReadAsArray()
        self.assertEqual({1, 2, 3} <= set(servers.flatten().tolist()), True)
        self.assertEqual(ds.GetRasterBand(4).ReadAsArray().max(), 3)

    def test_sectors_are_path_and_merge(self):
        # Three sectors at one mast, their pattern beside the sites file,
        # and an omni mast with a gain of its own.
        write_sector(self.path("patterns/sector.msi"))
        sites = self.path("sectors.csv")
        rows = ("id,lat,lon,antenna,azimuth,tilt,tx_gain\n"
                "s0,46.5,7.1,patterns/sector.msi,0,,\n"
                "s120,46.5,7.1,patterns/sector.msi,120,2,\n"
                "s240,46.5,7.1,patterns/sector.msi,240,,\n"
                "omni,46.52,7.2,,,,2\n")
        with open(sites, "w") as f:
            f.write(rows)
        common = ["--radius", "6", "--dem", self.dem, "--tx-height", "30",
                  "--quiet", "-p", "20", "-s", "-100", "-f", "868", "-e",
                  "0", "--rx-gain", "0"]
        whole = self.path("sectors.tif")
        self.assertEqual(run(["--sites", sites, "--output", whole, "--kmz",
                              self.path("sectors.kmz"), *common])[1:],
                         ("", 0))
        ds = gdal.Open(whole)
        self.assertEqual([ds.GetMetadataItem("site_2" + key) for key in
                          ("_antenna", "_azimuth_deg", "_tilt_deg",
                           "_tx_gain")],
                         [self.path("patterns/sector.msi"), "120", "2", "14"])
        self.assertIsNone(ds.GetMetadataItem("site_4_antenna"))
        # A cell across the plain 14 degrees off the 120 sector: path's
        # figure.
        received = ds.GetRasterBand(1).ReadAsArray()
        gt = ds.GetGeoTransform()
        lat, lon = 46.5 - 0.02, 7.1 + 0.03
        column, row = int((lon - gt[0]) / gt[1]), int((lat - gt[3]) / gt[5])
        self.assertEqual(ds.GetRasterBand(3).ReadAsArray()[row][column], 2)
        lat, lon = cell_centre(ds, column, row)
        done = subprocess.run(
            [CLI, "path", "--from", "46.5,7.1", "--to", f"{lat!r},{lon!r}",
             "--tx-height", "30", "--rx-height", "2", "--dem", self.dem,
             "--format=json", "--model=diffraction", "--tx-antenna",
             self.path("patterns/sector.msi"), "--tx-azimuth", "120",
             "--tx-tilt", "2", "-p", "20", "-s", "-100", "-f", "868", "-e",
             "0", "--rx-gain", "0"], capture_output=True, text=True,
            check=True)
        record = json.loads(done.stdout)
        self.assertGreater(record["tx_pattern_db"], 0.5)
        self.assertAlmostEqual(float(received[row][column]),
                               record["received_dbm"], delta=0.01)
        # Shards of it merge into its bytes; a sites file that turns a
        # sector is not the map's.
        parts = [self.path(f"sectors{k}.tif") for k in range(2)]
        for k, part in enumerate(parts):
            self.assertEqual(run(["--sites", sites, "--shard", f"{k}/2",
                                  "--output", part, *common])[1:], ("", 0))
        merged = self.path("sectors_merged.tif")
        self.assertEqual(run(["merge", *parts, "--sites", sites, "--output",
                              merged, "--kmz", self.path("sectors_merged.kmz"),
                              "--quiet"])[1:], ("", 0))
        self.assertEqual(read_bytes(merged), read_bytes(whole))
        self.assertEqual(read_bytes(self.path("sectors_merged.kmz")),
                         read_bytes(self.path("sectors.kmz")))
        turned = self.path("turned.csv")
        with open(turned, "w") as f:
            f.write(rows.replace(",120,2,", ",130,2,"))
        _, err, code = run(["merge", *parts, "--sites", turned, "--output",
                            self.path("turned.tif"), "--kmz",
                            self.path("turned.kmz"), "--quiet"])
        self.assertEqual(code, 2)
        self.assertIn("not the map's sites: site_2_azimuth_deg '130', the "
                      "map's '120'", err)

    def test_bad_sector_input(self):
        write_sector(self.path("patterns/sector.msi"))
        figures = ["-p", "20", "-s", "-100", "-f", "868", "-e", "0",
                   "--rx-gain", "0"]
        cases = [
            ("azimuth without antenna", "id,lat,lon,azimuth\na,46.5,7.1,30\n",
             [], "line 2: an azimuth without an antenna pattern"),
            ("antenna column without file",
             "id,lat,lon,antenna,tilt\na,46.5,7.1,,4\n", [],
             "line 2: a tilt without an antenna pattern"),
            ("antenna without azimuth",
             "id,lat,lon,antenna\na,46.5,7.1,patterns/sector.msi\n", [],
             "line 2: the antenna patterns/sector.msi has no azimuth"),
            ("unknown file",
             "id,lat,lon,antenna,azimuth\na,46.5,7.1,nowhere.msi,3\n", [],
             "line 2: antenna: " + self.path("nowhere.msi") +
             ": No such file or directory"),
            ("azimuth out of range",
             "id,lat,lon,antenna,azimuth\na,46.5,7.1,patterns/sector.msi,"
             "-1\n", [], "line 2: antenna azimuth -1 is outside 0..360"),
            ("gain beside the pattern",
             "id,lat,lon,antenna,azimuth,tx_gain\n"
             "a,46.5,7.1,patterns/sector.msi,3,5\n", [],
             "line 2: tx_gain is the antenna pattern's: leave it empty"),
            ("omni site without a gain",
             "id,lat,lon,antenna,azimuth\n"
             "a,46.5,7.1,patterns/sector.msi,3\nb,46.5,7.2,,\n", [],
             "missing figures: --tx-gain (or their columns)"),
            ("the option's gain beside its pattern", "id,lat,lon\na,46.5,7.1\n",
             ["--tx-antenna", self.path("patterns/sector.msi"),
              "--tx-azimuth", "3", "--tx-gain", "1"],
             "--tx-antenna gives the transmit antenna gain: leave out "
             "--tx-gain"),
        ]
        for why, rows, args, message in cases:
            with self.subTest(why):
                sites = self.path("bad_sectors.csv")
                with open(sites, "w") as f:
                    f.write(rows)
                out, err, code = run(["--sites", sites, "--radius", "2",
                                      "--output", self.path("bad.tif"),
                                      *figures, *args])
                self.assertEqual((out, code), ("", 2))
                self.assertIn(message, err)

    def test_kmz_of_a_map_far_wider_than_tall(self):
        # Two sites 3 degrees apart with a 0.3 km radius: a grid hundreds
        # of times wider than tall, which GDAL's superoverlay driver could
        # not tile (SIGFPE), for the run and for the merge.
        sites = self.path("far_apart.csv")
        with open(sites, "w") as f:
            f.write('id,lat,lon\n"a ]]> <&>",46.2,7.35\nb,46.2,10.35\n')
        part, merged = self.path("wide_part.tif"), self.path("wide.tif")
        for args in (["--sites", sites, "--radius", "0.3", "--shard", "0/1",
                      "--output", part, "--kmz", self.path("wide_run.kmz"),
                      "--quiet", *FIGURES],
                     ["merge", part, "--output", merged, "--kmz",
                      self.path("wide_merged.kmz"), "--quiet"]):
            with self.subTest(args[0]):
                self.assertEqual(run(args), ("", "", 0))
        for kmz in ("wide_run.kmz", "wide_merged.kmz"):
            overlay = gdal.Open("/vsizip/" + self.path(kmz) +
                                "/overlay/doc.kml")
            self.assertEqual(overlay.RasterCount, 4)
        # An id with markup and "]]>" in it: doc.kml is XML, the name as
        # given.
        with zipfile.ZipFile(self.path("wide_run.kmz")) as z:
            doc = ET.fromstring(z.read("doc.kml"))
        names = [e.text for e in doc.iter() if e.tag.endswith("}name")]
        self.assertIn("a ]]> <&>", names)
        self.assertEqual([f for f in os.listdir(self.dir)
                          if f.startswith(".")], [])

    def test_usage_errors(self):
        out = self.path("bad.tif")
        base = ["--radius", "5", "--output", out]
        missing_column = self.path("no_lon.csv")
        with open(missing_column, "w") as f:
            f.write("id,lat\na,46.5\n")
        bad_number = self.path("bad_number.csv")
        with open(bad_number, "w") as f:
            f.write("id,lat,lon\na,46.5,7.1\nb,46.5,east\n")
        nul = self.path("nul.csv")
        with open(nul, "wb") as f:
            f.write(b"id,lat,lon\na,46.5,7.1\na\0b,46.5,7.2\n")
        semicolons = self.path("semicolons.csv")
        with open(semicolons, "w") as f:
            f.write("id;lat;lon\na;46.5;7.1\n")
        twice = self.path("twice.csv")
        with open(twice, "w") as f:
            f.write("id,lat,lon\na,46.5,7.1\n\nb,46.5,7.2\na,46.4,7.1\n")
        cases = [
            ("no site", [*base, *FIGURES],
             "give --site=LAT,LON or --sites=FILE"),
            ("two kinds of site", [*SITE, "--sites", self.sites, *base,
                                   *FIGURES],
             "give --site=LAT,LON or --sites=FILE"),
            ("no radius", [*SITE, "--output", out, *FIGURES],
             "give --radius=KM, how far from the site to map"),
            ("radius 0", [*SITE, "--radius", "0", "--output", out, *FIGURES],
             "--radius: must be above 0 and at most 300 km"),
            ("radius past the maximum", [*SITE, "--radius", "300.5",
                                         "--output", out, *FIGURES],
             "--radius: must be above 0 and at most 300 km"),
            ("no output", [*SITE, "--radius", "5", *FIGURES],
             "give --output=FILE.tif, where the map goes"),
            ("a site off the earth", ["--site", "46.5,190", *base, *FIGURES],
             "--site: longitude 190 is outside -180..180"),
            ("figures", [*SITE, *base, "20", "-100"],
             "expected 6 figures (TX RX FREQ ENV GTX GRX), got 2"),
            ("a figure missing by name", [*SITE, *base, "-p", "20", "-s",
                                          "-100", "-f", "868", "-e", "0",
                                          "--tx-gain", "0"],
             "missing figures: --rx-gain"),
            ("a figure in neither the file nor the options",
             ["--sites", self.sites, *base, "-s", "-100", "-f", "868", "-e",
              "0", "--tx-gain", "0"],
             "missing figures: --rx-gain (or their columns)"),
            ("shard without sites", [*SITE, *base, "--shard", "0/2",
                                     *FIGURES],
             "--shard splits the sites of --sites=FILE"),
            ("shard K = N", ["--sites", self.sites, *base, "--shard", "2/2",
                             *FIGURES],
             "--shard: '2/2' is not K/N with 0 <= K < N"),
            ("receiver above 10 km", [*SITE, *base, "--rx-height",
                                      "10000.5", *FIGURES],
             "--rx-height: must be from 0 to 10000 m"),
            ("k-factor below its range", [*SITE, *base, "--k-factor",
                                          "1/20", *FIGURES],
             "--k-factor: 1/20 is outside 0.1..100"),
            ("threads", [*SITE, *base, "--threads", "0", *FIGURES],
             "--threads: must be from 1 to 1024"),
            ("diffraction", [*SITE, *base, "--diffraction", "knife",
                             *FIGURES],
             "--diffraction: 'knife' is not one of delta-bullington, "
             "bullington"),
            ("sea fraction", [*SITE, *base, "--sea-fraction", "1.5",
                              *FIGURES],
             "--sea-fraction: must be from 0 to 1"),
            *[("resolution " + r, [*SITE, *base, "--resolution", r,
                                   *FIGURES],
               "--resolution: must be from 0.01 to 3600")
              for r in ("0", "4.9e-324", "1e300")],
            ("more shards than sites", ["--sites", self.sites, *base,
                                        "--shard", "0/4", *FIGURES],
             "--shard: 0/4: N is more than the 3 sites of " + self.sites),
            ("a NUL in an id", ["--sites", nul, *base, *FIGURES],
             nul + ": line 3: the id 'a\\x00b' has a control character\n"),
            ("separated by semicolons", ["--sites", semicolons, *base,
                                         *FIGURES],
             semicolons + ": line 1: the header has no column id: the file "
             "is separated by ';', not by commas"),
            ("a sites file that is not there",
             ["--sites", self.path("none.csv"), *base, *FIGURES],
             self.path("none.csv") + ": cannot be opened: No such file or "
             "directory"),
            ("hillshade without a picture", [*SITE, *base, "--dem",
                                             self.dem, "--hillshade",
                                             *FIGURES],
             "--hillshade shades the picture: give --png too"),
            ("hillshade over a smooth earth",
             [*SITE, *base, "--png", self.path("bad.png"), "--hillshade",
              *FIGURES],
             "--hillshade needs the terrain: give --dem too"),
            ("a KMZ named .kml", [*SITE, *base, "--kmz",
                                  self.path("map.kml"), *FIGURES],
             "--kmz: a KMZ's name ends in .kmz: " + self.path("map.kml")),
            ("one file twice", [*SITE, *base, "--contours", out, *FIGURES],
             "--contours: " + out + " is also --output"),
            ("unknown option", [*SITE, *base, "--bogus", *FIGURES],
             "unknown option '--bogus'"),
            ("a site outside the DEM", ["--site", "46.5,7.5", *base,
                                        "--dem", self.dem, *FIGURES],
             "site 46.5,7.5: no DEM has a height at the site"),
            ("a DEM GDAL cannot open", [*SITE, *base, "--dem",
                                        "/nonexistent.tif", *FIGURES],
             "/nonexistent.tif: No such file or directory"),
            ("sites file without lon", ["--sites", missing_column, *base,
                                        *FIGURES],
             missing_column + ": line 1: "),
            ("a bad number", ["--sites", bad_number, *base, *FIGURES],
             bad_number + ": line 3: "),
            ("an id twice", ["--sites", twice, *base, *FIGURES],
             twice + ": line 5: "),
            ("a percentage without its model",
             [*SITE, *base, "--time-percent", "10", *FIGURES],
             "--time-percent is P.1812's and the ITM's: not with --model "
             "diffraction (the default)"),
            ("P.1812's time beyond its range",
             [*SITE, *base, "--model", "p1812", "--time-percent", "60",
              *FIGURES],
             "site 46.5,7.1: time percentage 60 % is outside 1..50 %"),
            ("P.1812 above 6 GHz", [*SITE, *base, "--model", "p1812",
                                    "20", "-100", "8000", "0", "0", "0"],
             "site 46.5,7.1: frequency 8000 MHz is outside P.1812's"),
            ("the locations drawn without P.1812",
             [*SITE, *base, "--png", self.path("bad.png"), "--png-band",
              "locations", *FIGURES],
             "--png-band=locations draws P.1812's locations covered: not "
             "with --model diffraction"),
        ]
        for why, args, message in cases:
            with self.subTest(why):
                stdout, err, code = run(args)
                self.assertEqual((stdout, code), ("", 2), err)
                self.assertTrue(err.startswith(PREFIX + message), err)
                self.assertTrue(err.endswith("\n" + TRY) and
                                err.count("\n") == 2, err)
                self.assertEqual(os.listdir(self.dir).count("bad.tif"), 0)

        # Figures whose sum overflows fail the run as they fail a path.
        for figures in (["1e308", "-120", "868", "0", "1e308", "0"],
                        ["1e308", "-1e308", "868", "0", "0", "0"]):
            with self.subTest(figures=figures):
                stdout, err, code = run([*SITE, *base, *figures])
                self.assertEqual((stdout, code), ("", 1), err)
                self.assertTrue(err.startswith(
                    PREFIX + "site 46.5,7.1: received level is not a finite "
                    "number"), err)
                self.assertFalse(os.path.exists(out))

    def test_a_failed_write_leaves_nothing(self):
        # Checked before any work (a missing or read-only folder) or while
        # writing (a full disk): one prefixed line naming the option, the
        # file and why, exit 1, the folder as it was, and no --output
        # written when another file cannot be.
        out = self.path("never.tif")
        for option, name in [("--output", "map.tif"), ("--png", "map.png"),
                             ("--kmz", "map.kmz"),
                             ("--contours", "map.geojson")]:
            for column in unwritable.COLUMNS:
                with self.subTest(option + " in a " + column):
                    if os.path.exists(out):
                        os.remove(out)
                    place, reason = unwritable.folder(self, column)
                    before = unwritable.listing(place)
                    files = {"--output": out, option: os.path.join(place,
                                                                   name)}
                    stdout, err, code = run([
                        *SITE, "--radius", "3", "--dem", self.dem,
                        *[a for pair in files.items() for a in pair],
                        *FIGURES])
                    self.assertEqual((stdout, code), ("", 1))
                    self.assertRegex(err, "^" + re.escape(
                        PREFIX + option + ": " + files[option] + ": ") +
                        ".*" + re.escape(reason) + ".*\n$")
                    self.assertEqual(unwritable.listing(place), before)
                    # A full disk is found by writing, after the GeoTIFF.
                    self.assertEqual(os.path.exists(out),
                                     column == "full disk" and
                                     option != "--output")

    def test_the_pictures_side_files_are_checked_before_any_work(self):
        out = self.path("sides.tif")
        for side in ("sides.pgw", "sides.png.aux.xml"):
            with self.subTest(side):
                os.mkdir(self.path(side))
                try:
                    stdout, err, code = run([*SITE, "--radius", "3",
                                             "--output", out, "--png",
                                             self.path("sides.png"),
                                             *FIGURES])
                finally:
                    os.rmdir(self.path(side))
                self.assertEqual((stdout, code), ("", 2))
                self.assertTrue(err.startswith(PREFIX + "--png: " +
                                               self.path(side) +
                                               ": is a folder\n"), err)
                self.assertFalse(os.path.exists(out))
    def test_files_it_must_never_destroy(self):
        # Checked by identity before any work: a usage error, and every
        # file as it was (an input, a device, a FIFO that must not block).
        place = tempfile.mkdtemp(dir=self.dir)
        at = lambda name: os.path.join(place, name)
        victim, sites = at("victim.tif"), at("sites.csv")
        shutil.copy(self.dem, victim)
        shutil.copy(self.sites, sites)
        os.link(victim, at("hard.tif"))
        os.symlink(victim, at("soft.tif"))
        os.symlink(at("nowhere"), at("dangling.tif"))
        os.mkfifo(at("fifo.tif"))
        os.mkdir(at("folder.png"))
        os.mkdir(at("w.pgw"))
        parts = [self.path("never_p0.tif"), self.path("never_p1.tif")]
        for k, part in enumerate(parts):
            self.assertEqual(run(["--sites", self.sites, "--shard",
                                  f"{k}/2", "--radius", "3", "--output",
                                  part, "--quiet", *FIGURES])[1:], ("", 0))
        dem = ["--site", "46.5,7.1", "--radius", "3", "--dem", victim]
        cases = [
            ("the DEM", [*dem, "--output", victim],
             "--output: " + victim + " is also --dem"),
            ("the DEM by a hard link", [*dem, "--output", at("hard.tif")],
             "--output: " + at("hard.tif") + " is also --dem (" + victim
             + ")"),
            ("the DEM by a symbolic link", [*dem, "--output",
                                            at("soft.tif")],
             "--output: " + at("soft.tif") + " is also --dem"),
            ("the sites file", ["--sites", sites, "--radius", "3",
                                "--output", at("m.tif"), "--contours",
                                sites], "--contours: " + sites +
             " is also --sites"),
            ("one file in two spellings", [*SITE, "--radius", "3",
                                           "--output", "a.tif", "--png",
                                           "./a.tif"],
             "--png: ./a.tif is also --output (a.tif)"),
            ("through the parent folder", [*SITE, "--radius", "3",
                                           "--output", "a.tif", "--png",
                                           "../" + os.path.basename(place)
                                           + "/a.tif"],
             "--png: ../" + os.path.basename(place) + "/a.tif is also "
             "--output (a.tif)"),
            ("the picture's world file", [*SITE, "--radius", "3",
                                          "--output", "m.pgw", "--png",
                                          "m.png"],
             "--png: ./m.pgw is also --output (m.pgw)"),
            ("a device", [*SITE, "--radius", "3", "--output", "/dev/null"],
             "--output: /dev/null: is a device"),
            ("a FIFO", [*SITE, "--radius", "3", "--output",
                        at("fifo.tif")],
             "--output: " + at("fifo.tif") + ": is a FIFO"),
            ("a folder", [*SITE, "--radius", "3", "--output", at("m.tif"),
                          "--png", at("folder.png")],
             "--png: " + at("folder.png") + ": is a folder"),
            ("a world file that is a folder",
             [*SITE, "--radius", "3", "--output", at("m.tif"), "--png",
              at("w.png")], "--png: " + at("w.pgw") + ": is a folder"),
            ("a link to nothing", [*SITE, "--radius", "3", "--output",
                                   at("dangling.tif")],
             "--output: " + at("dangling.tif") + ": a link to no file"),
            ("a partial it merges", ["merge", *parts, "--output",
                                     parts[1]],
             "--output: " + parts[1] + " is also a partial map"),
        ]
        before = {n: read_bytes(at(n)) for n in ("victim.tif", "sites.csv")}
        for why, args, message in cases:
            with self.subTest(why):
                merge = args[0] == "merge"
                stdout, err, code = run(args + ([] if merge else FIGURES),
                                        cwd=place)
                self.assertEqual((stdout, code), ("", 2), err)
                self.assertTrue(err.startswith(PREFIX + message), err)
                self.assertTrue(err.endswith(TRY_MERGE if merge else TRY))
                self.assertEqual({n: read_bytes(at(n)) for n in before}, before)
                self.assertTrue(os.path.exists("/dev/null") and
                                not os.path.isfile("/dev/null"))
                self.assertEqual(sorted(os.listdir(place)),
                                 ["dangling.tif", "fifo.tif", "folder.png",
                                  "hard.tif", "sites.csv", "soft.tif",
                                  "victim.tif", "w.pgw"])
        # A link to a file is written through: the file is the map, the
        # link stays a link.
        target, link = at("target.tif"), at("link.tif")
        shutil.copy(self.sites, target)
        os.symlink(target, link)
        self.assertEqual(run([*SITE, "--radius", "3", "--output", link,
                              "--quiet", *FIGURES])[1:], ("", 0))
        self.assertTrue(os.path.islink(link))
        self.assertEqual(gdal.Open(target).RasterCount, 2)

    def test_a_read_only_folder_is_found_before_any_work(self):
        # An existing file there could be opened for writing; the rename
        # that replaces it could not be made.
        place = tempfile.mkdtemp(dir=self.dir)
        png = os.path.join(place, "map.png")
        with open(png, "w") as f:
            f.write("old")
        if os.geteuid() == 0:
            subprocess.run(["mount", "--bind", place, place], check=True)
            self.addCleanup(subprocess.run, ["umount", place], check=True)
            subprocess.run(["mount", "-o", "remount,bind,ro", place],
                           check=True)
            reason = os.strerror(errno.EROFS)
        else:
            os.chmod(place, 0o555)
            self.addCleanup(os.chmod, place, 0o755)
            reason = os.strerror(errno.EACCES)
        out = self.path("read_only.tif")
        self.assertEqual(run([*SITE, "--radius", "3", "--output", out,
                              "--png", png, *FIGURES]),
                         ("", PREFIX + "--png: " + png + ": " + reason +
                          "\n", 1))
        self.assertFalse(os.path.exists(out))

    def test_a_second_run_on_the_same_files_is_refused(self):
        # The lock another run would hold on the picture, held here.
        out, png = self.path("locked.tif"), self.path("locked.png")
        with open(os.path.join(self.dir, ".locked.png.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            self.assertEqual(run([*SITE, "--radius", "3", "--output", out,
                                  "--png", png, *FIGURES]),
                             ("", PREFIX + "--png: " + png +
                              ": another run is writing it\n", 1))
        self.assertFalse(os.path.exists(out))
        self.assertEqual(run([*SITE, "--radius", "3", "--output", out,
                              "--png", png, "--quiet", *FIGURES])[1:],
                         ("", 0))
        self.assertEqual([n for n in os.listdir(self.dir)
                          if n.startswith(".locked")], [])

    def test_a_signal_leaves_no_temporary(self):
        # Sent while each writer in turn has its staging folder: the run
        # ends by the signal, and of it only the files written whole
        # remain, no staging folder, overview, partial file or lock file.
        place = tempfile.mkdtemp(dir=self.dir)
        files = [("--output", "s.tif"), ("--png", "s.png"),
                 ("--kmz", "s.kmz"), ("--contours", "s.geojson")]
        sigs = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP,
                signal.SIGTERM]
        host = socket.gethostname()
        for i, ((option, name), sig) in enumerate(zip(files, sigs)):
            with self.subTest(option):
                for done in os.listdir(place):
                    os.remove(os.path.join(place, done))
                proc = subprocess.Popen(
                    [CLI, "coverage", *SITE, "--radius", "8",
                     "--resolution", "1", "--quiet",
                     *[a for pair in files for a in pair], *FIGURES],
                    cwd=place, stderr=subprocess.PIPE)
                wait_for_entry(place, ".%s.%s.%d." % (name, host, proc.pid))
                proc.send_signal(sig)
                _, err = proc.communicate(timeout=300)
                self.assertEqual((err, proc.returncode), (b"", -sig))
                # On a loaded machine the writer may finish between the
                # sight of its folder and the cleaning: its file is then
                # whole. Nothing else of the run may remain.
                left = sorted(os.listdir(place))
                self.assertIn(left, [sorted(whole + ["s.pgw",
                                                     "s.png.aux.xml"] *
                                            ("s.png" in whole))
                                     for whole in ([n for _, n in files[:i]],
                                                   [n for _, n in
                                                    files[:i + 1]])])

    def test_a_full_disk_at_the_world_file_is_named(self):
        # Room for the picture and its CRS, page by page, and no more: its
        # world file, written last, finds none.
        probe = self.path("probe.png")
        self.assertEqual(run([*SITE, "--radius", "3", "--output",
                              self.path("probe.tif"), "--png", probe,
                              *FIGURES])[2], 0)
        pages = sum(-(-os.path.getsize(f) // 4096) * 4096
                    for f in (probe, probe + ".aux.xml"))
        place, reason = unwritable.folder(self, "full disk")
        fill = os.path.join(place, "fill")
        os.truncate(fill, os.path.getsize(fill) - pages)
        png = os.path.join(place, "m.png")
        self.assertEqual(run([*SITE, "--radius", "3", "--output",
                              self.path("world.tif"), "--png", png,
                              *FIGURES]),
                         ("", PREFIX + "--png: " + png + ": cannot write "
                          "its world file: " + reason + "\n", 1))
        self.assertEqual(os.listdir(place), ["fill"])

    def test_merge_refuses_what_does_not_merge(self):
        common = ["--radius", "4", "--quiet"]
        other_dem = self.path("ridge_copy.tif")
        shutil.copy(self.dem, other_dem)
        parts = {}
        for name, extra, gain, dem in [
                ("a0", ["--shard", "0/2"], "0", self.dem),
                ("a1", ["--shard", "1/2"], "0", self.dem),
                ("k1", ["--shard", "1/2", "--k-factor", "1"], "0", self.dem),
                ("g1", ["--shard", "1/2"], "1", self.dem),
                ("d1", ["--shard", "1/2"], "0", other_dem),
                ("one", [], "0", self.dem)]:
            parts[name] = self.path("merge_" + name + ".tif")
            sites = (["--site", "46.5,7.1"] if name == "one"
                     else ["--sites", self.sites])
            _, err, code = run([*sites, *extra, "--dem", dem, "--output",
                                parts[name], *common, "-p", "20", "-s",
                                "-100", "-f", "868", "-e", "0", "--tx-gain",
                                gain, "--rx-gain", "0"])
            self.assertEqual((err, code), ("", 0))
        # A partial of the run with one key more, as a tampered file has,
        # and before the others: not to be taken for the first one lacking.
        parts["extra"] = self.path("merge_extra.tif")
        shutil.copy(parts["a1"], parts["extra"])
        tampered = gdal.Open(parts["extra"], gdal.GA_Update)
        tampered.SetMetadata({"a_extra": "1", **tampered.GetMetadata()})
        gdal.PushErrorHandler("CPLQuietErrorHandler")  # no longer a COG
        tampered = None
        gdal.PopErrorHandler()
        empty, folder = self.path("merge_empty.tif"), self.path("merge_dir")
        open(empty, "w").close()
        os.mkdir(folder)
        # Numbers in a file that would ask for memory: a shard count far
        # beyond the sites, a sparse grid far beyond a run's cells.
        many = self.path("merge_many.tif")
        gdal.Translate(many, parts["a0"], format="GTiff",
                       metadataOptions=["shard=0/2000000000"])
        huge = self.path("merge_huge.tif")
        source = gdal.Open(parts["a0"])
        ds = gdal.GetDriverByName("GTiff").Create(
            huge, 60000, 60000, 4, gdal.GDT_Float32,
            ["SPARSE_OK=YES", "TILED=YES"])
        ds.SetGeoTransform(source.GetGeoTransform())
        ds.SetProjection(source.GetProjection())
        ds.SetMetadata(source.GetMetadata())
        ds.SetMetadataItem("shard", "0/1")
        for i in range(4):
            band = ds.GetRasterBand(i + 1)
            band.SetDescription(source.GetRasterBand(i + 1).GetDescription())
            band.SetNoDataValue(-9999)
        ds = source = None
        moved = self.path("moved.csv")
        with open(moved, "w") as f:
            f.write("id,lat,lon\nwest,46.5,7.1\n\"north, hill\",46.54,7.12\n"
                    "east,46.48,7.2\n")
        out = self.path("merged_bad.tif")
        cases = [
            ("another figure", [parts["a0"], parts["g1"]], 2,
             parts["g1"] + ": another run than " + parts["a0"] +
             ": site_1_tx_gain \"1\", not \"0\""),
            ("another DEM", [parts["a0"], parts["d1"]], 2,
             parts["d1"] + ": another run than " + parts["a0"] + ": dem_1"),
            ("more shards than sites", [many], 2,
             many + ": shard 0/2000000000: more shards than the run's 3 "
             "sites"),
            ("a grid beyond a run's", [huge], 2,
             huge + ": a grid of 60000x60000 cells; a run makes at most "),
            ("sites of another run", [parts["a0"], parts["a1"], "--sites",
                                      moved, "--kmz",
                                      self.path("merged_bad.kmz")], 2,
             "--sites: " + moved + ": not the map's sites: site_2_lat "
             "'46.54', the map's '46.53'"),
            ("a key more", [parts["a0"], parts["extra"]], 2,
             parts["extra"] + ": another run than " + parts["a0"] +
             ": a_extra in its metadata"),
            ("another run", [parts["a0"], parts["k1"]], 2,
             parts["k1"] + ": another run than " + parts["a0"] + ": k_factor"),
            ("a shard twice", [parts["a0"], parts["a0"]], 2,
             parts["a0"] + ": "),
            ("a shard missing", [parts["a0"]], 2, "shard 1/2 is missing"),
            ("a map of one site", [parts["one"]], 2, parts["one"] + ": "),
            ("not a map", [self.sites], 1,
             self.sites + ": cannot open it: it is not a GeoTIFF"),
            ("missing", [self.path("nothing.tif")], 1,
             self.path("nothing.tif") + ": cannot open it: " +
             os.strerror(errno.ENOENT)),
            ("empty", [empty], 1, empty + ": cannot open it: it is empty"),
            ("a folder", [folder], 1,
             folder + ": cannot open it: it is a folder"),
            ("none", [], 2, "give the partial maps to merge"),
            ("sites for no KMZ", [parts["a0"], parts["a1"], "--sites",
                                  self.sites], 2,
             "--sites places the KMZ's sites: give --kmz too"),
        ]
        for why, args, code, message in cases:
            with self.subTest(why):
                stdout, err, got = run(["merge", *args, "--output", out])
                self.assertEqual((stdout, got), ("", code), err)
                self.assertTrue(err.startswith(PREFIX + message), err)
                self.assertEqual(err.endswith(TRY_MERGE), code == 2, err)
                self.assertFalse(os.path.exists(out))

    def test_standard_error_on_a_terminal(self):
        # The progress line shows on a terminal only, and --quiet keeps it
        # and the summary back there too; the exact way is slow enough to
        # draw it.
        args = [*SITE, "--radius", "10", "--dem", self.dem, "--exact",
                "--threads", "1", "--output", self.path("tty.tif"), *FIGURES]

        def on_terminal(extra):
            main, other = pty.openpty()
            done = subprocess.Popen([CLI, "coverage", *args, *extra],
                                    stderr=other, stdout=subprocess.DEVNULL)
            os.close(other)
            shown = b""
            while True:
                try:
                    chunk = os.read(main, 4096)
                except OSError:  # the other end closed
                    break
                if not chunk:
                    break
                shown += chunk
            os.close(main)
            self.assertEqual(done.wait(), 0)
            return shown.decode()

        text = on_terminal([])
        self.assertRegex(text, r"\r" + PREFIX + r" *\d+ %, \d+\.\d s, about "
                         r"\d+\.\d s left\x1b\[K")
        # The summary starts a line of its own, the progress erased.
        self.assertRegex(text, r"\r\x1b\[K" + PREFIX + r"\d+ cells, .*\r\n$")
        self.assertEqual(on_terminal(["--quiet"]), "")

    def test_help(self):
        out, err, code = run(["--help"])
        self.assertEqual((err, code), ("", 0))
        for text in ["--site=LAT,LON", "--sites=FILE", "--tx-height=",
                     "--radius=KM", "--rx-height=", "a handheld or a car",
                     "--dem=", "--resolution=", "--k-factor=",
                     "--diffraction=", "--sea-fraction=", "--polarization=",
                     "--tx-power=", "--fade-margin=", "--output=", "--png=",
                     "--hillshade", "--kmz=", "--contours=", "--threads=",
                     "--quiet", "--exact", "--shard=K/N", "Sites file:",
                     "Merge:", "Exit status:", "Examples:"]:
            self.assertIn(text, out)
        merge, err, code = run(["merge", "--help"])
        self.assertEqual((err, code), ("", 0))
        self.assertIn("Usage: linkbudget-cli coverage merge PART.tif...",
                      merge)
        main = subprocess.run([CLI, "--help"], capture_output=True,
                              text=True).stdout
        self.assertIn("\n  or:  linkbudget-cli coverage --site=LAT,LON", main)
        self.assertIn("'linkbudget-cli coverage --help'", main)
        for text in (out, merge, main):
            self.assertEqual([l for l in text.splitlines() if len(l) > 80],
                             [])

    def test_only_the_subcommand_loads_its_module(self):
        def loaded(args):
            env = dict(os.environ, LD_DEBUG="files")
            done = subprocess.run([CLI, *args], capture_output=True, env=env,
                                  timeout=120)
            text = done.stderr.decode("utf-8", "replace")
            self.assertIn("libc.so", text)  # the trace works
            return text
        plain = loaded(FIGURES)
        self.assertNotIn("libgdal", plain)
        self.assertNotIn("linkbudget-coverage", plain)
        path = loaded(["path", "--from", "0,0", "--to", "0,0.1", *FIGURES])
        self.assertNotIn("linkbudget-coverage", path)
        coverage = loaded(["coverage", "--help"])
        self.assertIn("linkbudget-coverage.so", coverage)
        self.assertNotIn("linkbudget-path.so", coverage)


if __name__ == "__main__":
    unittest.main()
