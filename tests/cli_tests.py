#!/usr/bin/python3
"""linkbudget-cli from outside: exact output and exit codes, records read
back by real parsers, planning figures against hand-worked values, plots
opened by real readers.  usage: CLI=<linkbudget-cli> cli_tests.py"""

import csv
import io
import json
import math
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

import unwritable

CLI = os.environ["CLI"]
TRY = "Try 'linkbudget-cli --help' for more information.\n"
CAP_NOTE = ("linkbudget-cli: note: 100000 m is where the search stops; "
            "the distance may be larger\n")
EXAMPLE = ["20", "-100", "2400", "-20", "0", "0"]
FIGURES = ["tx-power", "rx-sensitivity", "frequency", "environment-loss",
           "tx-gain", "rx-gain"]
BELOW_0_MHZ = "frequency: must be above 0 MHz"


def without(swept, figures=EXAMPLE):
    """The positional figures that go with a sweep of these figures."""
    return [f for name, f in zip(FIGURES, figures) if name not in swept]


def run(args, stdin=b"", env=None, stdout=subprocess.PIPE):
    done = subprocess.run([CLI, *args], input=stdin, stdout=stdout,
                          stderr=subprocess.PIPE, env=env, timeout=60)
    out = done.stdout.decode("utf-8", "surrogateescape") if done.stdout else ""
    return out, done.stderr.decode("utf-8", "surrogateescape"), done.returncode


