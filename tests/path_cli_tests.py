#!/usr/bin/python3
"""linkbudget-cli path from outside, over DEMs this test writes with GDAL:
records read back by real parsers, exit codes, a batch with a failed link,
plots and KML opened by real readers.  usage: CLI=<linkbudget-cli> path_cli_tests.py"""

import csv
import io
import json
import math
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zipfile

from osgeo import gdal, ogr, osr

import unwritable
from files_seen import read_bytes, wait_for_entry
from sector_pattern import write_sector

gdal.UseExceptions()
CLI = os.environ["CLI"]
TRY = "Try 'linkbudget-cli path --help' for more information.\n"
# Today's diffraction, whose figures these tests knew before P.1812 became
# the default within 30-6000 MHz.
FIGURES = ["--model=diffraction", "20", "-100", "2400", "0", "0", "0"]
# Along the equator the geodesic is the equator: 0.18 degrees is
# 6378137 * 0.18 * pi / 180 = 20037.51 m.
EQUATOR = ["--from", "0,0.01", "--to", "0,0.19"]


def run(args, stdin=b"", env=None):
    done = subprocess.run([CLI, "path", *args], input=stdin,
                          capture_output=True, env=env, timeout=120)
    return (done.stdout.decode("utf-8", "surrogateescape"),
            done.stderr.decode("utf-8", "surrogateescape"), done.returncode)


def write_ridges(path):
    """A 100 m plane with ridges at lon 0.07 (60 m) and 0.17 (55 m), on
    pixel centres at whole multiples of 0.0005 degrees."""
    dem = gdal.GetDriverByName("GTiff").Create(path, 600, 200, 1,
                                               gdal.GDT_Float32)
    dem.SetGeoTransform([-0.00025, 0.0005, 0, 0.05025, 0, -0.0005])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    dem.SetProjection(srs.ExportToWkt())
    row = [100 + 60 * math.exp(-((x - 0.07) / 0.004) ** 2)
           + 55 * math.exp(-((x - 0.17) / 0.004) ** 2)
           for x in (i * 0.0005 for i in range(600))]
    dem.GetRasterBand(1).WriteRaster(0, 0, 600, 200,
                                     struct.pack("<600f", *row) * 200)
    dem = None


def write_plane(path, height):
    """A 100 m plane over lon 0..0.3, lat -0.05..0.05, 0.0005 degree pixels."""
    dem = gdal.GetDriverByName("GTiff").Create(path, 600, 200, 1,
                                               gdal.GDT_Float32)
    dem.SetGeoTransform([0, 0.0005, 0, 0.05, 0, -0.0005])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    dem.SetProjection(srs.ExportToWkt())
    band = dem.GetRasterBand(1)
    band.Fill(height)
    band.SetNoDataValue(-9999)
    dem = None


def write_hills(path):
    """Hills along the equator: 300 m, +-120 m every 0.1 degree of lon,
    +-40 m every 0.016; 0.0005 degree pixels over lon 0..0.3."""
    dem = gdal.GetDriverByName("GTiff").Create(path, 600, 200, 1,
                                               gdal.GDT_Float32)
    dem.SetGeoTransform([0, 0.0005, 0, 0.05, 0, -0.0005])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    dem.SetProjection(srs.ExportToWkt())
    row = [300 + 120 * math.sin(i * 0.03) + 40 * math.sin(i * 0.2)
           for i in range(600)]
    dem.GetRasterBand(1).WriteRaster(0, 0, 600, 200,
                                     struct.pack("600f", *row) * 200)
    dem = None


# What delta-Bullington added to the records, in order.
ADDED = ["diffraction_model", "bullington_db", "smooth_bullington_db",
         "spherical_db"]


# What the path has printed since beside the figures of before: records'
# columns (and JSON's obstacles), and text lines by their start.
SINCE = ["raise_tx_m", "raise_rx_m", "least_clearance_m",
         "least_clearance_distance_m", "tx_elevation_deg",
         "rx_elevation_deg", "samples", "step_m", "obstacle_count"]
# The model's fields, at the end: with diffraction its name and nothing else.
MODELLED = ["model", "time_percent", "location_percent", "basic_loss_db",
            "field_strength_dbuvm", "field_strength_eirp_dbuvm", "los_db",
            "model_diffraction_db", "troposcatter_db", "ducting_db",
            "location_variability_db", "dominant", "propagation_mode",
            "itm_warnings", "warnings"]
# Each end's antenna pattern, empty without one, and the EIRP, at the end.
POINTED = ["tx_off_azimuth_deg", "tx_off_elevation_deg", "tx_pattern_db",
           "rx_off_azimuth_deg", "rx_off_elevation_deg", "rx_pattern_db"]
TEXT_SINCE = ("frequency ", "antenna heights ", "k-factor ",
              "clearance asked ", "samples ", "terrain ",
              "diffraction model ", "elevation ", "least clearance ",
              "obstacles ", "  at ", "raise TX alone ", "raise RX alone ")


def without_model(out, form):
    """A --diffraction=bullington record as the path printed it before it
    named its model and its terms, without what it has printed since beside
    its figures; checks what is taken away."""
    if form == "text":
        return "".join(line for line in out.splitlines(True)
                       if not line.startswith(TEXT_SINCE)).replace(
                           " dB (Bullington)\n", " dB\n", 1)
    if form == "json":
        record = json.loads(out)
        added = [record[key] for key in ADDED]
        assert [record[key] for key in MODELLED] == \
            ["diffraction"] + [None] * (len(MODELLED) - 1)
        assert isinstance(record["obstacles"], list)
        assert all(isinstance(record[key], (int, float)) for key in SINCE)
        assert [record[key] for key in POINTED] == [None] * len(POINTED)
        assert isinstance(record["eirp_dbm"], (int, float))
        text = re.sub(r',"diffraction_model".*,"spherical_db":null', "", out)
        text = re.sub(r',"raise_tx_m".*,"obstacle_count":\d+', "", text)
        text = re.sub(r',"model":"diffraction".*,"warnings":null', "", text)
        text = re.sub(r',"tx_off_azimuth_deg":null.*,"eirp_dbm":[-\d.]+', "",
                      text)
        text = re.sub(r',"obstacles":\[.*\]}$', "}", text)
    else:
        lines = [line.split(",") for line in out.splitlines()]
        where = [lines[0].index(key) for key in ADDED]
        added = [lines[1][i] for i in where]
        since = [lines[0].index(key)
                 for key in SINCE + MODELLED + POINTED + ["eirp_dbm"]]
        assert [lines[1][lines[0].index(key)] for key in MODELLED] == \
            ["diffraction"] + [""] * (len(MODELLED) - 1)
        assert [lines[1][lines[0].index(key)] for key in POINTED] == \
            [""] * len(POINTED)
        assert all(lines[1][i] for i in since[:len(SINCE)])
        text = "".join(",".join(c for i, c in enumerate(line)
                                if i not in where + since) + "\n"
                       for line in lines)
        added[1] = float(added[1])
    diffraction = json.loads(out)["diffraction_db"] if form == "json" else \
        float(lines[1][lines[0].index("diffraction_db")])
    empty = None if form == "json" else ""
    assert added == ["bullington", diffraction, empty, empty], added
    return text


