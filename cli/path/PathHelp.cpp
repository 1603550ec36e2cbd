/*
 * Keeps the path subcommand's whole help, from the usage lines through the option groups, output
 * formats, exit statuses and examples, as one raw string literal in an anonymous namespace.
 * Nothing outside this file can reach it except through PathHelpText. The raw literal lets the
 * examples' quotes, backslashes and apostrophes stand exactly as printed, with no escaping. The
 * text runs from the character after the opening parenthesis to the newline before the closing
 * one, so it ends with a line end. Nothing in it is assembled or formatted at run time.
 */
#include "PathHelp.h"

namespace cli {

namespace {

// Every line fits 80 columns, laid out as the main help is.
const char kHelp[] =
    R"(Usage: linkbudget-cli path --from=LAT,LON --to=LAT,LON [OPTION]...
         TX RX FREQ ENV GTX GRX
  or:  linkbudget-cli path --from=LAT,LON --to=LAT,LON [OPTION]...
         -p DBM -s DBM -f MHZ -e DB --tx-gain=DB --rx-gain=DB
  or:  linkbudget-cli path --batch [OPTION]... < FILE
  or:  linkbudget-cli path --profile-in=FILE [OPTION]... FIGURES
Tell whether a radio link between two sites works over the terrain: the
ground between them bent by the earth's curvature, the clearance of the
first Fresnel zone and the obstacles in it, the diffraction loss (ITU-R
P.452 delta-Bullington), the margin left, how much higher the masts must be,
and the elevation angle to aim each antenna at.

Sites and terrain:
      --from=LAT,LON          transmitter site, WGS84 decimal degrees
      --to=LAT,LON            receiver site; at most 1000 km from --from
      --tx-height=M           transmit antenna above the ground, 0 to 10000
                                (default 10)
      --rx-height=M           receive antenna above the ground, 0 to 10000
                                (default 10)
      --dem=FILE              elevation raster GDAL opens (GeoTIFF, SRTM
                                .hgt, a VRT mosaic; any CRS); give it again
                                for more rasters: the first with a value at
                                a point wins. Heights are bilinear between
                                the nearest pixels that have a value: a
                                point beside a void keeps its neighbours'
                                height, one inside a void has none (as in
                                'coverage'); an Int16 raster with no nodata
                                value has -32768 (SRTM's void) taken as no
                                height, and a note on standard error says
                                so. Without --dem the ground is a smooth
                                earth at 0 m
      --k-factor=K            effective earth radius factor, 0.1 to 100: a
                                decimal or a fraction (default 4/3)
      --clearance=FRACTION    part of the first Fresnel zone that must stay
                                clear, 0 to 1 (default 0.6)
      --step=METRES           between samples, at least 1, and small enough
                                to leave 10 samples along the path, ends
                                included (default: the shorter side of the
                                first DEM's pixel at the transmitter, as
                                'coverage' steps from a site over the DEM's
                                pixels, or half the path if that is
                                shorter; without a DEM, the shorter side
                                of a 3 arc-second cell, as the map's)
      --profile-in=FILE       take the ground from a CSV profile instead of
                                a DEM; see Profile in. --from and --to are
                                then optional: without them the azimuths
                                are empty and --kml is refused

Diffraction (ITU-R P.452-16 4.2, the loss exceeded half the time, a median):
      --diffraction=MODEL     delta-bullington (the default): Bullington's
                                knife edge over the terrain, plus what a
                                smooth spherical earth adds beyond it; or
                                bullington: the knife edge alone
      --sea-fraction=W        share of the path over sea, 0 to 1 (default
                                0); delta-bullington's smooth earth is land
                                (permittivity 22, 0.003 S/m) and sea (80,
                                5 S/m) in that blend
      --polarization=POL      vertical (the default) or horizontal, for
                                delta-bullington's smooth earth

Model (--model; a figure "at p %" is one not exceeded for more than p %):
      --model=MODEL           p1812: ITU-R P.1812-6, point to area, 30 to
                                6000 MHz, at time and location percentages
                                with clutter, troposcatter and ducting;
                                itm: the ITM (Longley-Rice) point to
                                point, 20 to 20000 MHz, with time,
                                location and situation variability;
                                itm-area: the ITM's area mode, no terrain
                                read: the sites' distance and
                                --terrain-irregularity;
                                diffraction: free space plus --diffraction,
                                a median, 100 to 50000 MHz (the default:
                                the model coverage maps compute, so a cell
                                checked here gives the map's figure; its
                                figures are those of earlier releases).
                                The chosen model's basic loss is
                                path_loss_db
      --time-percent=P        time percentage, P.1812 1 to 50, ITM above 0
                                and below 100 (default 50)
      --location-percent=PL   location percentage, P.1812 1 to 99, ITM
                                above 0 and below 100 (default 50)
      --location-sigma=DB     P.1812's location sigma, 0 or more (default:
                                the Recommendation's, by frequency)
      --delta-n=N             P.1812's refractivity lapse rate, 0 to 150
                                N-units/km (default 45, mid-latitude)
      --n0=N                  surface refractivity, 200 to 500 N-units
                                (default 325 for P.1812, 301 for the ITM,
                                which takes 250 to 400)
      --itu-maps=DIR          P.1812: Delta-N and N0 at the path centre
                                from the ITU's DN50.TXT and N050.TXT in DIR
                                (downloaded from the ITU; not shipped)
      --zone=ZONE             P.1812's radio-climatic zone of the whole
                                path: inland (4, the default), coastal (3)
                                or sea (1)
      --zones=FILE            a raster of zone codes 1, 3, 4 read along the
                                path; it must cover the whole path
      --coast-distance-tx=KM  P.1812's distances from each end to the
      --coast-distance-rx=KM    coast (default: from the zones)
      --clutter=FILE          a land-cover raster (any CRS) read along the
                                path for P.1812's representative clutter
                                heights; nodata is an error, not open land
      --clutter-classes=TABLE the raster's classes: worldcover (ESA
                                WorldCover), corine (CORINE Land Cover,
                                level-3 codes) or FILE.csv with a header
                                code,height_m,category (water_sea,
                                open_rural, suburban, urban_trees_forest,
                                dense_urban)
      --situation-percent=P   ITM situation percentage, above 0 and below
                                100 (default 50)
      --reliability=P         ITM reliability and confidence (time and
      --confidence=P            situation, location at 50 %), in place of
                                the percentages (default 50 each)
      --variability-mode=MODE ITM: single, accidental, mobile or broadcast
                                (the default)
      --no-location-variability, --no-situation-variability
                              ITM: leave that variability out
      --climate=CLIMATE       ITM radio climate: equatorial,
                                continental-subtropical,
                                maritime-subtropical, desert,
                                continental-temperate (the default),
                                maritime-temperate-land or
                                maritime-temperate-sea
      --ground=GROUND         ITM ground: average (the default; 15,
                                0.005 S/m), poor (4, 0.001), good (25,
                                0.02), fresh-water (81, 0.01) or sea-water
                                (81, 5)
      --permittivity=E        ITM ground's relative permittivity, 1 to 100
      --conductivity=S        ITM ground's conductivity, 0.00001 to 100 S/m
      --terrain-irregularity=M
                              itm-area: the terrain's delta h, 0 to 10000
                                m (default 90, the algorithm's average
                                terrain; 0 smooth, 500 mountains)
      --tx-siting=SITING      itm-area: how each site was chosen: random
      --rx-siting=SITING        (the default), careful or very-careful
                                (on a rise, for the view)
With --model given, an option of another model only is a usage error.
P.1812's wavelength is c / f with c = 299792458 m/s (the ITU's validation
figures use 2.998e8); the ITM's wave number is f / 47.7 MHz, as its
algorithm has it. Field strengths are for 1 kW ERP and, beside it, for the
link's own EIRP (TX power plus gain).

Antennas (a pattern's file in the MSI/Planet form or the 720-line text form,
as 'linkbudget-cli antenna' reads it):
      --tx-antenna=FILE       the transmitter's pattern: its peak gain (dBi,
                                measured from its cuts) less its attenuation
                                toward the receiver is the TX gain, so
                                --tx-gain is refused beside it (give the
                                figures by name)
      --tx-azimuth=DEG        where its boresight points, 0 to 360 degrees
                                clockwise from north; needed with a pattern
      --tx-tilt=DEG           its mechanical downtilt, -90 to 90 degrees,
                                positive down (default 0; an electrical
                                tilt is in the pattern)
      --rx-antenna=FILE, --rx-azimuth=DEG, --rx-tilt=DEG
                              the same at the receiver, in place of
                                --rx-gain
The direction toward the other end is the path's own: the azimuth at each
end and the elevation of the line of sight over the earth bent by k. The
two cuts are joined by horizontal projection interpolation. A pattern is a
usage error with --model itm-area, which has no ground heights to give the
elevation.

Figures, by position in this order or by name, as in the plain calculation:
  -p, --tx-power=DBM          transmit power, dBm
  -s, --rx-sensitivity=DBM    receive sensitivity, dBm
  -f, --frequency=MHZ         frequency, MHz, within the model's range
                                (diffraction: 100 to 50000, the range of
                                ITU-R P.452); the wavelength is c / f with
                                c = 299792458 m/s
  -e, --environment-loss=DB   environment loss, dB (added to the level)
      --tx-gain=DB            transmit antenna gain, dB (not with
                                --tx-antenna)
      --rx-gain=DB            receive antenna gain, dB (not with
                                --rx-antenna)
      --fade-margin=DB        the margin the verdict asks for, -1000 to
                                1000 dB (default 10)

Runs and output:
      --batch                 read links as CSV from standard input; see
                                Batch
      --format=FORMAT         text (the default), csv or json (JSON Lines:
                                one object a path)
      --profile               add the samples along the path to the
                                records
      --profile=FILE          write the samples to FILE instead, as CSV
                                (FILE.csv) or JSON Lines (FILE.jsonl or
                                FILE.json); the records keep their summary
      --plot=FILE             draw the profile into FILE.svg or FILE.png;
                                needs no display
      --kml=FILE              write FILE.kml or FILE.kmz (no other name):
                                both sites (antenna tops above the ground),
                                the path on the ground, the line of sight
                                between the antenna tops at its height, and
                                the results in the path's description
      --name=NAME             the link's name in the plot's title and the
                                KML's placemarks (default: the sites'
                                coordinates)
      --help                  display this help and exit