class Invocations(unittest.TestCase):
    # args, standard input, standard output, standard error, exit code
    CASES = [
        ("positional", EXAMPLE, "", "9949 995\n", "", 0),
        ("named, short and long", ["-p", "20", "-s", "-100", "-f", "2400",
                                   "-e", "-20", "--tx-gain", "0",
                                   "--rx-gain=0"], "", "9949 995\n", "", 0),
        ("named in any order", ["--rx-gain=3", "--tx-gain=3",
                                "--environment-loss=-20", "--frequency=2400",
                                "--rx-sensitivity=-100", "--tx-power=20"],
         "", "19851 1985\n", "", 0),
        ("options end at --", ["--", "20", "-100", "2400", "-20", "3", "3"],
         "", "19851 1985\n", "", 0),
        # "-.5" starts like a short option but is a figure.
        ("negative fraction", ["20", "-100", "2400", "-20", "-.5", ".5"],
         "", "9949 995\n", "", 0),
        ("explain", ["--explain", *EXAMPLE], "",
         "9949 995\nTxPower 20\nRxSensitivity -100\nFrequency 2400\n"
         "PowerMargin 120\nFreeSpaceLogDistance 3.99778867\n"
         "ActualLogDistance 2.99778867\nTxAntennaGain 0\nRxAntennaGain 0\n"
         "EnvironmentLoss -20\nFreeSpaceBudgetDistance 9949.21 m\n"
         "ActualBudgetDistance 994.92 m\n", "", 0),
        ("version", ["--version"], "", "linkbudget-cli 1.0.0\n", "", 0),
        ("misspelt option", ["--explian", *EXAMPLE], "", "",
         "linkbudget-cli: unknown option '--explian'\n" + TRY, 2),
        ("too few figures", ["20", "-100", "2400"], "", "",
         "linkbudget-cli: expected 6 figures (TX RX FREQ ENV GTX GRX), got 3\n"
         + TRY, 2),
        ("a named figure left out", ["-p", "20", "-s", "-100", "-e", "-20",
                                     "--tx-gain=0", "--rx-gain=0"], "", "",
         "linkbudget-cli: missing figure: --frequency\n" + TRY, 2),
        ("positional and named mixed", [*EXAMPLE, "--tx-gain=1"], "", "",
         "linkbudget-cli: give the figures by position or by name, not both\n"
         + TRY, 2),
        ("figures with --batch", ["--batch", "1"], "", "",
         "linkbudget-cli: --batch reads the figures from standard input: "
         "give no figures\n" + TRY, 2),
        ("a sweep with --batch", ["--batch", "--sweep", "tx-gain=0:1:1"], "",
         "", "linkbudget-cli: --batch excludes --sweep\n" + TRY, 2),
        ("unknown format", ["--format=xml", *EXAMPLE], "", "",
         "linkbudget-cli: --format: 'xml' is not one of text, csv, tsv, "
         "json\n" + TRY, 2),
        # A masked "-." argument reaches every option as given.
        ("format -.x", ["--format", "-.x", *EXAMPLE], "", "",
         "linkbudget-cli: --format: '-.x' is not one of text, csv, tsv, "
         "json\n" + TRY, 2),
        ("empty --format= takes no figure", ["--format=", *EXAMPLE], "", "",
         "linkbudget-cli: --format: empty value\n" + TRY, 2),
        ("empty --at= takes no figure", ["--at=", *EXAMPLE], "", "",
         "linkbudget-cli: --at: empty value\n" + TRY, 2),
        ("a flag takes no value", ["--explain=no", *EXAMPLE], "", "",
         "linkbudget-cli: --explain: takes no value\n" + TRY, 2),
        ("fade margin without --at", ["--fade-margin=3", *EXAMPLE], "", "",
         "linkbudget-cli: --fade-margin requires --at\n" + TRY, 2),
        # Huge values once printed stale buffer bytes.
        ("--at beyond its range", ["--at=1e100", *EXAMPLE], "", "",
         "linkbudget-cli: --at: must be from 0.01 to 1000000000 m\n" + TRY, 2),
        ("--fade-margin beyond its range",
         ["--at=5", "--fade-margin=2e61", *EXAMPLE], "", "",
         "linkbudget-cli: --fade-margin: must be from -1000 to 1000 dB\n"
         + TRY, 2),
        ("a swept figure given by name",
         ["--sweep", "frequency=1:2:1", "-f", "5", "-p", "20", "-s", "-100",
          "-e", "-20", "--tx-gain=0", "--rx-gain=0"], "", "",
         "linkbudget-cli: frequency is swept: give it no value of its own\n"
         + TRY, 2),
        ("a swept figure given by position",
         ["--sweep", "frequency=1:2:1", *EXAMPLE], "", "",
         "linkbudget-cli: expected 5 figures (TX RX ENV GTX GRX), got 6\n"
         + TRY, 2),
        ("empty figure is named", ["20", "-100", "", "-20", "0", "0"], "",
         "", "linkbudget-cli: frequency: empty\n", 1),
        ("bad text names its figure", ["20", "-100", "2400", "-20", "0", "-"],
         "", "", "linkbudget-cli: rx-gain: '-' is not a valid floating point "
         "value\n", 1),
        ("overflow names its figure", ["20", "-100", "1e39", "-20", "0", "0"],
         "", "", "linkbudget-cli: frequency: Floating point overflow\n", 1),
        ("the budget's own overflow",
         ["3e38", "-3e38", "2400", "-20", "0", "0"], "", "",
         "linkbudget-cli: link budget: Floating point overflow\n", 1),
        ("a control character stays on its line",
         ["20", "-100", "24\n00", "-20", "0", "0"], "", "",
         "linkbudget-cli: frequency: '24\\n00' is not a valid floating "
         "point value\n", 1),
        # Both once passed as results, with the logarithm's raw report.
        *[("frequency " + f, ["--", "20", "-100", f, "-20", "0", "0"], "", "",
           "linkbudget-cli: " + BELOW_0_MHZ + "\n", 1)
          for f in ["0", "-0", ".", "1e-300", "-1"]],
        ("a sweep through frequency 0",
         ["--sweep", "frequency=-1:1:1", *without(["frequency"])], "",
         "frequency=-1 error: %s\nfrequency=0 error: %s\nfrequency=1 "
         "100000 100000\n" % (BELOW_0_MHZ, BELOW_0_MHZ), CAP_NOTE, 1),
        # The verdict follows the margins as printed.
        ("verdict at a printed 0.00 dB", ["--at=995.2", *EXAMPLE], "",
         "9949 995\nAt 995.20 m\nPathLoss 100.00 dB\nFreeSpaceMargin 20.00 dB"
         "\nActualMargin 0.00 dB\nFadeMargin 10.00 dB\nVerdict marginal\n"
         "Fresnel 5.57 m\n", "", 0),
        ("verdict at a printed fade margin", ["--at=314.74", *EXAMPLE], "",
         "9949 995\nAt 314.74 m\nPathLoss 90.00 dB\nFreeSpaceMargin 30.00 dB"
         "\nActualMargin 10.00 dB\nFadeMargin 10.00 dB\nVerdict clear\n"
         "Fresnel 3.14 m\n", "", 0),
        ("at the cap: a note", ["20", "-137", "868", "0", "2", "2"], "",
         "100000 100000\n", CAP_NOTE, 0),
        # Tab-separated batch output is what it has always been; a failed
        # line now makes the exit code 1.
        ("batch", ["--batch"],
         "20\t-100\t2400\t-20\t0\t0\n1e500\t0\t1\t0\t0\t0\n20\t-100\n"
         "20\t-100\t-5\t-20\t0\t0\n\t1\t1\t1\t1\t1\n20\t-100\t0\t-20\t0\t0\n"
         "10\t-90\t915\t-15\t2\t2",
         "9949 995\nerror: tx-power: Floating point overflow\n"
         "error: expected 6 tab-separated figures, got 2\n"
         "error: %s\nerror: tx-power: empty\nerror: %s\n4136 736\n"
         % (BELOW_0_MHZ, BELOW_0_MHZ), "", 1),
        # A byte order mark, blank lines, a header in capitals.
        ("batch, forgiving", ["--batch"],
         "\ufeffTX_POWER,RX_SENSITIVITY,Frequency,environment_loss,tx-gain,"
         "RX-GAIN\n\n  \r\n20,-100,2400,-20,0,0\n\n", "9949 995\n", "", 0),
        ("a line without a separator", ["--batch"], "20 -100 2400\n", 
         "error: expected 6 figures separated by tabs or commas, got 1\n",
         "", 1),
        ("a quoted field holds a tab", ["--batch"],
         "\"2\t0\",-100,2400,-20,0,0\n",
         "error: tx-power: '2\\t0' is not a valid floating point value\n",
         "", 1),
        ("batch, commas, CRLF", ["--batch"],
         "20,-100,2400,-20,0,0\r\n\"20\", -100 ,2400,-20,3,3\r\n", "9949 995\n"
         "19851 1985\n", "", 0),
        ("batch header in any order", ["--batch"],
         "frequency,tx-power,rx_sensitivity,environment-loss,tx-gain,rx-gain,"
         "site\n2400,20,-100,-20,0,0,north\n2400,20\n",
         "9949 995\nerror: expected 7 comma-separated fields, got 2\n", "", 1),
        # A name cut at its NUL would pass on as "line", a result's name.
        ("a NUL in a header name", ["--batch", "--format=json"],
         "tx-power,rx-sensitivity,frequency,environment-loss,tx-gain,rx-gain,"
         "line\x00x\n20,-100,2400,-20,0,0,a\n", "",
         "linkbudget-cli: batch header: a column name holds a NUL byte\n" +
         TRY, 2),
        ("a NUL is escaped in text", ["--batch"], "24\x0000,1,1,1,1,1\n",
         "error: tx-power: '24\\x0000' is not a valid floating point "
         "value\n", "", 1),
    ]

    def test_invocations(self):
        for name, args, stdin, out, err, code in self.CASES:
            with self.subTest(name):
                got = run(args, stdin.encode())
                self.assertEqual(got, (out, err, code))

    def test_help_documents_every_option_with_examples(self):
        out, _, code = run(["--help"])
        self.assertEqual(code, 0)
        for option in ["--tx-power", "--rx-sensitivity", "--frequency",
                       "--environment-loss", "--tx-gain", "--rx-gain",
                       "--batch", "--sweep", "--format", "--explain", "--at",
                       "--fade-margin", "--plot", "--help", "--version",
                       "Text output:", "FreeSpaceBudgetDistance", "Fresnel",
                       "Exit status:", "Environment:", "Examples:"]:
            self.assertIn(option, out)
        self.assertEqual([line for line in out.splitlines() if len(line) > 80],
                         [])

    def test_numbers_ignore_a_comma_locale(self):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        made = subprocess.run(
            ["localedef", "-i", "de_DE", "-f", "UTF-8",
             os.path.join(root, "de_DE.UTF-8")], capture_output=True)
        env = dict(os.environ, LOCPATH=root, LC_ALL="de_DE.UTF-8")
        probe = subprocess.run(
            ["/usr/bin/python3", "-c", "import locale; locale.setlocale("
             "locale.LC_ALL, ''); print(locale.localeconv()['decimal_point'])"],
            env=env, capture_output=True, text=True)
        if made.returncode not in (0, 1) or probe.stdout != ",\n":
            self.skipTest("cannot make a de_DE locale here: " +
                          made.stderr.decode() + probe.stderr)
        fraction = ["20", "-100", "2400.5", "-20", "0", "0"]
        self.assertEqual(run(fraction, env=env), run(fraction))
        self.assertEqual(run(fraction, env=env)[2], 0)
        comma = ["20", "-100", "2400,5", "-20", "0", "0"]
        self.assertEqual(run(comma, env=env),
                         ("", "linkbudget-cli: frequency: '2400,5' is not a "
                          "valid floating point value\n", 1))

    def test_failed_output_and_input(self):
        with open("/dev/full", "wb") as full:
            _, err, code = run(EXAMPLE, stdout=full)
        self.assertEqual((err, code), ("linkbudget-cli: error writing "
                                       "standard output: No space left on "
                                       "device\n", 1))
        for informational in ["--help", "--version"]:
            with open("/dev/full", "wb") as full:
                _, err, code = run([informational], stdout=full)
            self.assertEqual((err, code), ("linkbudget-cli: error writing "
                                           "standard output: No space left "
                                           "on device\n", 1))
        directory = os.open("/", os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, directory)
        done = subprocess.run([CLI, "--batch"], stdin=directory,
                              capture_output=True)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"error reading standard input", done.stderr)
        done = subprocess.run([CLI, "--batch"], capture_output=True,
                              preexec_fn=lambda: os.close(0))
        self.assertEqual((done.stderr, done.returncode),
                         (b"linkbudget-cli: error reading standard input: "
                          b"Bad file descriptor\n", 1))

    def test_an_over_long_line_fails_alone(self):
        line = b"2" * (1 << 20) + b"0,-100,2400,-20,0,0\n"
        stdin = b"20,-100,2400,-20,0,0\n" + line + b"20,-100,2400,-20,0,0\n"
        self.assertEqual(run(["--batch"], stdin), (
            "9949 995\nerror: line longer than 1048576 bytes\n9949 995\n", "",
            1))
        out, _, _ = run(["--batch", "--format=csv"], stdin)
        self.assertEqual([(r["line"], r["error"]) for r in
                          csv.DictReader(io.StringIO(out))],
                         [("1", ""), ("2", "line longer than 1048576 bytes"),
                          ("3", "")])
        # A line of exactly the limit is read.
        exact = b" " * ((1 << 20) - 20) + b"20,-100,2400,-20,0,0"
        self.assertEqual(run(["--batch"], exact)[0], "9949 995\n")