class PathCommand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="path_cli_")
        cls.plane = os.path.join(cls.dir, "plane.tif")
        write_plane(cls.plane, 100)
        cls.hills = os.path.join(cls.dir, "hills.tif")
        write_hills(cls.hills)
        cls.ridges = os.path.join(cls.dir, "ridges.tif")
        write_ridges(cls.ridges)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def test_json_over_a_plane_with_its_profile(self):
        out, err, code = run([*EQUATOR, "--dem", self.plane, "--tx-height",
                              "30", "--rx-height=30", "--format=json",
                              "--profile", *FIGURES])
        self.assertEqual((err, code), ("", 0))
        record = json.loads(out)
        # Masts 30 m over the plane: 24.09 m clear at mid-path, 0.963 of
        # r1 = 25.01 m; no diffraction loss.
        self.assertEqual(record["distance_m"], 20037.51)
        self.assertEqual(record["azimuth_deg"], 90)
        self.assertEqual(record["back_azimuth_deg"], 270)
        self.assertEqual(record["tx_ground_m"], 100)
        self.assertEqual(record["clearance_verdict"], "clear")
        self.assertEqual(record["diffraction_db"], 0)
        # 32.44 + 20 log10(2400) + 20 log10(20.03751) = 126.08 dB
        self.assertEqual(record["free_space_loss_db"], 126.08)
        self.assertEqual(record["margin_db"], -6.08)
        self.assertEqual(record["verdict"], "fails")
        self.assertEqual(record["raise_both_m"], 0)
        self.assertEqual((record["status"], record["error"]), ("ok", None))
        profile = record["profile"]
        self.assertEqual(list(profile[0]), ["distance_m", "lat", "lon",
                                            "ground_m", "bulge_m", "los_m",
                                            "fresnel_m", "clearance_m"])
        self.assertEqual(profile[0]["distance_m"], 0)
        self.assertEqual(profile[-1]["distance_m"], 20037.51)
        self.assertTrue(all(p["ground_m"] == 100 for p in profile))
        # The default step is the pixel's shorter side at the transmitter,
        # as a coverage map's: 0.0005 degrees, 55.66 m east-west and
        # 55.29 m north-south on the equator (printed to 0.01 m, so
        # neighbours differ by 0.01 at most).
        for a, b in zip(profile, profile[1:-1]):
            self.assertAlmostEqual(b["distance_m"] - a["distance_m"], 55.29,
                                   delta=0.011)

    def test_text_says_what_the_figures_depend_on(self):
        cases = [
            ("a DEM and the defaults",
             [*EQUATOR, "--dem", self.plane, "--tx-height=30",
              "--rx-height=30"],
             ["frequency         2400 MHz",
              "antenna heights   30.00 m at TX, 30.00 m at RX",
              "k-factor          1.333",
              "clearance asked   0.6 of the first Fresnel zone",
              "samples           364, every 55.29 m",
              "terrain           " + self.plane,
              "diffraction model delta-Bullington"],
             # Worst mid-path, 24.09 m clear, 0.963 of r1 = 25.01 m: the
             # zone is clear, but 20 dBm over 20 km at 2400 MHz leaves
             # -6.08 dB.
             ["Fresnel clearance clear: 0.963 of the first zone at the worst "
              "point",
              "fade margin       10.00 dB: not met (fails: the margin is "
              "below 0 dB)"]),
            ("smooth earth and every setting given",
             [*EQUATOR, "--rx-height=12.5", "--k-factor=1",
              "--clearance=0.8", "--step=500", "--fade-margin=-10", "-f",
              "433.5", "--diffraction=bullington"],
             ["frequency         433.5 MHz",
              "antenna heights   10.00 m at TX, 12.50 m at RX",
              "k-factor          1",
              "clearance asked   0.8 of the first Fresnel zone",
              "samples           42, every 500.00 m",
              "terrain           smooth earth at 0 m",
              "diffraction model Bullington"],
             ["fade margin       -10.00 dB: met"]),
        ]
        for why, args, echo, verdicts in cases:
            with self.subTest(why):
                figures = ["--model=diffraction", "-p", "20", "-s", "-100",
                           "-e", "0", "--tx-gain", "0", "--rx-gain", "0"]
                if "-f" not in args:
                    figures += ["-f", "2400"]
                out, err, code = run([*args, *figures])
                self.assertEqual((err, code), ("", 0))
                lines = out.splitlines()
                self.assertEqual(lines[:len(echo)], echo)
                for verdict in verdicts:
                    self.assertIn(verdict, lines)

    def test_obstacles_of_two_ridges(self):
        # Masts 30 m over the 100 m plane, a sample on each crest: ridge A
        # mid-path is the least clearance, ridge B near the receiver (where
        # the zone is narrow) the worst point; test_path.cpp works out the
        # figures.
        args = [*EQUATOR, "--dem", self.ridges, "--tx-height=30",
                "--rx-height=30", "--step=111.31949", *FIGURES]
        record = json.loads(run([*args, "--format=json"])[0])
        self.assertEqual(record["obstacle_count"], 2)
        self.assertEqual([(o["distance_m"], o["lon"], o["ground_m"],
                           o["clearance_m"], o["clearance_ratio"])
                          for o in record["obstacles"]],
                         [(6679.17, 0.07, 160, -35.25, -1.495),
                          (17811.12, 0.17, 155, -27.33, -1.739)])
        self.assertEqual((record["worst_distance_m"],
                          record["least_clearance_distance_m"],
                          record["least_clearance_m"]),
                         (17811.12, 6679.17, -35.25))
        text = run(args)[0].splitlines()
        at = text.index("obstacles         2, the worst first:")
        self.assertEqual(text[at + 1:at + 3], [
            "  at 17811.12 m (0.00000,0.17000), ground 155.00 m, clearance "
            "-27.33 m",
            "  at 6679.17 m (0.00000,0.07000), ground 160.00 m, clearance "
            "-35.25 m"])
        self.assertIn("least clearance   -35.25 m at 6679.17 m", text)
        self.assertIn("worst point       at 17811.12 m, clearance -27.33 m",
                      text)

    def test_profile_to_its_own_file(self):
        args = [*EQUATOR, "--dem", self.plane, "--step=500", *FIGURES]
        rows = list(csv.DictReader(io.StringIO(
            run([*args, "--profile", "--format=csv"])[0])))
        samples = json.loads(run([*args, "--profile",
                                  "--format=json"])[0])["profile"]
        summary = run([*args, "--format=csv"])[0]
        for name in ["samples.csv", "samples.jsonl", "samples.JSON"]:
            with self.subTest(name):
                file = os.path.join(self.dir, name)
                # The records keep their summary.
                self.assertEqual(run([*args, "--format=csv",
                                      "--profile=" + file]),
                                 (summary, "", 0))
                with open(file, encoding="utf-8") as f:
                    text = f.read()
                if name.endswith(".csv"):
                    self.assertEqual(list(csv.DictReader(io.StringIO(text))),
                                     [{k: v for k, v in r.items()
                                       if k not in ("status", "error")}
                                      for r in rows])
                else:
                    self.assertEqual([json.loads(l)
                                      for l in text.splitlines()], samples)
        # A batch's samples lead with the line and the input's columns; a
        # failed link has none, and a run that fails leaves no file.
        links = ("name,from_lat,from_lon,to_lat,to_lon\n"
                 "a,0,0.01,0,0.19\nsame,0,0.1,0,0.1\nb,0,0.02,0,0.12\n")
        file = os.path.join(self.dir, "batch.jsonl")
        _, err, code = run(["--batch", "--dem", self.plane, "--step=1000",
                            "--profile=" + file, *FIGURES], links.encode())
        self.assertEqual((err, code), ("", 1))
        with open(file, encoding="utf-8") as f:
            records = [json.loads(l) for l in f]
        self.assertEqual(sorted({(r["line"], r["name"]) for r in records}),
                         [(2, "a"), (4, "b")])
        self.assertEqual(list(records[0])[:6], ["line", "name", "from_lat",
                                                "from_lon", "to_lat",
                                                "to_lon"])
        off = os.path.join(self.dir, "off.csv")
        self.assertEqual(run(["--from", "0,0.2", "--to", "0,0.4", "--dem",
                              self.plane, "--profile=" + off, *FIGURES])[2],
                         1)
        self.assertFalse(os.path.exists(off))
        self.assertEqual([n for n in os.listdir(self.dir)
                          if n.startswith(".")], [])

    def test_csv_profile_rows_are_the_json_samples(self):
        args = [*EQUATOR, "--dem", self.plane, "--profile", "--step=500",
                *FIGURES]
        out, _, code = run([*args, "--format=csv"])
        self.assertEqual(code, 0)
        rows = list(csv.DictReader(io.StringIO(out)))
        samples = json.loads(run([*args, "--format=json"])[0])["profile"]
        # 0, 500, ..., 20000 and 20037.51: 42 samples.
        self.assertEqual(len(rows), 42)
        self.assertEqual([float(r["clearance_m"]) for r in rows],
                         [p["clearance_m"] for p in samples])
        self.assertEqual({r["status"] for r in rows}, {"ok"})

    def test_arguments_may_start_with_minus_point(self):
        self.assertEqual(run([*EQUATOR, "20", "-100", "2400", "-.5", "0",
                              "0", "--format=csv"]),
                         run([*EQUATOR, "20", "-100", "2400", "-0.5", "0",
                              "0", "--format=csv"]))
        done = subprocess.run([CLI, "path", *EQUATOR, "--plot", "-.svg",
                               *FIGURES], cwd=self.dir, capture_output=True)
        self.assertEqual((done.stderr, done.returncode), (b"", 0))
        self.assertTrue(os.path.exists(os.path.join(self.dir, "-.svg")))

    def test_k_factor_as_a_fraction(self):
        as_fraction = run([*EQUATOR, "--k-factor", "4/3", "--format=csv",
                           *FIGURES])
        as_decimal = run([*EQUATOR, "--k-factor", "1.3333333333333333",
                          "--format=csv", *FIGURES])
        self.assertEqual(as_fraction, as_decimal)
        self.assertEqual(as_fraction[2], 0)

    def test_usage_errors(self):
        cases = [
            ("no receiver", ["--from", "0,0", *FIGURES],
             "give both --from and --to (or --batch)"),
            ("latitude", ["--from", "91,0", "--to", "0,0", *FIGURES],
             "--from: latitude 91 is outside -90..90"),
            ("same point", ["--from", "1,1", "--to", "1,1", *FIGURES],
             "the transmitter and the receiver are the same point"),
            ("negative height", [*EQUATOR, "--tx-height=-1", *FIGURES],
             "--tx-height: must be from 0 to 10000 m"),
            ("height past 10 km", [*EQUATOR, "--rx-height=10000.01",
                                   *FIGURES],
             "--rx-height: must be from 0 to 10000 m"),
            ("k", [*EQUATOR, "--k-factor", "0", *FIGURES],
             "--k-factor: 0 is outside 0.1..100"),
            ("k fraction", [*EQUATOR, "--k-factor", "-4/3", *FIGURES],
             "--k-factor: -4/3 is outside 0.1..100"),
            ("k below 0.1", [*EQUATOR, "--k-factor=0.0999", *FIGURES],
             "--k-factor: 0.0999 is outside 0.1..100"),
            # Once named as "inf".
            ("k far past 100", [*EQUATOR, "--k-factor=1e300", *FIGURES],
             "--k-factor: 1e300 is outside 0.1..100"),
            ("frequency past 50 GHz",
             [*EQUATOR, "20", "-100", "50000.01", "0", "0", "0"],
             "frequency 50000.01 MHz is outside 100..50000 MHz"),
            ("small step", [*EQUATOR, "--step", "0.5", *FIGURES],
             "--step: must be from 1 to 1000000 m"),
            ("step over the path", [*EQUATOR, "--step", "30000", *FIGURES],
             "step 30000 m is not below the path length 20037.50834 m"),
            # 20037.51 / 2504.69 is just under 8: 0, 8 steps and the end.
            ("step leaving 9 samples", [*EQUATOR, "--step", "2504.69",
                                        *FIGURES],
             "step 2504.69 m leaves 9 samples along the 20037.51 m path; "
             "the largest step that leaves 10 is 2504.68 m"),
            ("one sign at most in a site", ["--from=+-0.01,+-0.01", "--to",
                                            "0,0.19", *FIGURES],
             "--from: '+-0.01,+-0.01' is not LAT,LON in decimal degrees"),
            ("one sign at most in a height", [*EQUATOR, "--tx-height=+-5",
                                              *FIGURES],
             "--tx-height: '+-5' is not a number"),
            ("one sign at most in k", [*EQUATOR, "--k-factor=4/+-3",
                                       *FIGURES],
             "--k-factor: '4/+-3' is not a number or a fraction"),
            ("clearance", [*EQUATOR, "--clearance=1.5", *FIGURES],
             "--clearance: must be from 0 to 1"),
            ("figures", [*EQUATOR, "20", "-100"],
             "expected 6 figures (TX RX FREQ ENV GTX GRX), got 2"),
            ("figure text, as the plain calculation reads it",
             [*EQUATOR, "20", "-100", "24x", "0", "0", "0"],
             "frequency: '24x' is not a valid floating point value"),
            ("empty value", [*EQUATOR, "--format=", "text", *FIGURES],
             "--format: empty value"),
            ("format", [*EQUATOR, "--format=xml", *FIGURES],
             "--format: 'xml' is not one of text, csv, json"),
            ("a value that starts with '-.'",
             [*EQUATOR, "--format", "-.x", *FIGURES],
             "--format: '-.x' is not one of text, csv, json"),
            ("profile file of no known kind",
             [*EQUATOR, "--profile=no", *FIGURES],
             "--profile: the file name must end in .csv, .jsonl or .json"),
            ("profile file without a name", [*EQUATOR, "--profile=",
                                             *FIGURES],
             "--profile: empty value"),
            ("samples both in the records and in a file",
             [*EQUATOR, "--profile", "--profile=p.csv", *FIGURES],
             "give --profile or --profile=FILE, not both"),
            ("flag with a value", [*EQUATOR, "--batch=no", *FIGURES],
             "--batch: takes no value"),
            # GDAL's KML driver made a folder of a name without .kml.
            ("KML without an extension", [*EQUATOR, "--kml=link", *FIGURES],
             "--kml: the file name must end in .kml or .kmz"),
            ("KML as text", [*EQUATOR, "--kml", "out.txt", *FIGURES],
             "--kml: the file name must end in .kml or .kmz"),
            ("a name in a batch", ["--batch", "--name=x", *FIGURES],
             "--plot, --kml and --name are for one path: not with --batch"),
            ("unknown option", [*EQUATOR, "--bogus", *FIGURES],
             "unknown option '--bogus'"),
            ("DEM", [*EQUATOR, "--dem", "/nonexistent.tif", *FIGURES],
             "/nonexistent.tif: No such file or directory"),
            ("diffraction model", [*EQUATOR, "--diffraction=itm", *FIGURES],
             "--diffraction: 'itm' is not one of delta-bullington, "
             "bullington"),
            ("sea fraction", [*EQUATOR, "--sea-fraction=1.5", *FIGURES],
             "--sea-fraction: must be from 0 to 1"),
            ("polarisation", [*EQUATOR, "--polarization=circular", *FIGURES],
             "--polarization: 'circular' is not one of horizontal, vertical"),
            ("below P.452's frequencies",
             [*EQUATOR, "--model=diffraction", "20", "-100", "50", "0", "0",
              "0"],
             "frequency 50 MHz is outside 100..50000 MHz"),
            ("control characters escaped", ["--from", "0,0\n1", "--to",
                                            "0,1", *FIGURES],
             "--from: '0,0\\n1' is not LAT,LON in decimal degrees"),
        ]
        for why, args, message in cases:
            with self.subTest(why):
                self.assertEqual(run(args), ("", "linkbudget-cli: path: " +
                                             message + "\n" + TRY, 2))

    def test_ranges_at_their_limits_give_finite_figures(self):
        # At each limit the record is ok and every figure is a number; past
        # a limit of the budget's own sum, the path is an error record.
        cases = [
            ("antennas at 0 m", ["--tx-height=0", "--rx-height=0"], FIGURES),
            ("antennas at 10 km", ["--tx-height=10000", "--rx-height=10000"],
             FIGURES),
            ("k at 0.1", ["--k-factor=0.1"], FIGURES),
            ("k at 100", ["--k-factor=100"], FIGURES),
            ("100 MHz", [], ["20", "-100", "100", "0", "0", "0"]),
            ("50 GHz", [], ["20", "-100", "50000", "0", "0", "0"]),
            ("the largest step that leaves 10 samples", ["--step=2504.68"],
             FIGURES),
            ("heights as the batch reads them", ["--tx-height", " 5 "],
             FIGURES),
        ]
        for why, options, figures in cases:
            with self.subTest(why):
                out, err, code = run([*EQUATOR, *options, "--format=json",
                                      *figures])
                self.assertEqual((err, code), ("", 0))
                record = json.loads(out)
                self.assertEqual(record["status"], "ok")
                # A figure that is not finite would be null.
                self.assertEqual([k for k, v in record.items()
                                  if v is None and k != "error"
                                  and k not in MODELLED + POINTED], [])
        out, err, code = run([*EQUATOR, "--format=json", "--model=diffraction",
                              "1e308", "-100",
                              "2400", "0", "1e308", "0"])
        self.assertEqual(code, 1)
        self.assertEqual(json.loads(out)["status"], "error")
        self.assertEqual(err, "linkbudget-cli: path: received level is not a "
                         "finite number (inf)\n")

    def test_batch_usage_errors(self):
        cases = [
            ("sites", b"from_lat,from_lon,to_lat\n0,0,1\n",
             "batch header: no column to_lon"),
            ("a column twice, in another spelling",
             b"from_lat,from_lon,to_lat,to_lon,FROM-LAT\n",
             "batch header: FROM-LAT is named twice"),
            ("a column under a result's name",
             b"from_lat,from_lon,to_lat,to_lon,status\n",
             "batch header: column status would pass on under the name of "
             "a result"),
            ("no header", b"\n \n", "batch: no header line on standard input"),
        ]
        for why, stdin, message in cases:
            with self.subTest(why):
                self.assertEqual(run(["--batch", *FIGURES], stdin),
                                 ("", "linkbudget-cli: path: " + message +
                                  "\n" + TRY, 2))

    def test_batch_columns_checked_as_the_options(self):
        # Two unnamed columns are left out as the plain batch leaves them;
        # a value out of range or with two signs fails its link alone.
        links = (" ,name,from_lat,from_lon,to_lat,to_lon,tx_height,\n"
                 "x,ok,0,0.01,0,0.19,10000,y\n"
                 "x,high,0,0.01,0,0.19,10000.5,y\n"
                 "x,signs,+-0,0.01,0,0.19,10,y\n")
        out, err, code = run(["--batch", "--format=csv", *FIGURES],
                             links.encode())
        self.assertEqual((err, code), ("", 1))
        self.assertEqual(out.splitlines()[0].split(",")[:7],
                         ["line", "name", "from_lat", "from_lon", "to_lat",
                          "to_lon", "tx_height"])
        self.assertEqual(
            [(r["name"], r["status"], r["error"])
             for r in csv.DictReader(io.StringIO(out))],
            [("ok", "ok", ""),
             ("high", "error", "transmitter height 10000.5 m is outside "
              "0..10000 m"),
             ("signs", "error", "from_lat: '+-0' is not a number")])
        # Only a header: CSV still has its header line, as the plain batch.
        out, err, code = run(["--batch", "--format=csv", *FIGURES],
                             links.splitlines()[0].encode())
        self.assertEqual((out.split(",")[:3], err, code),
                         (["line", "name", "from_lat"], "", 0))

    def test_a_closed_standard_input_is_a_read_error(self):
        # The DEM must not be opened as descriptor 0 and read as the batch.
        done = subprocess.run([CLI, "path", "--batch", "--dem", self.plane,
                               *FIGURES], capture_output=True,
                              preexec_fn=lambda: os.close(0), timeout=60)
        self.assertEqual((done.stdout, done.stderr, done.returncode),
                         (b"", b"linkbudget-cli: path: error reading "
                          b"standard input: Bad file descriptor\n", 1))

    def test_a_path_off_the_dem_fails(self):
        out, err, code = run(["--from", "0,0.2", "--to", "0,0.4", "--dem",
                              self.plane, "--format=json", *FIGURES])
        self.assertEqual(code, 1)
        self.assertEqual(json.loads(out)["status"], "error")
        self.assertRegex(err, r"^linkbudget-cli: path: no ground height at "
                         r"\d+ m from the transmitter \(0,0\.3\d*\): no DEM "
                         r"has a value there\n$")

    def test_an_int16_dem_without_nodata_has_its_voids_said(self):
        # A column of SRTM's void across the path, nodata undeclared.
        dem = os.path.join(self.dir, "void.tif")
        raster = gdal.GetDriverByName("GTiff").Create(dem, 600, 200, 1,
                                                      gdal.GDT_Int16)
        raster.SetGeoTransform([0, 0.0005, 0, 0.05, 0, -0.0005])
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(4326)
        raster.SetProjection(srs.ExportToWkt())
        row = [-32768 if i == 200 else 100 for i in range(600)]
        raster.GetRasterBand(1).WriteRaster(0, 0, 600, 200,
                                            struct.pack("<600h", *row) * 200)
        raster = None
        note = (f"linkbudget-cli: path: {dem}: an Int16 DEM without a nodata "
                "value: -32768 taken as a void (no height)\n")
        # Heights beside the void come from its valid neighbours: taken as
        # ground, it would be a 32 km trench in the profile.
        out, err, code = run([*EQUATOR, "--dem", dem, "--format=json",
                              "--profile", *FIGURES])
        self.assertEqual((err, code), (note, 0))
        self.assertEqual({s["ground_m"] for s in json.loads(out)["profile"]},
                         {100})

    def test_batch_with_a_failed_link(self):
        links = ("name,from_lat,from_lon,to_lat,to_lon,tx_height,frequency\n"
                 '"north, high",0,0.01,0,0.19,30,2400\n'
                 "twice,0,0.1,0,0.1,10,2400\n"
                 "\n"
                 "low,0,0.01,0,0.19,10,900\n")
        out, err, code = run(["--batch", "--dem", self.plane,
                              "--format=csv", "-p", "20", "-s", "-100", "-e",
                              "0", "--tx-gain", "0", "--rx-gain", "0"],
                             links.encode())
        self.assertEqual((err, code), ("", 1))
        rows = list(csv.DictReader(io.StringIO(out)))
        self.assertEqual([(r["line"], r["name"], r["status"]) for r in rows],
                         [("2", "north, high", "ok"), ("3", "twice", "error"),
                          ("5", "low", "ok")])
        self.assertEqual(rows[1]["error"],
                         "the transmitter and the receiver are the same point")
        self.assertEqual(rows[1]["distance_m"], "")
        # 900 MHz: 32.44 + 59.08 + 26.04 = 117.56 dB free space.
        self.assertEqual(rows[2]["free_space_loss_db"], "117.56")

    def test_plot_and_kml_open_in_real_readers(self):
        png = os.path.join(self.dir, "profile.png")
        svg = os.path.join(self.dir, "profile.svg")
        kml = os.path.join(self.dir, "link.kml")
        for plot in (png, svg):
            _, err, code = run([*EQUATOR, "--dem", self.plane, "--plot", plot,
                                "--kml", kml, "--name", "North <& South>",
                                "--tx-height=30", "--rx-height=20",
                                "--k-factor=1.5", *FIGURES])
            self.assertEqual((err, code), ("", 0))
        with open(png, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]), (960, 600))
        rendered = os.path.join(self.dir, "rendered.png")
        subprocess.run(["rsvg-convert", svg, "-o", rendered], check=True)
        self.assertGreater(os.path.getsize(rendered), 1000)
        # What the verdicts depend on heads the plot, the name as given (not
        # as markup); the worst point carries its clearance.
        texts = [t.strip() for t in ET.parse(svg).getroot().itertext()
                 if t.strip()]
        self.assertIn("North <& South>: 20.04 km, Fresnel clearance clear, "
                      "margin -6.1 dB (fade margin 10 dB not met)", texts)
        self.assertIn("2400 MHz, k-factor 1.5, antennas 30 m (TX) and 20 m "
                      "(RX) above the ground", texts)
        record = json.loads(run([*EQUATOR, "--dem", self.plane,
                                 "--tx-height=30", "--rx-height=20",
                                 "--k-factor=1.5", "--format=json",
                                 *FIGURES])[0])
        self.assertIn("clearance %.2f m, %.3f of the first Fresnel zone"
                      % (record["worst_clearance_m"],
                         record["worst_clearance_ratio"]), texts)
        source = ogr.Open(kml)
        sites = source.GetLayerByName("sites")
        self.assertEqual([(f.GetField("Name"), f.GetGeometryRef().GetZ())
                          for f in sites],
                         [("North <& South> transmitter", 30),
                          ("North <& South> receiver", 20)])
        feature = source.GetLayerByName("path").GetNextFeature()
        self.assertEqual(feature.GetField("Name"), "North <& South>")
        # The description is the text output.
        self.assertEqual(feature.GetField("Description"),
                         run([*EQUATOR, "--dem", self.plane,
                              "--tx-height=30", "--rx-height=20",
                              "--k-factor=1.5", *FIGURES])[0])
        path = feature.GetGeometryRef()  # lives as long as its feature
        self.assertAlmostEqual(path.GetX(0), 0.01)
        self.assertAlmostEqual(path.GetX(path.GetPointCount() - 1), 0.19)
        sight = source.GetLayerByName("line_of_sight").GetNextFeature()
        line = sight.GetGeometryRef()
        self.assertEqual((line.GetZ(0), line.GetZ(line.GetPointCount() - 1)),
                         (130, 120))

    def test_kml_of_names_xml_cannot_hold_as_they_are_is_xml(self):
        # XML cannot hold \x01: it is left out. "]]>" would end a CDATA
        # section early: the name reads back whole. Both files parse. A KMZ
        # (zipped by the KML driver, or by us after the plain driver) dates
        # its entries 1980-01-01, where GDAL's zip writer leaves month 0.
        cases = [("A\x01B", ".kml", "AB"), ("a]]>b<c&d", ".kml", "a]]>b<c&d"),
                 ("a]]>b<c&d", ".kmz", "a]]>b<c&d"), ("ab", ".kmz", "ab")]
        for i, (name, suffix, shown) in enumerate(cases):
            with self.subTest(name=name, suffix=suffix):
                kml = os.path.join(self.dir, "names%d%s" % (i, suffix))
                _, err, code = run([*EQUATOR, "--kml", kml, "--name", name,
                                    *FIGURES])
                self.assertEqual((err, code), ("", 0))
                if suffix == ".kmz":
                    with zipfile.ZipFile(kml) as z:
                        roots = [ET.fromstring(z.read(n)) for n in z.namelist()
                                 if n.endswith(".kml")]
                        self.assertEqual({i.date_time for i in z.infolist()},
                                         {(1980, 1, 1, 0, 0, 0)})
                else:
                    roots = [ET.parse(kml).getroot()]
                names = [e.text for root in roots for e in root.iter()
                         if e.tag.endswith("}name")]
                self.assertIn(shown + " transmitter", names)

    def test_a_million_samples_plot_and_read_back(self):
        # 1000 km at 1 m: drawn thinned to what the picture shows, so the
        # SVG stays small enough for a reader.
        args = ["--from", "0,0", "--to", "0,8.98315", "--step=1", *FIGURES]
        for suffix in (".svg", ".png"):
            plot = os.path.join(self.dir, "million" + suffix)
            _, err, code = run([*args, "--plot", plot])
            self.assertEqual((err, code), ("", 0))
        self.assertLess(os.path.getsize(os.path.join(self.dir,
                                                     "million.svg")), 2 << 20)
        rendered = os.path.join(self.dir, "million_rendered.png")
        subprocess.run(["rsvg-convert", os.path.join(self.dir, "million.svg"),
                        "-o", rendered], check=True)
        identified = subprocess.run(
            ["identify", "-format", "%w %h", rendered,
             os.path.join(self.dir, "million.png")],
            capture_output=True, text=True, check=True).stdout
        self.assertEqual(identified, "960 600960 600")

    def test_help_texts(self):
        out, err, code = run(["--help"])
        self.assertEqual((err, code), ("", 0))
        for text in ["Usage: linkbudget-cli path", "--from=LAT,LON", "--to=",
                     "--tx-height=", "--rx-height=", "--dem=", "--k-factor=",
                     "--clearance=", "--step=", "--tx-power=",
                     "--rx-sensitivity=", "--frequency=",
                     "--environment-loss=", "--tx-gain=", "--rx-gain=",
                     "--fade-margin=", "--batch", "--format=", "--profile",
                     "0 to 10000", "0.1 to 100", "100 to 50000",
                     "--plot=", "--kml=", "FILE.kml or FILE.kmz", "--name=",
                     "--help", "--profile-in=", "--tx-antenna=",
                     "--tx-azimuth=", "--tx-tilt=", "--rx-antenna=",
                     "--diffraction=", "--sea-fraction=", "--polarization=",
                     "a median", "c = 299792458 m/s", "Text output:",
                     "Records:", "Batch:", "Profile in:", "Exit status:",
                     "Examples:"]:
            self.assertIn(text, out)
        main = subprocess.run([CLI, "--help"], capture_output=True,
                              text=True).stdout
        self.assertIn("\n  or:  linkbudget-cli path --from=LAT,LON", main)
        self.assertIn("'linkbudget-cli path --help'", main)
        for text in (out, main):
            self.assertEqual([l for l in text.splitlines() if len(l) > 80],
                             [])
        with open("/dev/full", "wb") as full:
            done = subprocess.run([CLI, "path", "--help"], stdout=full,
                                  capture_output=False, stderr=subprocess.PIPE)
        self.assertEqual((done.stderr, done.returncode),
                         (b"linkbudget-cli: path: error writing standard "
                          b"output: No space left on device\n", 1))

    def test_numbers_written_as_the_main_records_write_them(self):
        # The same figures over the same distance: the main command's
        # path_loss_db is the path's free-space loss, written alike; a zero
        # figure is written as the main command writes --fade-margin=0.
        out, _, _ = run([*EQUATOR, "--dem", self.plane, "--tx-height=30",
                         "--rx-height=30", "--format=json", *FIGURES])
        main = subprocess.run([CLI, "--format=json", "--at=20037.51",
                               "--fade-margin=0", *FIGURES[1:]],
                              capture_output=True, text=True).stdout
        number = r'":(-?[0-9.]+|null)[,}]'
        self.assertEqual(re.search('"free_space_loss_db' + number,
                                   out).group(1),
                         re.search('"path_loss_db' + number, main).group(1))
        self.assertEqual(re.search('"diffraction_db' + number, out).group(1),
                         re.search('"fade_margin_db' + number,
                                   main).group(1))
        # CSV and JSON agree on every figure of the summary and the profile.
        args = [*EQUATOR, "--step=700", *FIGURES]
        record = json.loads(run([*args, "--format=json"])[0])
        row = next(csv.DictReader(io.StringIO(run([*args,
                                                   "--format=csv"])[0])))
        for key, value in record.items():
            if isinstance(value, float):
                self.assertEqual(float(row[key]), value, key)
        self.assertNotRegex(out + run([*args, "--format=csv",
                                       "--profile"])[0], r"(^|[,:])-0\.0*[,}\n]")

    def test_batch_input_as_the_main_batch_reads_it(self):
        # A byte order mark, blank lines, a header in other spellings, a
        # byte that is not UTF-8, and lines the splitter cannot match.
        links = (b"\xef\xbb\xbf\n  \n"
                 b"Name,FROM_LAT,from-lon,To_Lat,TO_LON,TX-Height\n"
                 b"caf\xe9,0,0.01,0,0.19,30\n"
                 b"\n"
                 b"short,0,0.1\n"
                 b"tabbed\t0\t0.01\n"
                 b"odd,0\xff,0.01,0,0.19,30\n")
        args = ["--batch", "--dem", self.plane, *FIGURES]
        out, err, code = run([*args, "--format=csv"], links)
        self.assertEqual((err, code), ("", 1))
        rows = list(csv.DictReader(io.StringIO(out)))
        self.assertEqual(
            [(r["line"], r["Name"], r["status"], r["error"]) for r in rows],
            [("4", "caf\ufffd", "ok", ""),
             ("6", "short", "error", "expected 6 comma-separated fields, "
              "got 3"),
             ("7", "tabbed", "error", "expected 6 tab-separated fields, "
              "got 3"),
             ("8", "odd", "error", "FROM_LAT: '0\ufffd' is not a number")])
        # TX-Height took the place of the default 10 m (0.164 of r1).
        self.assertEqual(rows[0]["worst_clearance_ratio"], "0.481")
        done = subprocess.run([CLI, "path", *args, "--format=json"],
                              input=links, capture_output=True)
        records = [json.loads(line) for line in
                   done.stdout.decode("utf-8").splitlines()]  # strict UTF-8
        self.assertEqual([(r["line"], r["Name"], r["error"]) for r in records],
                         [(4, "caf\ufffd", None),
                          (6, "short", "expected 6 comma-separated fields, "
                           "got 3"),
                          (7, "tabbed", "expected 6 tab-separated fields, "
                           "got 3"),
                          (8, "odd", "FROM_LAT: '0\ufffd' is not a number")])
        text, _, _ = run([*args, "--profile"], links)
        lines = text.splitlines()
        # Headed by the column passed on, not read.
        self.assertEqual(lines[0], "line 4  Name=caf\ufffd")
        self.assertEqual(lines[-6:], [
            "line 6  Name=short",
            "error: expected 6 comma-separated fields, got 3",
            "line 7  Name=tabbed",
            "error: expected 6 tab-separated fields, got 3",
            "line 8  Name=odd", "error: FROM_LAT: '0\ufffd' is not a number"])
        # The echo of the DEM's name is as long as the folder it lies in.
        self.assertEqual([l for l in lines if len(l) > 80 and
                          self.plane not in l], [])

    def test_bullington_prints_the_figures_it_printed_before(self):
        # The records of the path before delta-Bullington, byte for byte:
        # beyond the horizon over the smooth earth, and over hills.
        smooth = ["--from", "0,0", "--to", "0,0.27"]
        hills = [*EQUATOR, "--dem", self.hills]
        cases = [
            # The text names the worst point and the fade margin's verdict
            # since; the worst point moved from 15030.00 m when the smooth
            # earth's step became the map's 3" cell (92.15 m here) from 30 m.
            ("smooth earth", smooth, "text",
             "distance          30056.26 m\n"
             "azimuth           90.00 deg (back 270.00 deg)\n"
             "ground            0.00 m at TX, 0.00 m at RX\n"
             "Fresnel clearance obstructed: -0.107 of the first zone at the "
             "worst point\n"
             "worst point       at 15019.67 m, clearance -3.29 m\n"
             "diffraction       14.98 dB\n"
             "path loss         144.58 dB (free space 129.60 dB)\n"
             "received          -124.58 dBm, margin -24.58 dB\n"
             "fade margin       10.00 dB: not met (fails: the margin is "
             "below 0 dB)\n"
             "raise both masts  21.68 m\n"),
            ("smooth earth", smooth, "csv",
             "distance_m,azimuth_deg,back_azimuth_deg,tx_ground_m,"
             "rx_ground_m,worst_distance_m,worst_clearance_m,"
             "worst_clearance_ratio,clearance_verdict,diffraction_db,"
             "free_space_loss_db,path_loss_db,received_dbm,margin_db,verdict,"
             "raise_both_m,status,error\n"
             "30056.26,90.00,270.00,0.00,0.00,15019.67,-3.29,-0.107,"
             "obstructed,14.98,129.60,144.58,-124.58,-24.58,fails,21.68,ok,"
             "\n"),
            # Over hills with the default step, the pixel's shorter
            # (north-south) side since a map and path share it.
            ("hills", hills, "json",
             '{"distance_m":20037.51,"azimuth_deg":90.0,'
             '"back_azimuth_deg":270.0,"tx_ground_m":338.88,'
             '"rx_ground_m":208.14,"worst_distance_m":1050.46,'
             '"worst_clearance_m":-107.9,"worst_clearance_ratio":-9.676,'
             '"clearance_verdict":"obstructed","diffraction_db":53.94,'
             '"free_space_loss_db":126.08,"path_loss_db":180.02,'
             '"received_dbm":-160.02,"margin_db":-60.02,"verdict":"fails",'
             '"raise_both_m":217.13,"status":"ok","error":null}\n'),
        ]
        for why, args, form, before in cases:
            with self.subTest(why, format=form):
                out, err, code = run([*args, "--diffraction=bullington",
                                      "--format=" + form, *FIGURES])
                self.assertEqual((err, code), ("", 0))
                self.assertEqual(without_model(out, form), before)

    def test_delta_bullington_over_the_smooth_earth(self):
        # Beyond the horizon over a smooth earth the smooth path is the
        # path: Bullington's 14.98 dB gives way to the spherical earth's.
        smooth = ["--from", "0,0", "--to", "0,0.27", *FIGURES]
        record = json.loads(run([*smooth, "--format=json"])[0])
        self.assertEqual(record["diffraction_model"], "delta-bullington")
        self.assertEqual(record["bullington_db"], 14.98)
        self.assertEqual(record["smooth_bullington_db"], 14.98)
        self.assertGreater(record["spherical_db"], 20)
        self.assertEqual(record["diffraction_db"], record["spherical_db"])
        text = run(smooth)[0]
        self.assertIn("\ndiffraction       %.2f dB (delta-Bullington)\n"
                      % record["diffraction_db"], text)
        # Sea and polarisation reach the spherical term; at 150 MHz they
        # show in the printed figure.
        vhf = ["--from", "0,0", "--to", "0,0.27", "20", "-100", "150", "0",
               "0", "0"]
        spherical = {json.loads(run([*vhf, "--format=json", *options])[0])
                     ["spherical_db"]
                     for options in ([], ["--sea-fraction=1"],
                                     ["--sea-fraction=1",
                                      "--polarization=horizontal"])}
        self.assertEqual(len(spherical), 3)

    def test_profile_in_gives_the_dem_path(self):
        # --profile output read back in: the same figures as the DEM path,
        # to the 0.01 the profile was written with; without the sites the
        # azimuths are empty.
        dem_path = [*EQUATOR, "--dem", self.hills, *FIGURES]
        profile = os.path.join(self.dir, "exported.csv")
        with open(profile, "w") as f:
            f.write(run([*dem_path, "--profile", "--format=csv"])[0])
        record = json.loads(run([*dem_path, "--format=json"])[0])
        given = [profile, *FIGURES, "--format=json"]
        for why, args in [("with the sites", [*EQUATOR, "--profile-in",
                                              *given]),
                          ("without them", ["--profile-in", *given])]:
            with self.subTest(why):
                out, err, code = run(args)
                self.assertEqual((err, code), ("", 0))
                again = json.loads(out)
                for key, value in record.items():
                    # Raising one mast alone lifts the line of sight by
                    # d2 / d (or d1 / d) of the raise: the ground's 0.005 m
                    # rounding next to the other end counts about 360
                    # times over 55.66 m samples on a 20 km path.
                    delta = 2 if key in ("raise_tx_m", "raise_rx_m") \
                        else 0.011
                    if why == "without them" and "azimuth" in key:
                        self.assertIsNone(again[key])
                    elif key == "obstacles":
                        self.assertEqual(len(again[key]), len(value))
                        for a, b in zip(again[key], value):
                            for member in a:
                                self.assertAlmostEqual(
                                    a[member], b[member], delta=0.011,
                                    msg=member)
                    elif isinstance(value, float):
                        self.assertAlmostEqual(again[key], value,
                                               delta=delta, msg=key)
                    else:
                        self.assertEqual(again[key], value, key)
        text = run(["--profile-in", profile, *FIGURES])[0].splitlines()
        self.assertIn("azimuth           - deg (back - deg)", text)
        self.assertIn("terrain           profile " + profile, text)

    def test_bad_profile_files(self):
        def write(name, text):
            name = os.path.join(self.dir, name)
            with open(name, "wb") as f:
                f.write(text)
            return name

        long_line = b"distance_m,height_m\n0,1\n" + b"5" * (1 << 20) + \
            b",1\n10,1\n"
        cases = [
            ("no file", os.path.join(self.dir, "none.csv"),
             ": No such file or directory"),
            ("empty", write("empty.csv", b"\n \n"), ": no header line"),
            ("no height", write("cols.csv", b"distance_m,lat,lon\n0,0,0\n"),
             ":1: the header has no column height_m (or ground_m)"),
            ("lat without lon",
             write("lat.csv", b"distance_m,height_m,lat\n0,1,0\n"),
             ":1: the header names one of lat and lon without the other"),
            ("not from 0", write("from.csv", b"distance_m,height_m\n5,1\n"),
             ":2: the first distance must be 0 m, not 5"),
            ("unsorted",
             write("unsorted.csv",
                   b"distance_m,height_m\n0,1\n200,1\n100,1\n300,1\n"),
             ":4: distance 100 m does not increase on the line before"),
            ("a distance twice",
             write("twice.csv", b"distance_m,height_m\n0,1\n100,1\n"
                   b"100,2\n300,1\n"),
             ":4: distance 100 m does not increase on the line before"),
            ("not a number",
             write("word.csv", b"height_m,distance_m\n1,0\nhigh,100\n"),
             ":3: height_m 'high' is not a finite number"),
            ("NaN", write("nan.csv", b"distance_m,height_m\n0,nan\n"),
             ":2: height_m 'nan' is not a finite number"),
            ("infinity",
             write("inf.csv", b"distance_m,height_m\n0,1\ninf,1\n"),
             ":3: distance_m 'inf' is not a finite number"),
            ("a field short",
             write("short.csv", b"distance_m,height_m\n0,1\n100\n"),
             ":3: expected 2 fields, got 1"),
            ("two rows",
             write("two.csv", b"distance_m,height_m\n0,1\n100,1\n"),
             ": 2 rows; a profile needs at least 3"),
            ("a line over 1 MiB", write("long.csv", long_line),
             ":3: line longer than 1048576 bytes"),
        ]
        for why, name, message in cases:
            with self.subTest(why):
                self.assertEqual(run(["--profile-in", name, *FIGURES]),
                                 ("", "linkbudget-cli: path: " + name +
                                  message + "\n" + TRY, 2))
        good = write("good.csv", b"distance_m,height_m\n0,1\n50,1\n100,1\n")
        cases = [
            ("with a DEM", ["--dem", self.plane],
             "--profile-in gives the ground and its samples: no --dem or "
             "--step"),
            ("in a batch", ["--batch"],
             "--profile-in gives one path: not with --batch"),
            ("one site", ["--from", "0,0"],
             "with --profile-in give both --from and --to, or neither"),
            ("KML without sites", ["--kml", os.path.join(self.dir, "x.kml")],
             "--kml needs --from and --to to place the path"),
        ]
        for why, args, message in cases:
            with self.subTest(why):
                self.assertEqual(run(["--profile-in", good, *args, *FIGURES]),
                                 ("", "linkbudget-cli: path: " + message +
                                  "\n" + TRY, 2))

    def test_gdal_speaks_through_the_program(self):
        # CPL_DEBUG makes GDAL print on its own; every line is the program's.
        kml = os.path.join(self.dir, "debug.kml")
        env = dict(os.environ, CPL_DEBUG="ON")
        _, err, code = run([*EQUATOR, "--dem", self.plane, "--kml", kml,
                            *FIGURES], env=env)
        self.assertEqual(code, 0)
        self.assertIn("GDALOpen(", err)
        self.assertEqual([l for l in err.splitlines()
                          if not l.startswith("linkbudget-cli: path: ")], [])

    def test_a_failed_write_leaves_nothing(self):
        # Checked before any work (a missing or read-only folder) or while
        # writing (a full disk): one prefixed line, exit 1, and the folder as
        # it was, with no temporary file or folder left in it.
        for option, suffix in [("--plot", ".svg"), ("--plot", ".png"),
                               ("--kml", ".kml"), ("--kml", ".kmz"),
                               ("--profile", ".csv")]:
            for column in unwritable.COLUMNS:
                with self.subTest(suffix + " in a " + column):
                    place, reason = unwritable.folder(self, column)
                    before = unwritable.listing(place)
                    path = os.path.join(place, "link" + suffix)
                    self.assertEqual(
                        run([*EQUATOR, option + "=" + path, *FIGURES])[1:],
                        ("linkbudget-cli: path: %s: %s: %s\n"
                         % (option, path, reason), 1))
                    self.assertEqual(unwritable.listing(place), before)

    def test_files_it_must_never_destroy(self):
        # Checked by identity before any work: a usage error, and every
        # file as it was.
        place = tempfile.mkdtemp(dir=self.dir)
        at = lambda name: os.path.join(place, name)
        survey, dem = at("survey.csv"), at("dem.tif")
        with open(survey, "w") as f:
            f.write(run([*EQUATOR, "--dem", self.plane, "--step=2000",
                         "--profile", "--format=csv", *FIGURES])[0])
        shutil.copy(self.plane, dem)
        os.symlink(survey, at("link.csv"))
        os.link(dem, at("dem.kml"))
        with open(at("p.csv"), "w") as f:
            f.write("old")
        os.symlink(at("p.csv"), at("q.svg"))
        os.symlink("/dev/null", at("null.csv"))
        os.mkfifo(at("fifo.svg"))
        given = ["--profile-in", survey, *FIGURES]
        cases = [
            ("the profile read", [*given, "--profile=" + survey],
             "--profile: " + survey + " is also --profile-in"),
            ("the profile read, by a link", [*given, "--profile=" +
                                             at("link.csv")],
             "--profile: " + at("link.csv") + " is also --profile-in ("
             + survey + ")"),
            ("the DEM, by a hard link", [*EQUATOR, "--dem", dem,
                                         "--kml=" + at("dem.kml"),
                                         *FIGURES],
             "--kml: " + at("dem.kml") + " is also --dem (" + dem + ")"),
            ("two outputs, by a link", [*given, "--profile=" + at("p.csv"),
                                        "--plot", at("q.svg")],
             "--plot: " + at("q.svg") + " is also --profile (" +
             at("p.csv") + ")"),
            ("a FIFO", [*given, "--plot", at("fifo.svg")],
             "--plot: " + at("fifo.svg") + ": is a FIFO"),
            ("a device, by a link", [*given, "--profile=" + at("null.csv")],
             "--profile: " + at("null.csv") + ": is a device"),
        ]
        listing = sorted(os.listdir(place))
        before = {n: read_bytes(at(n))
                  for n in ("survey.csv", "dem.tif", "p.csv")}
        for why, args, message in cases:
            with self.subTest(why):
                self.assertEqual(run(args), (
                    "", "linkbudget-cli: path: " + message + "\n" + TRY, 2))
                self.assertEqual({n: read_bytes(at(n)) for n in before},
                                 before)
                self.assertEqual(sorted(os.listdir(place)), listing)
        # A link to a file is written through; the link stays.
        target, link = at("target.csv"), at("out.csv")
        shutil.copy(dem, target)
        os.symlink(target, link)
        self.assertEqual(run([*given, "--profile=" + link])[1:], ("", 0))
        self.assertTrue(os.path.islink(link))
        self.assertEqual(read_bytes(target)[:9], b"distance_")

    def test_a_signal_leaves_no_temporary(self):
        # A batch writes its samples as the links come: with a link read
        # and the next not yet given, the file is half written in its
        # staging folder when the signal comes. The run ends by the
        # signal, and its folder holds only what a later run made stale,
        # which that run removes.
        place = tempfile.mkdtemp(dir=self.dir)
        samples = os.path.join(place, "samples.csv")
        links = b"from_lat,from_lon,to_lat,to_lon\n0,0.01,0,0.19\n"
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(sig).name):
                proc = subprocess.Popen(
                    [CLI, "path", "--batch", "--dem", self.plane,
                     "--step=1000", "--profile=" + samples, *FIGURES],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE)
                proc.stdin.write(links)
                proc.stdin.flush()
                staging = wait_for_entry(place, ".samples.csv.%s.%d." % (
                    socket.gethostname(), proc.pid))
                while not os.listdir(staging):
                    time.sleep(0.001)
                proc.send_signal(sig)
                # Standard input stays open: the run cannot end its batch
                # before the signal ends it.
                proc.wait(timeout=60)
                proc.stdin.close()
                err = proc.stderr.read()
                proc.stdout.close()
                proc.stderr.close()
                self.assertEqual((err, proc.returncode), (b"", -sig))
                self.assertEqual(os.listdir(place), [])
        # What SIGKILL leaves, a later run removes: its own host's, of
        # processes gone; not a live one's, nor another host's.
        host = socket.gethostname()
        gone = subprocess.Popen(["true"])
        gone.wait()
        kept = [".samples.csv.%s.%d.abcdef" % (host, os.getpid()),
                ".samples.csv.elsewhere.%d.abcdef" % gone.pid]
        for name in kept + [".samples.csv.%s.%d.abcdef" % (host, gone.pid)]:
            os.mkdir(os.path.join(place, name))
        self.assertEqual(run([*EQUATOR, "--dem", self.plane,
                              "--profile=" + samples, *FIGURES])[1:],
                         ("", 0))
        self.assertEqual(sorted(os.listdir(place)),
                         sorted(kept + ["samples.csv"]))

    def test_a_plain_calculation_loads_no_gdal_or_qt(self):
        env = dict(os.environ, LD_DEBUG="files")
        done = subprocess.run([CLI, *FIGURES[1:]], capture_output=True,
                              env=env,
                              timeout=60)
        self.assertEqual(done.returncode, 0)
        loaded = done.stderr.decode("utf-8", "replace")
        self.assertIn("libc.so", loaded)  # the trace works
        self.assertNotIn("libgdal", loaded)
        self.assertNotIn("libQt6", loaded)



