#!/usr/bin/python3
"""The README's commands as a reader types them: every `build/linkbudget-cli`
command in its sh blocks runs, a transcript ("$ command" and what follows)
prints what the README shows ("..." ends a shortened one), and a picture a
command draws into docs/ is, pixel for pixel, the one committed there. A
coverage summary's time is left out of the comparison.

  usage: CLI=<linkbudget-cli> readme_test.py            check
         CLI=<linkbudget-cli> readme_test.py --redraw   redraw docs/*.png

The commands run in a temporary folder holding docs/, N46E007.hgt (made by
bench/make_tile.py) and fractal.tif (bench/fractal_dem.py, as the README
says), never through a shell."""

import difflib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

from osgeo import gdal

gdal.UseExceptions()
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLI = os.environ.get("CLI", os.path.join(ROOT, "build", "linkbudget-cli"))
PROGRAM = "build/linkbudget-cli"
# A run's time differs from run to run.
RUN_TIME = re.compile(r", in [0-9.]+ s$")


def commands(readme):
    """(arguments, expected lines or None) of each command, in order."""
    found = []
    block = None
    for line in readme.splitlines() + [""]:
        if block is None:
            if line.strip() == "```sh":
                block = []
            continue
        if line.strip() != "```":
            block.append(line)
            continue
        found += block_commands(block)
        block = None
    return [(shlex.split(text, comments=True), shown)
            for text, shown in found
            if text.split(maxsplit=1)[0] == PROGRAM]


def block_commands(lines):
    """A transcript's commands with their output, or a list of commands."""
    transcript = any(line.startswith("$ ") for line in lines)
    found = []
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if transcript and not line.startswith("$ "):
            continue
        text = line[2:] if transcript else line
        while text.endswith("\\") and i < len(lines):
            text = text[:-1] + " " + lines[i].strip()
            i += 1
        shown = None
        if transcript:
            shown = []
            while i < len(lines) and not lines[i].startswith("$ "):
                shown.append(lines[i])
                i += 1
        if text.strip():
            found.append((text, shown))
    return found


def pictures(args):
    """The docs/ files a command draws."""
    drawn = []
    for i, arg in enumerate(args):
        file = None
        for option in ("--plot", "--png"):
            if arg == option and i + 1 < len(args):
                file = args[i + 1]
            elif arg.startswith(option + "="):
                file = arg[len(option) + 1:]
        if file and file.startswith("docs/"):
            drawn.append(file)
    return drawn


def same_pixels(a, b):
    """Whether two images decode to the same pixels."""
    bands = []
    for file in (a, b):
        image = gdal.Open(file)
        bands.append([image.GetRasterBand(i + 1).ReadAsArray()
                      for i in range(image.RasterCount)])
    return len(bands[0]) == len(bands[1]) and all(
        x.shape == y.shape and (x == y).all()
        for x, y in zip(*bands))


def make_terrain(work):
    """The README's folder: docs/ with its sites file, the DEMs and the
    antenna pattern its commands read."""
    os.mkdir(os.path.join(work, "docs"))
    shutil.copy(os.path.join(ROOT, "docs", "sectors.csv"),
                os.path.join(work, "docs"))
    antennas = os.path.join("tests", "data", "antennas")
    os.makedirs(os.path.join(work, antennas))
    shutil.copy(os.path.join(ROOT, antennas, "simulated_05T.msi"),
                os.path.join(work, antennas))
    for script, args in (("make_tile.py", ["N46E007.hgt"]),
                         ("fractal_dem.py", ["fractal.tif", "7", "47",
                                             "3600"])):
        subprocess.run(["/usr/bin/python3",
                        os.path.join(ROOT, "bench", script), *args],
                       cwd=work, check=True)


class Readme(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="readme_")
        make_terrain(cls.dir)
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            cls.commands = commands(f.read())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def run_command(self, args):
        done = subprocess.run([CLI, *args[1:]], cwd=self.dir,
                              capture_output=True, timeout=300)
        return (done.stdout.decode() + done.stderr.decode(),
                done.returncode)

    def test_the_readme_has_its_examples(self):
        # The parser finds what a reader sees: the transcripts and the
        # commands under both pictures.
        self.assertGreaterEqual(sum(s is not None for _, s in self.commands),
                                4)
        self.assertEqual(sorted(p for a, _ in self.commands
                                for p in pictures(a)),
                         ["docs/antenna-pattern.png", "docs/coverage.png",
                          "docs/path-profile.png",
                          "docs/reach-vs-frequency.png",
                          "docs/sectors.png"])

    def test_commands_print_what_the_readme_shows(self):
        for args, shown in self.commands:
            with self.subTest(" ".join(args)):
                output, code = self.run_command(args)
                lines = [RUN_TIME.sub(", in ... s", line)
                         for line in output.splitlines()]
                if shown is None:
                    self.assertEqual(code, 0, output)
                else:
                    if "..." in shown:
                        shown = shown[:shown.index("...")]
                        lines = lines[:len(shown)]
                    shown = [RUN_TIME.sub(", in ... s", line)
                             for line in shown]
                    self.assertEqual(lines, shown, "\n" + "\n".join(
                        difflib.unified_diff(shown, lines, "README", "now",
                                             lineterm="")))
                for picture in pictures(args):
                    self.assertTrue(
                        same_pixels(os.path.join(self.dir, picture),
                                    os.path.join(ROOT, picture)),
                        picture + " is not what its command draws now: "
                        "redraw it with CLI=<linkbudget-cli> "
                        "tests/readme_test.py --redraw")

def redraw():
    with tempfile.TemporaryDirectory(prefix="readme_") as work:
        make_terrain(work)
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            found = commands(f.read())
        for args, _ in found:
            for picture in pictures(args):
                subprocess.run([CLI, *args[1:]], cwd=work, check=True,
                               stdout=subprocess.DEVNULL)
                shutil.copyfile(os.path.join(work, picture),
                                os.path.join(ROOT, picture))
                print("redrew", picture)


if __name__ == "__main__":
    if sys.argv[1:] == ["--redraw"]:
        redraw()
    else:
        unittest.main()