class Sweeps(unittest.TestCase):
    def values(self, sweep_text):
        name = sweep_text.split("=")[0]
        out, err, code = run(["--format=csv", "--sweep", sweep_text,
                              *without([name])])
        self.assertEqual(code, 0, err)
        name = name.replace("-", "_")
        return [row[name] for row in csv.DictReader(io.StringIO(out))]

    def test_values_are_exact_decimals(self):
        self.assertEqual(self.values("tx-power=0:0.3:0.1"),
                         ["0", "0.1", "0.2", "0.3"])
        self.assertEqual(self.values("tx-gain=10:0:-2.5"),
                         ["10", "7.5", "5", "2.5", "0"])
        powers = self.values("tx-power=0:30:0.5")
        self.assertEqual((len(powers), powers[1], powers[-1]), (61, "0.5", "30"))
        # The stop is not on the grid of steps: the last value before it.
        freqs = self.values("frequency=433:2400:50")
        self.assertEqual((len(freqs), freqs[0], freqs[-1]), (40, "433", "2383"))
        self.assertEqual(self.values("rx-sensitivity=-100.25:-100:0.125"),
                         ["-100.25", "-100.125", "-100"])

    def test_sweep_results_are_the_single_calculation(self):
        out, _, _ = run(["--sweep", "tx-power=19:20:1",
                         *without(["tx-power"])])
        self.assertEqual(out, "tx-power=19 8867 887\ntx-power=20 9949 995\n")
        self.assertEqual(run(["19", "-100", "2400", "-20", "0", "0"])[0],
                         "8867 887\n")

    def test_the_second_sweep_varies_fastest(self):
        out, _, _ = run(["--format=csv", "--sweep", "tx-gain=0:1:1",
                         "--sweep", "rx-gain=0:2:2", "-p", "20", "-s", "-100",
                         "-f", "2400", "-e", "-20"])
        rows = [(r["tx_gain"], r["rx_gain"])
                for r in csv.DictReader(io.StringIO(out))]
        self.assertEqual(rows, [("0", "0"), ("0", "2"), ("1", "0"), ("1", "2")])

    def test_bad_sweeps_are_usage_errors(self):
        for sweep_text, message in [
                ("power=0:1:1", "unknown figure 'power'"),
                ("tx-power=0:1:0", "the step is 0"),
                ("tx-power=0:10:-1", "the step leads away from the stop value"),
                ("tx-power=0:1e1:1", "'1e1' is not a plain decimal number"),
                ("tx-power=0:1", "expected NAME=START:STOP:STEP"),
                # Both once overflowed 128 bits on the way.
                ("tx-power=10000000000:10000000000:0.0000000000000000000000"
                 "0000001", "a value needs more than 36 digits at the finest "
                 "scale of the three"),
                ("tx-power=99999999999999999999999999999:-9999999999999999999"
                 "9999999999:-0.000000001", "a value needs more than 36 "
                 "digits at the finest scale of the three"),
                ("tx-power=0:1:0.0000000000000000000000000000000000001",
                 "a value needs more than 36 digits at the finest scale of "
                 "the three")]:
            with self.subTest(sweep_text):
                self.assertEqual(run(["--sweep", sweep_text,
                                      *without(["tx-power"])]), (
                    "", "linkbudget-cli: --sweep %s: %s\n" % (sweep_text, message)
                    + TRY, 2))
        _, err, code = run(["--sweep", "tx-gain=0:1:1", "--sweep",
                            "tx-gain=0:1:1", *without(["tx-gain"])])
        self.assertEqual((code, "swept twice" in err), (2, True))


