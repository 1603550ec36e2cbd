#!/usr/bin/python3
"""linkbudget-cli antenna from outside: the published sample's figures in
text and JSON, malformed files and bad usage with their messages and exit
codes, the polar plot opened by real readers.
usage: CLI=<linkbudget-cli> antenna_cli_tests.py"""

import json
import math
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

CLI = os.environ["CLI"]
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data",
                      "antennas", "simulated_05T.msi")
TRY = "Try 'linkbudget-cli antenna --help' for more information.\n"


def run(args):
    done = subprocess.run([CLI, "antenna", *args], capture_output=True,
                          timeout=120)
    return (done.stdout.decode("utf-8", "surrogateescape"),
            done.stderr.decode("utf-8", "surrogateescape"), done.returncode)


def sample_text():
    with open(SAMPLE, encoding="utf-8") as f:
        return f.read()


class AntennaCommand(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="antenna_cli_")
        self.addCleanup(shutil.rmtree, self.dir)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        return path

    def test_sample_as_text_and_json(self):
        out, err, code = run([SAMPLE])
        self.assertEqual((err, code), ("", 0))
        lines = out.splitlines()
        for line in ["name            Pattern simulation with beam width "
                     "59/7",
                     "frequency       1845 MHz",
                     "gain            19.09 dBi",
                     "electrical tilt 5 deg",
                     "measured from the cuts:",
                     "peak gain       19.09 dBi",
                     "beam tilt       5 deg below the horizon"]:
            self.assertIn(line, lines)
        out, err, code = run(["--format=json", SAMPLE])
        self.assertEqual((err, code), ("", 0))
        record = json.loads(out)
        self.assertEqual(record["gain_dbi"], 19.09)
        self.assertIsNone(record["h_width_deg"])
        measured = record["measured"]
        self.assertEqual(measured["peak_gain_dbi"], 19.09)
        self.assertAlmostEqual(measured["h_beamwidth_deg"], 59, delta=1)
        self.assertAlmostEqual(measured["v_beamwidth_deg"], 7, delta=1)
        self.assertEqual(measured["beam_tilt_deg"], 5)
        self.assertIn("h beam width    %g deg" % measured["h_beamwidth_deg"],
                      run([SAMPLE])[0].splitlines())

    def test_text_pattern_and_dbd(self):
        # 720 values: a 3 dB step at +-10 degrees horizontally, 0 dB down
        # the whole vertical cut: an omni vertically.
        values = ["0"] * 10 + ["6"] * 341 + ["0"] * 9 + ["0.5"] * 360
        out, err, code = run([self.write("p.txt", "\r\n".join(values))])
        self.assertEqual((err, code), ("", 0))
        self.assertIn("gain            not given: 0 dBi taken",
                      out.splitlines())
        self.assertIn("peak gain       0 dBi", out.splitlines())
        self.assertIn("v beam width    none (omni)", out.splitlines())
        # 3 dB above 0 halfway from 9 to 10: 9.5 each side.
        self.assertIn("h beam width    19 deg", out.splitlines())
        msi = sample_text().replace("19.09 dBi", "10\tdBd")
        record = json.loads(run(["--format", "json",
                                 self.write("d.pln", msi)])[0])
        self.assertEqual(record["gain_dbi"], 12.15)

    def test_failures(self):
        sample = sample_text().splitlines()
        short = self.write("short.msi", "\n".join(sample[:-1]) + "\n")
        negative = self.write("neg.msi", "\n".join(
            sample[:10] + ["4 -1.0"] + sample[11:]))
        cases = [
            ([short], 1, "linkbudget-cli: antenna: %s:726: the VERTICAL "
             "block ends after 359 of its 360 lines\n" % short),
            ([negative], 1, "linkbudget-cli: antenna: %s:11: negative "
             "attenuation -1.0: the values are dB below the peak\n"
             % negative),
            ([self.dir + "/none.msi"], 1, "linkbudget-cli: antenna: %s/"
             "none.msi: No such file or directory\n" % self.dir),
            ([], 2, "linkbudget-cli: antenna: give the pattern FILE\n" + TRY),
            ([SAMPLE, "--plot", "p.gif"], 2, "linkbudget-cli: antenna: "
             "--plot: the file name must end in .svg or .png\n" + TRY),
            ([SAMPLE, "--format", "csv"], 2, "linkbudget-cli: antenna: "
             "--format: 'csv' is not one of text, json\n" + TRY),
            ([SAMPLE, "--plot", self.dir + "/no/p.png"], 1,
             "linkbudget-cli: antenna: --plot: %s/no/p.png: No such file "
             "or directory\n" % self.dir),
        ]
        for args, want_code, want_err in cases:
            out, err, code = run(args)
            self.assertEqual((err, code), (want_err, want_code), args)
            self.assertEqual(out, "", args)

    def test_help(self):
        out, err, code = run(["--help"])
        self.assertEqual((err, code), ("", 0))
        self.assertTrue(out.startswith("Usage: linkbudget-cli antenna FILE"))
        self.assertTrue(all(len(line) <= 80 for line in out.splitlines()))

    def test_loads_neither_gdal_nor_qt_without_a_plot(self):
        def loaded(args):
            env = dict(os.environ, LD_DEBUG="files")
            done = subprocess.run([CLI, *args], capture_output=True, env=env,
                                  timeout=120)
            text = done.stderr.decode("utf-8", "replace")
            self.assertIn("libc.so", text)  # the trace works
            return text
        antenna = loaded(["antenna", SAMPLE])
        self.assertIn("linkbudget-antenna.so", antenna)
        for library in ("libgdal", "libQt6", "linkbudget-path",
                        "linkbudget-coverage", "linkbudget-plot"):
            self.assertNotIn(library, antenna)
        self.assertNotIn("linkbudget-antenna",
                         loaded(["20", "-100", "2400", "-20", "0", "0"]))
        plotted = loaded(["antenna", SAMPLE, "--plot",
                          os.path.join(self.dir, "p.svg")])
        self.assertIn("libQt6", plotted)

    def test_plot_opens_in_real_readers(self):
        png = os.path.join(self.dir, "pattern.png")
        svg = os.path.join(self.dir, "pattern.svg")
        for plot in (png, svg):
            _, err, code = run([SAMPLE, "--plot", plot])
            self.assertEqual((err, code), ("", 0))
        with open(png, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]), (960, 600))
        texts = [t.strip() for t in ET.parse(svg).getroot().itertext()
                 if t.strip()]
        self.assertIn("Pattern simulation with beam width 59/7", texts)

    def test_plot_rings_labels_and_lines_agree(self):
        # In each diagram of the SVG: the peak touches the outer ring, the
        # half-power circle lies between it and the next ring in, and each
        # ring's label is centred on its ring up the 0 degree spoke (a
        # label hung below its ring named the half-power circle "0 dB").
        svg = os.path.join(self.dir, "pattern.svg")
        self.assertEqual(run([SAMPLE, "--plot", svg])[1:], ("", 0))
        rings, labels, lines = [], {}, {"#1f77b4": [], "#d62728": []}
        for group in ET.parse(svg).getroot().iter(
                "{http://www.w3.org/2000/svg}g"):
            dx, dy = map(float, re.fullmatch(
                r"matrix\(1,0,0,1,([-\d.e]+),([-\d.e]+)\)",
                group.get("transform", "matrix(1,0,0,1,0,0)")).groups())
            for item in group:
                tag = item.tag.split("}")[1]
                if tag == "circle":
                    rings.append((float(item.get("cx")) + dx,
                                  float(item.get("cy")) + dy,
                                  float(item.get("r"))))
                elif tag == "text" and item.text.strip().endswith(" dB"):
                    size = float(item.get("font-size"))
                    labels.setdefault(item.text.strip(), []).append(
                        (float(item.get("x")) + dx,
                         float(item.get("y")) + dy - 0.35 * size))
                elif tag == "path" and group.get("stroke") in lines:
                    lines[group.get("stroke")] += [
                        (float(x) + dx, float(y) + dy) for x, y in
                        re.findall(r"([-\d.e]+),([-\d.e]+)", item.get("d"))]
        centres = sorted({(round(x), round(y)) for x, y, _ in rings})
        self.assertEqual(len(centres), 2)
        for cx, cy in centres:
            radii = sorted({round(r, 1) for x, y, r in rings
                            if (round(x), round(y)) == (cx, cy) and r > 0})
            self.assertEqual(len(radii), 5)  # -40 to 0 dB over -50 dB
            outer, next_in = radii[-1], radii[-2]

            def distances(colour):
                return [math.hypot(x - cx, y - cy) for x, y in lines[colour]
                        if abs(x - cx) < outer + 5 and abs(y - cy) < outer + 5]
            self.assertAlmostEqual(max(distances("#1f77b4")), outer, delta=1)
            half = distances("#d62728")
            self.assertTrue(next_in < min(half) <= max(half) < outer,
                            (next_in, min(half), max(half), outer))
            for level, radius in zip(range(-50, 1, 10), [0] + radii):
                near = [(x, y) for x, y in labels[f"{level} dB"]
                        if 0 < x - cx < 20 and abs(y - (cy - radius)) < 3]
                self.assertEqual(len(near), 1, (level, labels[f"{level} dB"]))


if __name__ == "__main__":
    unittest.main()
