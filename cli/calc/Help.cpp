#include "Help.h"

namespace cli {

namespace {

// Every line fits 80 columns; help2man turns the headings that end in ':'
// into the man page's sections.
const char kHelp[] =
    R"(Usage: linkbudget-cli [OPTION]... TX RX FREQ ENV GTX GRX
  or:  linkbudget-cli -p DBM -s DBM -f MHZ -e DB --tx-gain=DB --rx-gain=DB
  or:  linkbudget-cli [OPTION]... --batch < FILE
  or:  linkbudget-cli path --from=LAT,LON --to=LAT,LON [OPTION]... FIGURES
  or:  linkbudget-cli coverage --site=LAT,LON --radius=KM --output=FILE.tif
         [OPTION]... FIGURES
  or:  linkbudget-cli antenna FILE [--plot=FILE.png] [--format=json]
  or:  linkbudget-cli view MAP.tif [--dem=FILE]... [--listen=ADDR:PORT]
Print how far a radio link reaches: the free-space distance and the
estimated actual distance in the real environment, in whole metres, as the
RF Link Budget Calculator finds them on its grid of distances from 1 m to
100000 m.

Figures, by position in this order or by name:
  -p, --tx-power=DBM          transmit power, dBm
  -s, --rx-sensitivity=DBM    receive sensitivity, dBm
  -f, --frequency=MHZ         frequency, MHz (above 0)
  -e, --environment-loss=DB   environment loss, dB (a negative loss
                                shortens the estimated actual distance)
      --tx-gain=DB            transmit antenna gain, dB
      --rx-gain=DB            receive antenna gain, dB
Numbers take '.' as the decimal separator, whatever the locale, and are
read as the calculator's window reads them ('5.', '.5' and '1e' are
numbers). An argument that starts with '-' and a digit or '.' is a figure;
'--' ends the options.

Runs:
      --batch                 read one calculation a line from standard
                                input: the six figures separated by tabs
                                (a line with a tab outside quotes) or by
                                commas (with RFC 4180 quotes); see Batch
      --sweep=NAME=START:STOP:STEP
                              step one figure from START to STOP (both
                                included when the step lands on them);
                                NAME is the figure's long option without
                                dashes; values are plain decimals of at
                                most 36 digits at their common scale; give
                                --sweep twice for two figures (the second
                                varies fastest); the other figures follow
                                by position in their order, or by name

Output:
      --format=FORMAT         text (the default), csv, tsv or json (JSON
                                Lines: one object a line)
      --explain               add the nine working values and the
                                distances the budget implies
      --at=METRES             planning aid for a path of this length
                                (0.01 to 1e9 m): path loss, margins, a
                                verdict and the Fresnel radius
      --fade-margin=DB        with --at: the margin the verdict asks for
                                (-1000 to 1000 dB, default 10): 'clear'
                                when the margin with the environment loss
                                keeps it, 'marginal' when that margin is
                                0 dB or more, else 'fails'
      --plot=FILE             with --sweep: draw both distances against the
                                (first) swept figure into FILE.svg or
                                FILE.png; needs no display; at most 100000
                                points over both sweeps
      --help                  display this help and exit
      --version               output version information and exit

Text output:

A calculation prints 'FREE ACTUAL', e.g. '9949 995'; with --sweep the
swept values come first ('frequency=433 ...'). --explain adds one line a
working value, 'NAME VALUE' (TxPower, RxSensitivity, Frequency,
PowerMargin, FreeSpaceLogDistance, ActualLogDistance, TxAntennaGain,
RxAntennaGain, EnvironmentLoss), then FreeSpaceBudgetDistance and
ActualBudgetDistance in metres: 10 to the log distance, not capped. --at
adds 'At', 'PathLoss', 'FreeSpaceMargin', 'ActualMargin', 'FadeMargin',
'Verdict' and 'Fresnel' (the radius at the --at distance), each with its
unit; '-' stands for a figure that cannot be worked out. A distance of
100000 m means the search ran to its end; a note on standard error says
so. In --batch and sweeps a failed calculation prints 'error: ' and its
message; a single calculation prints the message on standard error.
Control characters in echoed text are written as \t, \n, \r, \\ or \xHH.

Records:

CSV, TSV and JSON records echo the six figures as given and carry
free_space_m and actual_m, each with a status (free_space_status,
actual_status): 'ok'; 'at_cap' when the search ran to 100000 m, so the
distance may be larger; 'below_grid' when it stopped at 1 m, so it may be
smaller; 'error' when the calculation failed, with the message in 'error'.
free_space_budget_m and actual_budget_m give the distances the budget
implies, not capped. Every record gives the radius of the first Fresnel
zone at the midpoint of each distance (free_space_fresnel_m,
actual_fresnel_m: 8.657 sqrt(d km / f GHz)); --at adds at_m, path_loss_db
(32.44 + 20 log f MHz + 20 log d km), free_space_margin_db,
actual_margin_db, fade_margin_db, verdict and at_fresnel_m; --explain adds
the working values with their units. The planning figures are worked in
double precision and rounded to 0.01, and the verdict is decided on the
rounded margins; the distances are the calculator's exact grid results.
CSV and TSV start with a header row; TSV writes a tab, newline, carriage
return or backslash inside a field as \t, \n, \r or \\. Bytes that are not
UTF-8 are written as U+FFFD in every format.

Batch:

A first line that names the figures (tx-power or tx_power, in any case)
in any order sets the columns; its other named columns (a site, an id) are
copied into CSV, TSV and JSON records after the figures. Records carry
'line', the input line number. A byte order mark at the start is ignored,
blank lines are skipped, and a line longer than 1048576 bytes is a failed
calculation; the next line is read as usual.

Path:

'linkbudget-cli path' tells whether a link between two sites works over the
terrain: it samples the ground along the geodesic between them from
elevation rasters (--dem), adds the earth's bulge, and reports the
clearance of the first Fresnel zone, the diffraction loss, the margin and
how much higher both masts must be, as text, CSV or JSON, with a plot of
the profile if asked. FIGURES are the six figures, by position or by name
as above. 'linkbudget-cli path --help' lists its options.

Coverage:

'linkbudget-cli coverage' maps where a site reaches: the level received at
every cell of a grid around it, over the terrain as 'path' works out each
path, written as a GeoTIFF, with a picture, a KMZ and contours if asked.
With a sites file it maps a network (the best server of every cell), in
shards that 'linkbudget-cli coverage merge' combines.
'linkbudget-cli coverage --help' lists its options.

Antenna:

'linkbudget-cli antenna FILE' reads an antenna pattern (MSI/Planet .msi or
.pln, or the 720-line text pattern) and prints its header with the peak
gain, the half-power beam widths, the front-to-back ratio and the beam's
tilt measured from its two cuts; --plot draws the cuts as polar diagrams.
'linkbudget-cli antenna --help' lists its options.

View:

'linkbudget-cli view' shows a coverage map in a web browser with no
network: it serves a page, the map and the terrain's relief on the loopback
address and prints the page's address; a click reads a cell's values.
'linkbudget-cli view --help' lists its options.

Exit status:
  0  every calculation succeeded
  1  a calculation failed, a sweep drew no point, or standard input,
     standard output or the plot's file failed
  2  bad usage: an unknown option, a missing, extra or swept figure given,
     a bad sweep, a plot of too many points

Environment:
The locale does not change how numbers are read or written. Plots are
drawn off screen: DISPLAY is not used.

Examples:
  linkbudget-cli 20 -100 2400 -20 0 0
  linkbudget-cli -p 14 -s -137 -f 868 -e -10 --tx-gain=2 --rx-gain=2
  linkbudget-cli --format=csv --sweep frequency=433:2400:50 20 -100 -20 0 0
  linkbudget-cli --sweep tx-power=0:30:0.5 --sweep tx-gain=0:6:3 \
    --plot=reach.svg -100 2400 -20 0
  linkbudget-cli --at=5000 --fade-margin=10 20 -100 2400 -20 0 0
  printf '%s\n' frequency,tx-power,rx-sensitivity,environment-loss,tx-gain,\
rx-gain,site 868,14,-137,-10,2,2,hill | linkbudget-cli --batch --format=json
)";

} // namespace

const char *HelpText() { return kHelp; }

} // namespace cli