# A batch with each status: ok, at the cap, below the grid, failed (its
# message holds a comma and quotes, so CSV must quote it).
STATUS_BATCH = ("tx-power,rx-sensitivity,frequency,environment-loss,tx-gain,"
                "rx-gain\n20,-100,2400,-20,0,0\n14,-137,868,-10,2,2\n"
                "0,0,2400,0,0,0\n\"1,5\",-100,2400,-20,0,0\n")
STATUSES = [("ok", "ok"), ("at_cap", "at_cap"), ("below_grid", "below_grid"),
            ("error", "error")]


class Records(unittest.TestCase):
    def check(self, rows):
        self.assertEqual([(r["free_space_status"], r["actual_status"])
                          for r in rows], STATUSES)
        self.assertEqual([r["tx_power"] for r in rows], ["20", "14", "0", "1,5"])
        self.assertEqual(rows[3]["error"],
                         "tx-power: '1,5' is not a valid floating point value")

    def test_csv_and_tsv(self):
        for fmt, delimiter in [("csv", ","), ("tsv", "\t")]:
            with self.subTest(fmt):
                out, _, code = run(["--batch", "--format=" + fmt],
                                   STATUS_BATCH.encode())
                self.assertEqual(code, 1)
                rows = list(csv.DictReader(io.StringIO(out),
                                           delimiter=delimiter))
                self.check(rows)
                self.assertEqual((rows[0]["free_space_m"], rows[0]["actual_m"]),
                                 ("9949", "995"))
                self.assertEqual(rows[1]["free_space_m"], "100000")
                self.assertEqual(rows[2]["free_space_m"], "1")
                self.assertEqual(rows[3]["free_space_m"], "")

    def test_json_lines(self):
        out, _, code = run(["--batch", "--format=json", "--explain"],
                           STATUS_BATCH.encode())
        self.assertEqual(code, 1)
        rows = [json.loads(line) for line in out.splitlines()]
        self.check(rows)
        self.assertEqual((rows[0]["free_space_m"], rows[0]["actual_m"]),
                         (9949, 995))
        self.assertEqual(rows[0]["free_space_log10_m"], 3.99778867)
        self.assertEqual(rows[0]["power_margin_db"], 120)
        self.assertIsNone(rows[0]["error"])
        self.assertIsNone(rows[3]["free_space_m"])

    def test_broken_utf8_becomes_u_fffd_in_every_format(self):
        stdin = b"tx-power,rx-sensitivity,frequency,environment-loss,tx-gain," \
                b"rx-gain,\xe9\n\xff,1,1,1,1,1,\xc3\n"
        out, _, _ = run(["--batch", "--format=json"], stdin)
        record = json.loads(out)
        self.assertEqual((record["tx_power"], record["\ufffd"]),
                         ("\ufffd", "\ufffd"))
        for fmt, delimiter in [("csv", ","), ("tsv", "\t")]:
            done = subprocess.run([CLI, "--batch", "--format=" + fmt],
                                  input=stdin, capture_output=True)
            row = next(csv.DictReader(io.StringIO(done.stdout.decode()),
                                      delimiter=delimiter))
            self.assertEqual((row["tx_power"], row["\ufffd"]),
                             ("\ufffd", "\ufffd"))
        done = subprocess.run([CLI, "--batch"], input=stdin,
                              capture_output=True)
        self.assertEqual(done.stdout.decode(), "error: tx-power: '\ufffd' is "
                         "not a valid floating point value\n")

    def test_lines_and_passed_on_columns(self):
        # Other columns of the header come back beside the figures, so that
        # results join their inputs; a short line echoes what it has.
        stdin = ("id,tx-power,rx-sensitivity,frequency,environment-loss,"
                 "tx-gain,rx-gain,site\n\n7,20,-100,2400,-20,0,0,\"hill, "
                 "north\"\n8,20\n")
        out, _, code = run(["--batch", "--format=csv"], stdin.encode())
        rows = list(csv.DictReader(io.StringIO(out)))
        self.assertEqual(code, 1)
        self.assertEqual([(r["line"], r["id"], r["site"], r["tx_power"],
                           r["rx_sensitivity"], r["free_space_m"])
                          for r in rows],
                         [("3", "7", "hill, north", "20", "-100", "9949"),
                          ("4", "8", "", "20", "", "")])
        out, _, _ = run(["--batch", "--format=json"], stdin.encode())
        self.assertEqual([(r["line"], r["id"]) for r in
                          map(json.loads, out.splitlines())],
                         [(3, "7"), (4, "8")])
        self.assertEqual(run(["--batch"], b"tx-power,rx-sensitivity,frequency,"
                             b"environment-loss,tx-gain,rx-gain,error\n"),
                         ("", "linkbudget-cli: batch header: column error "
                          "would pass on under the name of a result\n" + TRY,
                          2))

    def test_a_zero_has_one_sign(self):
        args = ["--explain", "--at=100", "--", "-0", "-100", "2400", "-0",
                "-0", "-0"]
        table = next(csv.DictReader(io.StringIO(
            run(["--format=csv", *args])[0])))
        record = json.loads(run(["--format=json", *args])[0])
        for field in ["tx_power_dbm", "environment_loss_db",
                      "tx_antenna_gain_db"]:
            self.assertEqual((table[field], record[field]), ("0", 0))
            self.assertFalse(math.copysign(1, record[field]) < 0)

    def test_text_and_csv_give_the_same_distances(self):
        text, _, _ = run(["--batch"], STATUS_BATCH.encode())
        table, _, _ = run(["--batch", "--format=csv"], STATUS_BATCH.encode())
        rows = list(csv.DictReader(io.StringIO(table)))
        self.assertEqual(text.splitlines()[:3],
                         ["%s %s" % (r["free_space_m"], r["actual_m"])
                          for r in rows[:3]])