def write_classes(path, code, west=0.0):
    """A Byte raster of one land-cover or zone code from lon `west` to 0.3,
    lat -0.05..0.05, 0.001 degree pixels."""
    width = int(round((0.3 - west) / 0.001))
    raster = gdal.GetDriverByName("GTiff").Create(path, width, 100, 1,
                                                  gdal.GDT_Byte)
    raster.SetGeoTransform([west, 0.001, 0, 0.05, 0, -0.001])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    raster.SetProjection(srs.ExportToWkt())
    raster.GetRasterBand(1).Fill(code)
    raster = None


ITM_ONLY = ("--climate", "--ground", "--variability-mode", "--permittivity",
            "--conductivity", "--reliability", "--confidence",
            "--situation-percent", "--no-location-variability",
            "--no-situation-variability")


def asked(options):
    """The options with the model they are for: as given, else the ITM for
    the ITM's own options, else P.1812 (the default is the map's)."""
    if any(o.startswith("--model") for o in options):
        return list(options)
    itm = any(o.startswith(ITM_ONLY) for o in options)
    return ["--model=itm" if itm else "--model=p1812", *options]


class PathModels(unittest.TestCase):
    """P.1812 and the ITM in the path's records, 20 km over a 100 m plane."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="path_models_")
        cls.plane = os.path.join(cls.dir, "plane.tif")
        write_plane(cls.plane, 100)
        cls.args = [*EQUATOR, "--dem", cls.plane, "--step=100"]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def record(self, options, figures=("20", "-100", "600", "0", "0", "0")):
        out, err, code = run([*self.args, "--format=json", *asked(options),
                              *figures])
        self.assertEqual((err, code), ("", 0))
        return json.loads(out)

    def test_the_default_model_is_the_maps(self):
        # The map computes diffraction: path checks a cell with the same.
        for frequency, model in [("100", "diffraction"),
                                 ("2400", "diffraction"),
                                 ("10000", "diffraction")]:
            with self.subTest(frequency):
                out, err, code = run([*self.args, "--format=json", "20",
                                      "-100", frequency, "0", "0", "0"])
                self.assertEqual((err, code), ("", 0))
                self.assertEqual(json.loads(out)["model"], model)

    def test_p1812_at_medians_is_the_diffraction_model(self):
        # Inland, no clutter, p = pL = 50 %, up to 8 km: neither
        # troposcatter nor ducting counts, and P.1812's loss is
        # delta-Bullington's over its own free space, whose 92.4 (eq 8) is
        # 0.048 dB below 20 log(4 pi 1e12 / c) (d in km, f in GHz).
        offset = 20 * math.log10(4 * math.pi * 1e12 / 299792458) - 92.4
        for to, masts in [("0,0.08", "30"), ("0,0.05", "10")]:
            with self.subTest(to=to, masts=masts):
                args = ["--from", "0,0.01", "--to", to, "--dem", self.plane,
                        "--step=100", "--tx-height", masts, "--rx-height",
                        masts, "--format=json", "20", "-100", "600", "0",
                        "0", "0"]
                p1812, diffraction = (
                    json.loads(run([*args, "--model=" + model])[0])
                    for model in ("p1812", "diffraction"))
                self.assertAlmostEqual(
                    diffraction["path_loss_db"] - p1812["basic_loss_db"],
                    offset, delta=0.015)
                self.assertGreater(p1812["troposcatter_db"],
                                   p1812["basic_loss_db"] + 20)
        p1812 = self.record(["--model=p1812"])
        diffraction = self.record(["--model=diffraction"])
        self.assertEqual((p1812["time_percent"], p1812["location_percent"]),
                         (50, 50))
        self.assertEqual(p1812["path_loss_db"], p1812["basic_loss_db"])
        self.assertEqual(p1812["received_dbm"],
                         round(20 - p1812["basic_loss_db"], 2))
        # Ep for 1 kW ERP, P.1812-6 eq 70: 199.36 + 20 log f(GHz) - Lb.
        self.assertAlmostEqual(p1812["field_strength_dbuvm"],
                               199.36 + 20 * math.log10(0.6)
                               - p1812["basic_loss_db"], delta=0.011)
        self.assertEqual(diffraction["model"], "diffraction")
        self.assertIsNone(diffraction["basic_loss_db"])

    def test_location_percentage_moves_the_loss_by_its_sigma(self):
        median = self.record(["--location-sigma=5.5"])
        for percent, z in [("90", 1.2815516), ("10", -1.2815516)]:
            with self.subTest(percent):
                record = self.record(["--location-sigma=5.5",
                                      "--location-percent=" + percent])
                self.assertAlmostEqual(
                    record["basic_loss_db"] - median["basic_loss_db"],
                    z * 5.5, delta=0.011)
                self.assertAlmostEqual(record["location_variability_db"],
                                       z * 5.5, delta=0.006)

    def test_text_says_what_dominates_and_when(self):
        out, err, code = run([*self.args, "--model=p1812",
                              "--location-percent=90",
                              "20", "-100", "600", "0", "0", "0"])
        self.assertEqual((err, code), ("", 0))
        self.assertIn("\nmodel             ITU-R P.1812-6\n", out)
        self.assertRegex(out, r"\nmechanism         \w[\w ]* dominates; "
                         r"50 % time, 90 % locations\n")
        out, _, _ = run([*self.args, "--model=itm", "--time-percent=90",
                         "20", "-100", "600", "0", "0", "0"])
        self.assertIn("\nmodel             ITM (Longley-Rice) point to "
                      "point\n", out)
        self.assertRegex(out, r"\nmechanism         [\w ]+; 90 % time, "
                         r"50 % locations, 50 % situations\n")
        self.assertIn("\nITM warnings      none\n", out)

    def test_itm_records_and_warnings(self):
        itm = self.record(["--model=itm"])
        self.assertEqual((itm["model"], itm["itm_warnings"], itm["warnings"]),
                         ("itm", 0, ""))
        self.assertIn(itm["propagation_mode"],
                      ["line of sight", "diffraction"])
        self.assertIsNone(itm["los_db"])
        self.assertEqual(itm["path_loss_db"], itm["basic_loss_db"])
        # Time variability: a loss not exceeded 90 % of the time is larger.
        self.assertGreater(self.record(["--model=itm", "--time-percent=90"])
                           ["basic_loss_db"], itm["basic_loss_db"])
        # Each setting reaches the algorithm, and the same setting spelled
        # two ways gives the same loss.
        loss = {}
        for options in (["--ground=sea-water"],
                        ["--permittivity=81", "--conductivity=5"],
                        ["--climate=desert"], ["--n0=350"],
                        ["--time-percent=90"],
                        ["--time-percent=90", "--variability-mode=single"],
                        ["--reliability=90"]):
            loss[" ".join(options)] = self.record(
                ["--model=itm", *options])["basic_loss_db"]
        self.assertEqual(loss["--ground=sea-water"],
                         loss["--permittivity=81 --conductivity=5"])
        self.assertEqual(loss["--reliability=90"], loss["--time-percent=90"])
        # A single message takes the situation's percentage alone.
        self.assertEqual(loss.pop("--time-percent=90 "
                                  "--variability-mode=single"),
                         itm["basic_loss_db"])
        self.assertEqual(len(set(loss.values())), len(loss) - 2, loss)
        self.assertNotIn(itm["basic_loss_db"], loss.values())
        # An antenna below the algorithm's 1 m: a result, with its warning.
        out, err, code = run([*self.args, "--model=itm", "--tx-height=0.6",
                              "--format=csv", "20", "-100", "600", "0", "0",
                              "0"])
        self.assertEqual((err, code), ("", 0))
        row = next(csv.DictReader(io.StringIO(out)))
        self.assertEqual((row["status"], int(row["itm_warnings"]) & 1),
                         ("ok", 1))
        self.assertIn("1", row["warnings"])
        text, _, _ = run([*self.args, "--model=itm", "--tx-height=0.6",
                          "20", "-100", "600", "0", "0", "0"])
        self.assertIn("\nITM warnings      code " + row["itm_warnings"], text)

    def test_itm_area_mode(self):
        # NTIA's area cases through the command: the sites on the equator
        # the case's distance apart, no terrain; to the printed 0.1 dB.
        def to(km):
            return "0,%.9f" % math.degrees(km * 1000 / 6378137)
        cases = [
            ("area.csv case 1", "16", ["--tx-height=10", "--rx-height=1",
             "--terrain-irregularity=0", "--variability-mode=single",
             "--polarization=horizontal", "--time-percent=87",
             "--location-percent=50", "--situation-percent=50"], "230",
             152.5),
            ("area.csv case 3", "100", ["--tx-height=15", "--rx-height=3",
             "--terrain-irregularity=5", "--variability-mode=mobile",
             "--tx-siting=very-careful", "--rx-siting=careful",
             "--climate=desert", "--polarization=vertical",
             "--time-percent=92", "--location-percent=53",
             "--situation-percent=97"], "980", 224.1),
        ]
        ground = ["--permittivity=15", "--conductivity=0.008", "--n0=301"]
        for name, km, options, frequency, loss in cases:
            with self.subTest(name):
                out, err, code = run(["--from", "0,0", "--to", to(float(km)),
                                      "--model=itm-area", *ground, *options,
                                      "--format=json", "20", "-100",
                                      frequency, "0", "0", "0"])
                self.assertEqual((err, code), ("", 0))
                r = json.loads(out)
                self.assertEqual((r["model"], r["status"]),
                                 ("itm-area", "ok"))
                self.assertAlmostEqual(r["basic_loss_db"], loss, delta=0.05)
                self.assertEqual(r["path_loss_db"], r["basic_loss_db"])
                # No terrain read: its figures are missing.
                self.assertEqual([r[k] for k in ("tx_ground_m", "samples",
                                                 "clearance_verdict")],
                                 [None, None, None])
        # Its bad input, without the DEM it refuses.
        f600 = ["20", "-100", "600", "0", "0", "0"]
        bad = [
            (["20", "-100", "25000", "0", "0", "0"],
             "outside ITM's 20..20000 MHz"),
            (["--tx-siting=lucky", *f600], "--tx-siting: 'lucky' is not one "
             "of random, careful, very-careful"),
            (["--terrain-irregularity=-1", *f600],
             "--terrain-irregularity: must be from 0 to 10000 m"),
            (["--rx-height=0.2", *f600],
             "ITM: receiver height must be 0.5 to 3000 m"),
            (["--time-percent=100", *f600], "--time-percent: must be more "
             "than 0 and less than 100"),
            (["--step=30", *f600], "--step: the ITM area mode takes no "
             "terrain profile"),
        ]
        for options, message in bad:
            with self.subTest(options):
                out, err, code = run([*EQUATOR, "--model=itm-area",
                                      *options])
                self.assertEqual((out, code), ("", 2), err)
                self.assertTrue(err.startswith("linkbudget-cli: path: "), err)
                self.assertIn(message, err)
        # The text says which mode, and no profile.
        text, err, code = run([*EQUATOR, "--model=itm-area",
                               "--rx-siting=careful", "20", "-100", "600",
                               "0", "0", "0"])
        self.assertEqual((err, code), ("", 0))
        self.assertIn("\nmodel             ITM (Longley-Rice) area mode\n",
                      text)
        self.assertIn("siting random at TX, careful at RX", text)
        self.assertNotIn("Fresnel", text)

    def test_clutter_and_zones_from_rasters(self):
        forest = os.path.join(self.dir, "forest.tif")
        write_classes(forest, 10)  # WorldCover's tree cover
        open_land = self.record([])
        wooded = self.record(["--clutter", forest,
                              "--clutter-classes=worldcover"])
        self.assertGreater(wooded["basic_loss_db"],
                           open_land["basic_loss_db"] + 1)
        sea = os.path.join(self.dir, "sea.tif")
        write_classes(sea, 1)
        self.assertEqual(self.record(["--zones", sea]),
                         self.record(["--zone=sea"]))

    def test_itu_maps_give_the_radio_climate(self):
        # Maps of one value everywhere give what the options give.
        maps = os.path.join(self.dir, "maps")
        os.mkdir(maps)
        for name, value in [("DN50.TXT", "60"), ("N050.TXT", "340")]:
            with open(os.path.join(maps, name), "w") as f:
                f.write((" ".join([value] * 241) + "\n") * 121)
        self.assertEqual(self.record(["--itu-maps", maps]),
                         self.record(["--delta-n=60", "--n0=340"]))
        self.assertNotEqual(self.record(["--itu-maps", maps]),
                            self.record([]))
        with open(os.path.join(maps, "N050.TXT"), "a") as f:
            f.write("325\n")
        _, err, code = run([*self.args, "--model=p1812", "--itu-maps", maps,
                            "20", "-100", "600", "0", "0", "0"])
        self.assertEqual(code, 2)
        self.assertIn("N050.TXT:122: ", err)

    def test_a_profile_carries_zones_and_clutter(self):
        profile = os.path.join(self.dir, "zoned.csv")
        with open(profile, "w") as f:
            f.write("distance_m,height_m,zone,clutter_m\n")
            for d in [*range(0, 20001, 100), 20037.51]:
                f.write("%s,100,inland,0\n" % d)
        given = ["--profile-in", profile, *EQUATOR[:4], "--model=p1812"]
        out, err, code = run([*given, "--format=json", "20", "-100", "600",
                              "0", "0", "0"])
        self.assertEqual((err, code), ("", 0))
        self.assertEqual(json.loads(out)["basic_loss_db"],
                         self.record([])["basic_loss_db"])
        with open(profile, "a") as f:
            f.write("20100,100,lake,0\n")
        _, err, code = run([*given, "20", "-100", "600", "0", "0", "0"])
        self.assertEqual(code, 2)
        self.assertIn("zoned.csv:204: zone 'lake' is not one of", err)

    def test_bad_input(self):
        classes = os.path.join(self.dir, "classes.csv")
        with open(classes, "w") as f:
            f.write("code,height_m,category\n10,15,urban_trees_forest\n")
        unknown = os.path.join(self.dir, "unknown.tif")
        write_classes(unknown, 7)
        short = os.path.join(self.dir, "short.tif")
        write_classes(short, 4, west=0.1)
        given = os.path.join(self.dir, "given.csv")
        with open(given, "w") as f:
            f.write("distance_m,height_m\n0,100\n100,100\n200,100\n")
        f600 = ["20", "-100", "600", "0", "0", "0"]
        cases = [
            (["--model=lee"], "--model: 'lee' is not one of p1812, itm, "
             "itm-area, diffraction"),
            (["--time-percent=0"], "--time-percent: must be more than 0 and "
             "less than 100"),
            (["--location-percent=100"], "--location-percent: must be more "
             "than 0 and less than 100"),
            (["--time-percent=60"], "time percentage 60 % is outside 1..50"),
            (["--location-sigma=-1"], "--location-sigma: must be from 0 to "
             "1000 dB"),
            (["--delta-n=151"], "--delta-n: must be from 0 to 150"),
            (["--n0=100"], "--n0: must be from 200 to 500 N-units"),
            (["--coast-distance-tx=-1"], "--coast-distance-tx: must be from "
             "0"),
            (["--zone=lake"], "--zone: 'lake' is not one of"),
            (["--climate=polar"], "--climate: 'polar' is not one of"),
            (["--ground=mud"], "--ground: 'mud' is not one of"),
            (["--variability-mode=all"], "--variability-mode: 'all' is not"),
            (["--ground=poor", "--permittivity=4"], "give --ground, or "
             "--permittivity and --conductivity, not both"),
            (["--reliability=90", "--time-percent=50"], "give --reliability "
             "and --confidence, or the time, location and situation "
             "percentages, not both"),
            (["--clutter", unknown], "give --clutter and --clutter-classes "
             "together"),
            # An option the asked model would ignore.
            (["--model=p1812", "--climate=desert"], "--climate is the ITM's: "
             "not with --model p1812"),
            (["--model=itm", "--clutter", unknown], "--clutter is P.1812's: "
             "not with --model itm"),
            (["--model=diffraction", "--location-percent=90"],
             "--location-percent is P.1812's and the ITM's: not with --model "
             "diffraction"),
            # Nor the default's, which is the map's.
            (["--time-percent=10"],
             "--time-percent is P.1812's and the ITM's: not with --model "
             "diffraction (the default)"),
            (["--clutter", unknown, "--clutter-classes", classes],
             "class 7"),
            (["--zones", short], "cover"),
            (["--itu-maps", self.dir], "N50.TXT"),
            (["--model=p1812", "20", "-100", "10000", "0", "0", "0"],
             "frequency 10000 MHz is outside P.1812's 30..6000 MHz; model "
             "diffraction reaches 50000 MHz"),
            (["--model=itm", "20", "-100", "25000", "0", "0", "0"],
             "outside ITM's 20..20000 MHz"),
            # The area mode's own options; it reads no terrain.
            (["--model=itm", "--terrain-irregularity=90"],
             "--terrain-irregularity is the ITM area mode's: not with "
             "--model itm"),
            (["--model=itm-area"], "--dem: the ITM area mode takes no "
             "terrain profile"),
        ]
        for options, message in cases:
            with self.subTest(options):
                figures = [] if "0" in options[1:] else f600
                sent = (options if options == ["--time-percent=10"]
                        else asked(options))
                out, err, code = run([*self.args, *sent, *figures])
                self.assertEqual((out, code), ("", 2), err)
                self.assertTrue(err.startswith("linkbudget-cli: path: "), err)
                self.assertIn(message, err)
        out, err, code = run(["--profile-in", given, "--model=p1812", *f600])
        self.assertEqual((out, code), ("", 2))
        self.assertIn("P.1812 needs the path centre's latitude", err)

    def test_batch_error_record(self):
        links = (b"from_lat,from_lon,to_lat,to_lon,frequency\n"
                 b"0,0.01,0,0.19,600\n0,0.01,0,0.19,10000\n")
        batch = ["--batch", "--dem", self.plane, "--step=100",
                 "--format=csv", "--tx-power=20", "--rx-sensitivity=-100",
                 "--environment-loss=0", "--tx-gain=0", "--rx-gain=0"]
        out, err, code = run([*batch, "--model=p1812"], links)
        rows = list(csv.DictReader(io.StringIO(out)))
        self.assertEqual((err, code), ("", 1))
        self.assertEqual([(r["model"], r["status"]) for r in rows],
                         [("p1812", "ok"), ("", "error")])
        self.assertIn("outside P.1812's 30..6000 MHz", rows[1]["error"])
        # Without --model every link takes the map's model.
        out, _, code = run(batch, links)
        self.assertEqual(code, 0)
        self.assertEqual([r["model"] for r in
                          csv.DictReader(io.StringIO(out))],
                         ["diffraction", "diffraction"])


class PathAntennas(unittest.TestCase):
    NAMED = ["--model=diffraction", "-p", "20", "-s", "-100", "-f", "2400",
             "-e", "0"]

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="path_antennas_")
        cls.sector = os.path.join(cls.dir, "sector.msi")
        write_sector(cls.sector)
        cls.bad = os.path.join(cls.dir, "bad.msi")
        with open(cls.bad, "w") as f:
            f.write("NAME bad\nGAIN 3 dBi\nHORIZONTAL 360\n0 -1\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def link(self, tx_azimuth, rx_azimuth, form="json"):
        out, err, code = run([*EQUATOR, *self.NAMED, "--format=" + form,
                              "--tx-antenna", self.sector, "--tx-azimuth",
                              tx_azimuth, "--rx-antenna", self.sector,
                              "--rx-azimuth", rx_azimuth])
        self.assertEqual((err, code), ("", 0))
        return json.loads(out) if form == "json" else out

    def test_turned_away_the_loss_grows_by_both_backs(self):
        # Along the equator eastwards: TX looks east at RX, RX west at TX.
        facing, away = self.link("90", "270"), self.link("270", "90")
        for record, offs, patterns in [
                (facing, [0, 0], [0, 0]),
                (away, [180, 180], [25, 25])]:
            self.assertEqual([abs(record["tx_off_azimuth_deg"]),
                              abs(record["rx_off_azimuth_deg"])], offs)
            self.assertEqual([record["tx_pattern_db"],
                              record["rx_pattern_db"]], patterns)
        self.assertAlmostEqual(facing["received_dbm"] - away["received_dbm"],
                               50, delta=0.011)
        self.assertEqual(facing["path_loss_db"], away["path_loss_db"])
        # Facing, each end has the pattern's peak: the EIRP is the power
        # and 14 dBi, the level 28 dB above the loss with gains of 0.
        self.assertEqual(facing["eirp_dbm"], 34)
        self.assertAlmostEqual(facing["received_dbm"],
                               20 + 28 - facing["path_loss_db"], delta=0.011)
        self.assertEqual(away["eirp_dbm"], 9)
        text = self.link("270", "90", "text")
        self.assertIn("\nTX antenna        " + self.sector +
                      ", azimuth 270 deg, tilt 0 deg\n", text)
        self.assertIn("\nEIRP              9.00 dBm toward RX\n", text)

    def test_bad_input(self):
        sector = ["--tx-antenna", self.sector, "--rx-gain", "0"]
        gains = ["--tx-gain", "0", "--rx-gain", "0"]
        missing = os.path.join(self.dir, "missing.msi")
        cases = [
            ("unknown file", ["--tx-antenna", missing, "--tx-azimuth", "0",
                              "--rx-gain", "0"],
             "--tx-antenna: " + missing + ": No such file or directory"),
            ("malformed pattern", ["--rx-antenna", self.bad, "--rx-azimuth",
                                   "0", "--tx-gain", "0"],
             "--rx-antenna: " + self.bad + ":4: "),
            ("azimuth out of range", [*sector, "--tx-azimuth", "360.5"],
             "--tx-azimuth: must be from 0 to 360 degrees"),
            ("tilt out of range", [*sector, "--tx-azimuth", "0", "--tx-tilt",
                                   "-91"],
             "--tx-tilt: must be from -90 to 90 degrees"),
            ("antenna without azimuth", sector,
             "--tx-antenna needs --tx-azimuth"),
            ("azimuth without antenna", [*gains, "--rx-azimuth", "10"],
             "--rx-azimuth needs --rx-antenna"),
            ("tilt without antenna", [*gains, "--tx-tilt", "10"],
             "--tx-tilt needs --tx-antenna"),
            ("gain beside its pattern", [*sector, "--tx-azimuth", "0",
                                         "--tx-gain", "3"],
             "--tx-antenna gives the transmit antenna gain: leave out "
             "--tx-gain"),
        ]
        for why, args, message in cases:
            with self.subTest(why):
                out, err, code = run([*EQUATOR, *self.NAMED, *args])
                self.assertEqual((out, code), ("", 2))
                self.assertIn(message, err)
        # By position the six figures hold the gain the pattern gives.
        _, err, code = run([*EQUATOR, "--model=diffraction", "--tx-antenna",
                            self.sector, "--tx-azimuth", "0",
                            "20", "-100", "2400", "0", "0", "0"])
        self.assertEqual(code, 2)
        self.assertIn("not by position", err)
        # A batch's column of the gain the pattern gives.
        _, err, code = run(["--batch", *self.NAMED, *sector, "--tx-azimuth",
                            "0"],
                           b"from_lat,from_lon,to_lat,to_lon,tx_gain\n"
                           b"0,0.01,0,0.19,3\n")
        self.assertEqual(code, 2)
        self.assertIn("no column tx_gain", err)
        # The area mode has no ground heights to give a pattern's elevation.
        out, err, code = run([*EQUATOR, "--model=itm-area", *self.NAMED[1:],
                              *sector, "--tx-azimuth", "0"])
        self.assertEqual((out, code), ("", 2))
        self.assertIn("--tx-antenna: the ITM area mode has no terrain to give "
                      "the elevation a pattern is read at (give --tx-gain)",
                      err)


if __name__ == "__main__":
    unittest.main()
