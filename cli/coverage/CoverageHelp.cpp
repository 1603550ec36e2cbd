/*
 * Holds the help texts of the coverage command and of its merge subcommand as raw string literals
 * with internal linkage, and hands them out through two accessors that return pointers to them.
 * Raw literals keep the quotes, backslashes and percent signs of the examples as the user sees
 * them, so nothing in the text is escaped and an edit can be made directly. The main text starts
 * with the usage forms and the options grouped by topic. It goes on to the GeoTIFF's bands and
 * metadata, the sites file, merging, messages, file handling, exit statuses and examples. Both
 * texts end in a newline.
 */
#include "CoverageHelp.h"

namespace cli {

namespace {

// Every line fits 80 columns, laid out as the main help is.
const char kHelp[] =
    R"(Usage: linkbudget-cli coverage --site=LAT,LON --radius=KM --output=FILE.tif
         [OPTION]... TX RX FREQ ENV GTX GRX
  or:  linkbudget-cli coverage --sites=FILE.csv --radius=KM --output=FILE.tif
         [OPTION]... [FIGURES]
  or:  linkbudget-cli coverage merge PART.tif... --output=FILE.tif [OPTION]...
Map where a site reaches: for every cell of a grid around it, the level
received at the cell's centre over the terrain between them (by the model
--model names, as 'linkbudget-cli path' works out a path) and the least
clearance of the first Fresnel zone, written as a GeoTIFF; with several
sites, the best server of every cell. Optionally a picture, a KMZ for
Google Earth and GeoJSON contours.

Sites and terrain:
      --site=LAT,LON          the transmitter, WGS84 decimal degrees
      --sites=FILE            several transmitters, CSV; see Sites file.
                                Each cell gets the best level over them
      --tx-height=M           transmit antenna above the ground, 0 to 10000 m
                                (default 10; a tx_height column takes its
                                place)
      --radius=KM             how far from each site to map, above 0 and at
                                most 300 km
      --rx-height=M           receive antenna above the ground at every cell,
                                0 to 10000 m (default 2: a handheld or a car)
      --dem=FILE              elevation raster GDAL opens (GeoTIFF, SRTM
                                .hgt, a VRT mosaic; any CRS); give it again
                                for more rasters: the first with a value at
                                a point wins. The first one's CRS and pixel
                                grid are the map's. An Int16 raster with no
                                nodata value has -32768 (SRTM's void) taken
                                as no height. Without --dem the ground is a
                                smooth earth at 0 m on a grid of latitude
                                and longitude
      --resolution=R          the map's cell, 0.01 to 3600: arc-seconds on a
                                geographic grid, metres on a projected one
                                (default: the first DEM's pixel; 3 arc-
                                seconds without a DEM)
      --k-factor=K            effective earth radius factor, 0.1 to 100: a
                                decimal or a fraction (default 4/3)
      --diffraction=MODEL     delta-bullington (the default: ITU-R P.452)
                                or bullington
      --sea-fraction=W        share of each path over sea, 0 to 1, for the
                                spherical-earth term (default 0)
      --polarization=P        horizontal or vertical (the default)

Antenna (the receiver stays omnidirectional):
      --tx-antenna=FILE       the transmitter's pattern, in the MSI/Planet
                                form or the 720-line text form; its peak
                                gain (dBi, measured from its cuts) less its
                                attenuation toward each cell is the TX gain
                                there, so --tx-gain is refused beside it.
                                With --sites, the default of the antenna
                                column
      --tx-azimuth=DEG        where its boresight points, 0 to 360 degrees
                                clockwise from north; needed with a pattern
      --tx-tilt=DEG           its mechanical downtilt, -90 to 90 degrees,
                                positive down (default 0)

Model: --model and every option of its own, as 'linkbudget-cli path --help'
tells them (--time-percent, --location-percent, --location-sigma,
--delta-n, --n0, --itu-maps, --zone, --zones, --coast-distance-tx,
--coast-distance-rx, --clutter, --clutter-classes; the ITM's); an option of
another model than the one used is a usage error:
      --model=MODEL           diffraction (the default: free space plus
                                --diffraction), p1812 (ITU-R P.1812-6 at
                                the time and location percentages, 30 to
                                6000 MHz) or itm (the ITM, 20 to 20000 MHz)
The fast way follows radials for the diffraction, and for p1812 with one
--zone, a given Delta-N and N0 and no --clutter; with --zones, --clutter or
--itu-maps, and for itm, it works out every cell as --exact does (slow).
P.1812 has no figure within 0.25 km of a site: those cells have no value.

Figures, by position in this order or by name, as in the plain calculation;
with --sites, columns of the file may give them instead:
  -p, --tx-power=DBM          transmit power, dBm
  -s, --rx-sensitivity=DBM    receive sensitivity, dBm: the edge of the map
  -f, --frequency=MHZ         frequency, MHz (100 to 50000)
  -e, --environment-loss=DB   environment loss, dB (added to the level)
      --tx-gain=DB            transmit antenna gain, dB (a pattern gives
                                its own)
      --rx-gain=DB            receive antenna gain, dB
      --fade-margin=DB        the margin the picture and the contours mark
                                above the sensitivity, -1000 to 1000 dB
                                (default 10)

Output:
      --output=FILE           the map as a Cloud Optimized GeoTIFF (always
                                written); see Map
      --png=FILE              a picture of the received level in 10 dB
                                colour steps from the sensitivity up, at
                                least 1200 pixels on the map's longer side,
                                each cell in its ground's shape (the world
                                file's pixel sizes then differ in x and y),
                                cells below the sensitivity light grey,
                                cells without a value hatched, the fade
                                margin's level a thin black line, the sites
                                marked; the title, the legend and a scale
                                bar in a margin around the map; with a world
                                file (FILE's name with .pgw) and the CRS in
                                FILE.aux.xml
      --hillshade             with --png and --dem: the terrain's shading
                                beneath the colours and in place of the
                                grey below the sensitivity
      --png-band=BAND         what the picture and the KMZ draw: received
                                (the default) or locations (p1812 only:
                                locations_covered_percent in 10 % steps
                                from --location-percent up; at or above it
                                the level at that percentage reaches the
                                sensitivity)
      --kmz=FILE.kmz          the coloured map, its legend and the sites
                                (their figures in the description) for
                                Google Earth; the name ends in .kmz
      --contours=FILE         GeoJSON polygons (WGS84) of the areas at or
                                above the sensitivity and at or above it
                                plus the fade margin, their level_dbm as a
                                property
      --quiet                 no progress line and no summary
      --help                  display this help and exit

Runs:
      --threads=N             threads to work with, 1 to 1024 (default: one
                                a core); the map is the same for any number
      --exact                 work out every cell as 'linkbudget-cli path'
                                does, with its own profile: slow, for
                                checking the fast way, which follows radials
                                from the site
      --shard=K/N             with --sites: work out only the sites whose
                                row (counted from 0) is K modulo N, into a
                                partial map for 'coverage merge'; N at most
                                the number of sites

Map:

The GeoTIFF is tiled and DEFLATE-compressed, in the first DEM's CRS with
its pixels (or EPSG:4326), clipped to the sites' radius. Its Float32 bands:
received_dbm, the level at the receiver; clearance_ratio, the least ratio
of the clearance to the first Fresnel zone's radius along the path (below
0: the terrain cuts the line of sight); with --sites also best_server, the
row of the site received best (from 1; between equal levels the first row),
and servers, how many sites reach the cell at or above their sensitivity;
best_server is nodata where servers is 0; last, with p1812,
locations_covered_percent, the share of locations in the cell at which the
best server's level reaches its sensitivity, from its level at half the
locations (with a pattern's gain toward the cell, as received_dbm) and
sigmaL (normal, 50 where that level is the sensitivity).
Cells beyond the radius or without ground height hold the nodata value
-9999.

Each path from a site is sampled every step along the geodesic, the step
being the shorter side of the map's cell at the site: with the DEM's own
pixel as the cell (no --resolution) that is the default step of
'linkbudget-cli path' from the site, so path from the site to a cell's centre
with its defaults gives the cell's value (the exact way to within float
rounding; the fast way off by the distance from the radial). With
--resolution, give path the map's step_m as --step. Heights are bilinear
between the nearest DEM pixels that have a value, as in path: a point on
valid ground next to a void keeps its height, a point inside a void has
none.

Its metadata hold every input that decides a cell: model, k_factor,
frequency_mhz and tx_height_m (or "per site"), rx_height_m,
sensitivity_dbm (the most sensitive site's), fade_margin_db, radius_km,
sea_fraction, polarization, method, step_m (or "per site"), sample_rule,
with p1812 time_percent, location_percent, location_sigma_db, delta_n,
n0, zone, coast_distance_tx_km, coast_distance_rx_km and clutter, with itm
its percentages, variability_mode, climate, n0, permittivity and
conductivity_s_m, dem_1, dem_2, ... (absolute paths), and for every site
by its row i
site_i (the id), site_i_lat, site_i_lon, site_i_tx_height_m and
site_i_tx_power, site_i_rx_sensitivity, site_i_frequency,
site_i_environment_loss, site_i_tx_gain, site_i_rx_gain, with a pattern
site_i_antenna (its absolute path), site_i_azimuth_deg and
site_i_tilt_deg; a partial map also its shard. A cell of a site with a
pattern takes the pattern toward it: the cell's azimuth from the site, and
the elevation of the line of sight over the earth bent by k, as path
works them out for --tx-antenna.

Sites file:

CSV with RFC 4180 quotes and a header line naming the columns, in any case,
with '-' or '_': id, lat and lon are required; tx_height and the six
figures (tx_power, rx_sensitivity, frequency, environment_loss, tx_gain,
rx_gain) are optional and take the place of the options for their site;
other columns are ignored. Every figure comes from a column or an option.
Ids must be unique. Blank lines are skipped. An error names the line.
A site's antenna: the columns antenna (the pattern's file, relative to the
sites file's folder unless absolute), azimuth and tilt, as the options
above; an empty field takes the option's value. A site with a pattern
leaves its tx_gain empty. A sector site is one row a sector at the same
place; sectors naming one file share one reading of it.

Merge:

'coverage merge' combines the partial maps of the shards of one run, given
in any order, into the bytes the whole run writes: in every cell the best
level with its clearance and its server, and the sum of the counts. It
refuses partials of another grid or another run (any metadata key but the
shard), naming the first difference, and a shard given twice or missing.
It takes --output, --png,
--png-band, --kmz, --contours and --quiet as above; --hillshade needs the
run's --dem,
and --sites the run's sites file for the KMZ's placemarks, checked against
the map's sites (ids, positions, and the heights, figures and antennas it
gives).

Standard error:

On a terminal, a progress line shows the share done, the time so far and
an estimate of the time left. At the end one line sums up: the cells with
a value, the share of them at or above the sensitivity, and the time taken.
--quiet leaves out both; messages say what went wrong whatever --quiet,
and so do notes: a DEM whose -32768 is taken as a void, and how many cells
within the radius have no value (beyond every DEM, or cut off by a void).

Files:

Every file is written in full or not at all: into a hidden folder beside
it (.NAME.HOST.PID.XXXXXX), renamed into place when whole. Before any work
a run refuses a file it would write that is also a file it reads or
another it writes (the world file and the picture's .aux.xml included),
however spelled (compared by device and inode, or by the resolved folder
and name), and one that is a device, a FIFO, a socket or a folder; a
symbolic link to a file is written through (the file replaced, the link
kept). Each file is locked for the run (flock on a lock file .NAME.lock
beside it, removed at the end): a second run writing any of the same
files at the same time is refused. SIGINT, SIGTERM and SIGHUP end a run
with 128 + the signal after removing its temporaries; a later run removes
those a killed run of this host left.

Exit status:
  0  the map and every file asked for were written
  1  a run failed: an output file that cannot be written (checked before
     any work) or that another run is writing, a DEM that cannot be read,
     or a partial that cannot be read
  2  bad usage: an unknown option, a bad site, radius, height, k-factor,
     resolution or shard, a missing figure, a bad sites file or
     pattern, a site outside every DEM, a DEM GDAL cannot open, partials
     that do not merge, a file to write that is also read or written or is
     not a file (see Files)

Examples:
  linkbudget-cli coverage --site=46.5,7.9 --tx-height=30 --radius=20 \
    --dem=srtm.vrt --output=site.tif --png=site.png --hillshade \
    14 -120 868 0 6 2
  printf '%s\n' id,lat,lon,antenna,azimuth,tilt a,46.5,7.9,sector.msi,0,2 \
    b,46.5,7.9,sector.msi,120,2 c,46.5,7.9,sector.msi,240,2 > sectors.csv
  linkbudget-cli coverage --sites=sectors.csv --radius=10 --dem=srtm.vrt \
    --output=sectors.tif --png=sectors.png -p 20 -s -100 -f 900 -e 0 \
    --rx-gain=0
  linkbudget-cli coverage --sites=network.csv --radius=15 --dem=srtm.vrt \
    --shard=0/2 --output=part0.tif 20 -100 900 0 10 0
  linkbudget-cli coverage merge part0.tif part1.tif --output=network.tif \
    --kmz=network.kmz --sites=network.csv
)";

// The merge subcommand's own help. It lists only what the merge parser declares: the shared
// outputs plus --dem, --sites and --quiet. For how files are written and guarded it sends the
// reader to the main help's Files section instead of repeating it. Its usage line, its description
// of merging and its exit statuses must stay in step with the Merge section of the main text and
// with MergeMain, which returns 1 through CoverageFailure and 2 through the usage path. If they
// differ, the two help screens contradict each other.
const char kMergeHelp[] =
    R"(Usage: linkbudget-cli coverage merge PART.tif... --output=FILE.tif [OPTION]...
Combine the partial maps that 'linkbudget-cli coverage --sites=FILE
--shard=K/N' wrote for every K of one run into the map the whole run
writes, byte for byte: in every cell the best level with its clearance and
its server, and the sum of the counts. Partials of another grid or another
run are refused, naming the first difference, and so are a shard given
twice or missing.

Options:
      --output=FILE           the merged map as a Cloud Optimized GeoTIFF
      --png=FILE              its picture, with a world file (.pgw) and
                                the CRS (FILE.aux.xml)
      --png-band=BAND         received (the default) or locations (a
                                P.1812 map's locations covered)
      --hillshade             with --png: the terrain's shading beneath;
                                needs the run's --dem
      --dem=FILE              the run's elevation rasters, for --hillshade
      --kmz=FILE.kmz          the map for Google Earth
      --sites=FILE            the run's sites file: the KMZ's placemarks
                                (without it the KMZ has none)
      --contours=FILE         GeoJSON polygons at the sensitivity and the
                                fade margin's level
      --quiet                 no summary
      --help                  display this help and exit

'linkbudget-cli coverage --help' tells what the files hold and how they
are written and guarded (its Files).

Exit status:
  0  the map and every file asked for were written
  1  an output file cannot be written or another run is writing it, or a
     partial cannot be read
  2  bad usage, partials that do not merge, or a file to write that is
     also read (a partial) or written, or is not a file

Example:
  linkbudget-cli coverage merge part*.tif --output=network.tif
)";

} // namespace

// Returns the main coverage help as a C string. The array has static storage duration and is never
// written, so the pointer stays valid for the whole program and the caller neither copies nor
// frees it. Limits the text states, such as a radius above 0 and at most 300 km or 1 to 1024
// threads, are promises to users. A change to such a limit in the parsing code leaves this text
// wrong unless it is edited here too.
const char *CoverageHelpText() { return kHelp; }

// Returns the merge help in the same way. MergeMain's parser prints it when --help is given and
// ends the run with 0, or with 1 and the printing error when the text could not be written. The
// options it names are the ones the merge parser declares, so an option added there needs a line
// here as well.
const char *MergeHelpText() { return kMergeHelp; }

} // namespace cli