class Planning(unittest.TestCase):
    def record(self, *args):
        out, err, _ = run(["--format=json", *args])
        return json.loads(out)

    def test_wifi_link_at_5_km(self):
        # 20 dBm, -100 dBm, 2400 MHz, -20 dB, 0/0 dBi: a 120 dB budget.
        # Path loss 32.44 + 20 log 2400 + 20 log 5 = 32.44 + 67.604 + 13.979
        # = 114.024 dB; margins 120 - 114.024 = 5.976 and 5.976 - 20.
        # Fresnel: 8.657 sqrt(9.949 / 2.4) = 17.626; sqrt(0.995 / 2.4): 5.574.
        r = self.record("--at=5000", *EXAMPLE)
        self.assertEqual((r["path_loss_db"], r["free_space_margin_db"],
                          r["actual_margin_db"], r["fade_margin_db"],
                          r["verdict"]), (114.02, 5.98, -14.02, 10, "fails"))
        self.assertEqual((r["free_space_fresnel_m"], r["actual_fresnel_m"]),
                         (17.63, 5.57))
        # At the --at distance: 8.657 sqrt(5 / 2.4) = 12.495.
        self.assertEqual(r["at_fresnel_m"], 12.5)

    def test_lora_link_at_10_and_20_km(self):
        # 14 dBm, -137 dBm, 868 MHz, 2+2 dBi: 155 dB; with -10 dB, 145 dB.
        # At 10 km: 32.44 + 58.770 + 20 = 111.210 dB, margins 43.790 and
        # 33.790: clear of 10 dB. At 20 km: +6.021 dB, margin 27.769:
        # marginal against 30 dB. Both distances ran into the cap: the
        # Fresnel radius at 100 km is 8.657 sqrt(100 / 0.868) = 92.920 m.
        lora = ["14", "-137", "868", "-10", "2", "2"]
        r = self.record("--at=10000", *lora)
        self.assertEqual((r["path_loss_db"], r["free_space_margin_db"],
                          r["actual_margin_db"], r["verdict"]),
                         (111.21, 43.79, 33.79, "clear"))
        self.assertEqual(r["free_space_fresnel_m"], 92.92)
        # The budget itself reaches 10^((155 - 20 log 868 + 27.56) / 20) m
        # (27.56 = 60 - 32.44: metres, not km) and 10 dB less: 1547 km and
        # 489 km, far past the cap.
        for field, loss in [("free_space_budget_m", 0),
                            ("actual_budget_m", 10)]:
            expected = 10 ** ((155 - 20 * math.log10(868) + 27.56 - loss) / 20)
            self.assertAlmostEqual(r[field] / expected, 1, delta=1e-5)
        r = self.record("--at=20000", "--fade-margin=30", *lora)
        self.assertEqual((r["path_loss_db"], r["actual_margin_db"],
                          r["verdict"]), (117.23, 27.77, "marginal"))

    def test_text_planning_lines(self):
        out, _, _ = run(["--at=5000", *EXAMPLE])
        self.assertEqual(out, "9949 995\nAt 5000.00 m\nPathLoss 114.02 dB\n"
                         "FreeSpaceMargin 5.98 dB\nActualMargin -14.02 dB\n"
                         "FadeMargin 10.00 dB\nVerdict fails\n"
                         "Fresnel 12.50 m\n")

    def test_bad_planning_figures(self):
        self.assertEqual(run(["--at=0", *EXAMPLE])[2], 2)
        self.assertEqual(run(["--at=far", *EXAMPLE])[2], 2)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return struct.unpack(">II", head[16:24])


