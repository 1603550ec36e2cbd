#include "AntennaHelp.h"

namespace cli {

namespace {

// Every line fits 80 columns, laid out as the main help is.
const char kHelp[] =
    R"(Usage: linkbudget-cli antenna FILE [--plot=FILE.png|FILE.svg]
         [--format=text|json]
Read an antenna pattern and print its header, with the peak gain, the
half-power beam widths, the front-to-back ratio and the beam's tilt measured
from its two cuts; draw both cuts as polar diagrams if asked.

Options:
      --plot=FILE             draw the horizontal and the vertical cut as
                                polar diagrams in dB below the peak, into
                                FILE.png or FILE.svg
      --format=FORMAT         text (the default) or json
      --help                  display this help and exit

Pattern files:
  MSI/Planet (.msi, .pln): header keywords NAME, MAKE, FREQUENCY (MHz, or a
  number with MHz or GHz), GAIN (a number with dBi or dBd, dBi = dBd + 2.15;
  a bare number is dBd), TILT or ELECTRICAL_TILT, H_WIDTH, V_WIDTH,
  FRONT_TO_BACK, POLARIZATION, COMMENT, then the blocks 'HORIZONTAL 360' and
  'VERTICAL 360' of 360 lines 'angle attenuation', one for every whole
  degree, the attenuation in dB below the peak. Fields are separated by
  spaces or tabs; keywords are read in any case; a keyword not listed here
  is printed as it stands and otherwise ignored.
  The text pattern: 720 lines of one number each, the horizontal cut's 360
  attenuations from 0 to 359 degrees, then the vertical cut's. It carries no
  gain: its peak is taken as 0 dBi.
  The horizontal cut turns clockwise from the boresight; the vertical cut
  runs from the horizon ahead downwards (90 straight down, 180 the horizon
  behind), so an electrical downtilt is already in it.

Measured from the cuts:
  peak gain       the file's gain less the least attenuation of the cuts
  beam widths     between the points around each cut's peak where it falls
                    3 dB below it, interpolated between whole degrees; none
                    when a cut stays within 3 dB for 180 degrees (an omni)
  front-to-back   the horizontal cut at 180 degrees against 0
  beam tilt       where the vertical cut's peak lies, below the horizon

Exit status:
  0  the pattern was read (and drawn)
  1  the file could not be read as a pattern, or standard output or the
     plot's file failed; the message names the file and the line
  2  bad usage: no FILE, an unknown option, a plot name without .png or .svg
)";

} // namespace

const char *AntennaHelpText() { return kHelp; }

} // namespace cli