Text output:

One path first echoes what its figures depend on: 'frequency', 'antenna
heights', 'k-factor', 'clearance asked' (--clearance), 'samples' (how many,
both ends included, and the step between them), 'terrain' (the DEMs, the
--profile-in file or a smooth earth) and 'diffraction model'. Then
'distance', 'azimuth' (from the transmitter, and back), 'elevation' (the
line of sight above or, negative, below the horizontal at each antenna,
over the earth bent by k), 'ground' at both ends, with a pattern 'TX
antenna' and 'RX antenna' (the file, azimuth and tilt, then the direction
off the boresight and the pattern's attenuation there) and 'EIRP' toward
the receiver, 'Fresnel clearance'
(clear; marginal when the least ratio of clearance to the first Fresnel
radius is below --clearance; obstructed when the terrain cuts the line of
sight) with that least ratio, 'worst point' (where that ratio is, and its
clearance in metres), 'least clearance' (the least in metres, and where:
not always the worst point, since the Fresnel zone is widest mid-path),
'obstacles' (how many runs of samples are below --clearance, and the three
worst: where, the ground, the clearance), 'diffraction' (with its model),
'path loss' (free space plus diffraction, or the model's basic loss),
with P.1812 or the ITM 'model', 'mechanism' (the dominant one, or the
ITM's mode, and the percentages the figures hold at), 'basic loss', with
P.1812 its 'terms' and 'location term', 'field strength', with the ITM
'ITM warnings' in words, then 'received' with the margin over
the sensitivity, 'fade margin' (met when the margin keeps --fade-margin;
else not met, marginal while the margin is 0 dB or more, fails below), and
the least raise that gives the clearance: of both masts alike ('raise both
masts'), of the transmitter's alone ('raise TX alone'), of the receiver's
alone ('raise RX alone'). Each with its unit. --profile adds a table of the
samples (lat and lon to 5 decimals). A batch heads each path with 'line N',
the input line, and the columns it passes on as NAME=VALUE; a failed link
prints 'error: ' and its message.

Records:

CSV has one header row and a summary row a path, or with --profile one row
a sample; JSON has one object a path, with --profile a 'profile' array of
samples. Summary: distance_m, azimuth_deg, back_azimuth_deg, tx_ground_m,
rx_ground_m, worst_distance_m, worst_clearance_m, worst_clearance_ratio
(the worst point), clearance_verdict (clear, marginal, obstructed: the
Fresnel clearance), diffraction_db, free_space_loss_db, path_loss_db,
received_dbm, margin_db, verdict (clear, marginal, fails: the fade margin),
raise_both_m, diffraction_model ('delta-bullington' or 'bullington'),
diffraction_db's terms: bullington_db (over the terrain),
smooth_bullington_db and spherical_db (over the smooth earth; empty, null
in JSON, with bullington), raise_tx_m, raise_rx_m, least_clearance_m,
least_clearance_distance_m, tx_elevation_deg, rx_elevation_deg, samples,
step_m, obstacle_count, model (p1812, itm or diffraction), then empty
(null) with diffraction: time_percent, location_percent, basic_loss_db,
field_strength_dbuvm (1 kW ERP), field_strength_eirp_dbuvm, P.1812's
terms los_db, model_diffraction_db, troposcatter_db, ducting_db,
location_variability_db and dominant (the mechanism of least loss), the
ITM's propagation_mode, itm_warnings (the algorithm's bit code) and
warnings (in words; a result with warnings is ok), each end's pattern
toward the other (empty, null in JSON, without one): tx_off_azimuth_deg,
tx_off_elevation_deg (the direction off the tilted boresight),
tx_pattern_db (the attenuation below the peak), the same for rx_, and
eirp_dbm (the TX power and gain toward the receiver), then status ('ok' or
'error') and error (null in JSON when there is none). JSON adds
'obstacles', an array along the path of start_m, end_m (the run's first
and last sample), distance_m, lat, lon, ground_m, clearance_m and
clearance_ratio (its worst sample). Samples:
distance_m, lat, lon, ground_m, bulge_m, los_m, fresnel_m, clearance_m; in
a --profile=FILE of a batch each leads with line and the input's columns.
Figures are rounded to 0.01, the clearance ratio and the elevation angles
to 0.001, lat and lon to 0.0000001 degrees. Bytes that are not UTF-8 are
written as U+FFFD in every format.

Batch:

Lines are split as in the plain batch: at tabs, or at commas with RFC 4180
quotes. A header line names the columns, in any case, with '-' or '_':
from_lat, from_lon, to_lat and to_lon are required; tx_height, rx_height
and the six figures (tx_power, ...) are optional and take the place of the
options. Every named column is copied into the records with 'line', the
input line, so results join back; columns without a name are left out. A
byte order mark at the start is ignored and blank lines are skipped. The
DEMs are opened once; a failed link (a value out of its range, figures
whose sum overflows) is an error record and the run goes on. Numbers of
sites, heights and k, here and in the options, take one sign at most.

Profile in:

A CSV (or tab-separated) file with a header naming distance_m and height_m
(ground_m, as --profile writes it, will do), optionally lat and lon, in any
order; optionally zone (inland, coastal, sea or 4, 3, 1) and clutter_m
(P.1812's clutter height, m) for P.1812, which then needs --from and --to
for the path centre; other columns are ignored, so that --profile
--format=csv output reads back. At least 3 rows: distances in metres from
the transmitter, strictly increasing from 0, heights in metres above sea
level. The path runs along it: its last distance is the path's length. A
bad file is a usage error naming the file and the line.

Files:

The plot, the KML and --profile=FILE are written in full or not at all:
into a hidden folder beside each (.NAME.HOST.PID.XXXXXX), renamed into
place when whole. Before any work a run refuses a file it would write that
is also a file it reads (--dem, --profile-in) or another it writes, however
spelled (compared by device and inode, or by the resolved folder and
name), and one that is a device, a FIFO, a socket or a folder; a symbolic
link to a file is written through (the file replaced, the link kept). Each
is locked for the run (flock on a lock file .NAME.lock beside it, removed
at the end): a second run writing any of them at the same time is refused.
SIGINT, SIGTERM and SIGHUP end a run with 128 + the signal after removing
its temporaries; a later run removes those a killed run of this host left.

Exit status:
  0  every path worked out
  1  a path failed (a sample no DEM has a value for, figures whose sum
     overflows a double), or standard input, standard output, the plot, the
     KML or the profile file failed (a file that fails is not left behind,
     whole or in part), or another run is writing one of those files
  2  bad usage: an unknown option, a bad site, height, k-factor, clearance,
     step or frequency, a missing figure, a bad batch header, a DEM GDAL
     cannot open, a bad --profile-in file, a pattern that cannot be read,
     a file to write that is also read or written or is not a file (see
     Files)

Examples:
  linkbudget-cli path --from=46.5,7.9 --to=46.6,8.1 20 -100 2400 0 16 16
  linkbudget-cli path --from=46.5,7.9 --to=46.6,8.1 --tx-height=20 \
    --dem=srtm.vrt --plot=link.svg --kml=link.kml 20 -100 2400 0 16 16
  printf '%s\n' name,from_lat,from_lon,to_lat,to_lon hill,46.5,7.9,46.6,8.1 |
    linkbudget-cli path --batch --dem=srtm.vrt --format=csv \
    20 -100 2400 0 16 16
  linkbudget-cli path --profile-in=survey.csv --polarization=horizontal \
    --model=diffraction 20 -100 868 0 2 2
  linkbudget-cli path --from=46.5,7.9 --to=46.6,8.1 --dem=srtm.vrt \
    --tx-antenna=sector.msi --tx-azimuth=60 --tx-tilt=2 --model=diffraction \
    -p 20 -s -100 -f 2400 -e 0 --rx-gain=16
  linkbudget-cli path --from=46.5,7.9 --to=46.6,8.1 --dem=srtm.vrt \
    --location-percent=90 --clutter=worldcover.tif \
    --clutter-classes=worldcover 20 -100 600 0 10 0
)";

} // namespace

// Returns the array's address, which has static storage duration. The pointer therefore stays
// valid for the whole program and must not be freed. The text is NUL-terminated and already ends
// in a newline, so it can be printed as it is.
const char *PathHelpText() { return kHelp; }

} // namespace cli