class Plots(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        # No display: the plot is drawn off screen.
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                 "QT_QPA_PLATFORM")}

    def test_svg_two_sweeps(self):
        path = os.path.join(self.dir, "reach.svg")
        _, err, code = run(["--sweep", "frequency=100:5000:49", "--sweep",
                            "tx-gain=0:6:3", "--plot", path,
                            *without(["frequency", "tx-gain"])], env=self.env)
        self.assertEqual(code, 0, err)
        root = ET.parse(path).getroot()
        # One pair of curves per tx-gain value, each in its own colour: free
        # space solid, estimated actual dashed, in the curves and the legend.
        styles = {(e.get("stroke"), e.get("stroke-dasharray") is not None)
                  for e in root.iter() if e.get("stroke") not in (None, "none")}
        for colour in ("#1f77b4", "#d62728", "#2ca02c"):
            self.assertIn((colour, False), styles)
            self.assertIn((colour, True), styles)
        self.assertNotIn("#9467bd", {colour for colour, _ in styles})
        texts = [t.strip() for t in root.itertext() if t.strip()]
        for text in ("frequency (MHz)", "distance (m, logarithmic)",
                     "100 km search limit", "at the 100 km limit"):
            self.assertIn(text, texts)
        # Round ticks: the frequency axis counts in thousands, the distance
        # axis in decades.
        self.assertEqual(texts[texts.index("distance (m, logarithmic)") + 1:
                               texts.index("free space (tx-gain = 0 dB)")],
                         ["0", "1000", "2000", "3000", "4000", "5000",
                          "100", "1000", "10000", "100000"])
        # The fixed figures in the subtitle, so that the plot says what it
        # shows.
        self.assertIn("tx-power = 20 dBm, rx-sensitivity = -100 dBm, "
                      "environment-loss = -20 dB, rx-gain = 0 dB", texts)
        # Legends name each curve's value with its unit.
        for gain in ["0", "3", "6"]:
            self.assertIn("free space (tx-gain = %s dB)" % gain, texts)
            self.assertIn("estimated actual (tx-gain = %s dB)" % gain, texts)
        rendered = os.path.join(self.dir, "reach.png")
        subprocess.run(["rsvg-convert", path, "-o", rendered], check=True)
        self.assertEqual(png_size(rendered), (960, 600))

    def test_png(self):
        path = os.path.join(self.dir, "reach.png")
        _, err, code = run(["--sweep", "tx-power=0:30:0.3", "--plot", path,
                            *without(["tx-power"])], env=self.env)
        self.assertEqual(code, 0, err)
        self.assertEqual(png_size(path), (960, 600))
        colours = subprocess.run(["convert", path, "-unique-colors", "txt:-"],
                                 capture_output=True, text=True,
                                 check=True).stdout.upper()
        for curve in ("#1F77B4", "#D62728"):  # free space, estimated actual
            self.assertIn(curve, colours)

    def test_refused_plots(self):
        power = ["--sweep", "tx-power=0:1:1"]
        rest = without(["tx-power"])
        missing = os.path.join(self.dir, "no", "x.svg")
        for name, args, err, code in [
                ("no sweep", ["--plot", "x.svg", *EXAMPLE],
                 "linkbudget-cli: --plot requires --sweep\n" + TRY, 2),
                ("unknown type", [*power, "--plot", "x.pdf", *rest],
                 "linkbudget-cli: --plot: the file name must end in .svg or "
                 ".png\n" + TRY, 2),
                # Both sweeps count: this one once ran out of memory.
                ("too many points",
                 ["--sweep", "frequency=1:2:1", "--sweep",
                  "tx-gain=0:1099511627775:1", "--plot", "x.svg",
                  *without(["frequency", "tx-gain"])],
                 "linkbudget-cli: --plot: the sweep has more than 100000 "
                 "points\n" + TRY, 2),
                ("a file that cannot be written", [*power, "--plot", missing,
                                                   *rest],
                 "linkbudget-cli: --plot: %s: No such file or directory\n"
                 % missing, 1)]:
            with self.subTest(name):
                self.assertEqual(run(args, env=self.env), ("", err, code))
        self.assertEqual(os.listdir(self.dir), [])

    def test_a_failed_write_leaves_nothing(self):
        # Checked before the sweep (a missing or read-only folder) or while
        # writing (a full disk): one prefixed line, exit 1, and the folder as
        # it was, with no temporary file left in it.
        for suffix in (".svg", ".png"):
            for column in unwritable.COLUMNS:
                with self.subTest(suffix + " in a " + column):
                    place, reason = unwritable.folder(self, column)
                    before = unwritable.listing(place)
                    path = os.path.join(place, "reach" + suffix)
                    self.assertEqual(
                        run(["--sweep", "tx-power=0:30:0.3", "--plot", path,
                             *without(["tx-power"])], env=self.env)[1:],
                        ("linkbudget-cli: --plot: %s: %s\n" % (path, reason),
                         1))
                    self.assertEqual(unwritable.listing(place), before)

    def test_a_plot_of_failed_points_is_not_written(self):
        path = os.path.join(self.dir, "x.svg")
        self.assertEqual(
            run(["--sweep", "frequency=-1:0:1", "--plot", path,
                 *without(["frequency"])], env=self.env),
            ("frequency=-1 error: %s\nfrequency=0 error: %s\n"
             % (BELOW_0_MHZ, BELOW_0_MHZ),
             "linkbudget-cli: --plot: every point failed; no plot written\n",
             1))
        self.assertFalse(os.path.exists(path))

    def test_a_plot_named_like_a_negative_number(self):
        done = subprocess.run([CLI, "--sweep", "tx-power=0:1:1", "--plot",
                               "-.svg", *without(["tx-power"])],
                              cwd=self.dir, env=self.env, capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        ET.parse(os.path.join(self.dir, "-.svg"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
