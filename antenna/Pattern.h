#pragma once

// An antenna's radiation pattern as the industry exchanges it: two cuts
// through the main beam, each 360 attenuations in dB below the peak at the
// whole degrees.
//
// The horizontal cut runs clockwise (seen from above) from the boresight,
// 0 to 359. The vertical cut runs in the vertical plane through the
// boresight from the front horizon downwards: 0 the horizon ahead, 90
// straight down, 180 the horizon behind, 270 straight up. An electrical
// downtilt is already in the vertical cut: its least attenuation then lies
// at the tilt (near 5 for a 5 degree downtilt).
//
// Two forms are read, told apart by their first line that is not blank:
// - MSI/Planet (.msi, .pln): header keywords, one a line, each followed by
//   its value: NAME, MAKE, FREQUENCY (MHz, or a number with MHz or GHz),
//   H_WIDTH, V_WIDTH, FRONT_TO_BACK, GAIN (a number with dBi or dBd;
//   dBi = dBd + 2.15; a bare number is dBd, the format's own unit),
//   TILT (a number, the electrical tilt; or a word such as ELECTRICAL),
//   ELECTRICAL_TILT, POLARIZATION, COMMENT (may repeat); then the blocks
//   "HORIZONTAL 360" and "VERTICAL 360", each of 360 lines "angle
//   attenuation", every whole degree once, in any order. Fields are
//   separated by spaces or tabs; lines may end in CRLF; keywords are read
//   in any case. A keyword this reader does not know is kept, with its
//   value, in `other` and otherwise ignored: vendors add their own.
// - The text pattern: 720 lines of one number each, the horizontal cut's
//   360 attenuations (0 to 359) and then the vertical cut's. It has no
//   header and no gain: its peak is taken as 0 dBi.
// Blank lines, and a byte order mark at the start, are skipped in both.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace antenna {

constexpr double kDbdToDbi = 2.15; // a half-wave dipole's gain over isotropic

using Cut = std::array<double, 360>; // attenuation in dB at each degree

struct Pattern {
  std::string name, make, polarization, comment; // comments one a line
  std::optional<double> frequencyMhz;
  std::optional<double> gainDbi; // as the file gives it, in dBi
  std::optional<double> hWidthDeg, vWidthDeg, frontToBackDb; // as stated
  std::optional<double> electricalTiltDeg;
  std::string tiltKind; // TILT given as a word, e.g. "ELECTRICAL"
  std::vector<std::pair<std::string, std::string>> other; // unknown keywords
  Cut horizontal{}, vertical{};
};

// A file that cannot be read as a pattern. what() is
// "FILE:LINE: message" (or "FILE: message" when no line is to blame).
class PatternError : public std::runtime_error {
public:
  PatternError(const std::string &file, long line, const std::string &message);
  long line() const { return line_; }

private:
  long line_;
};

// Reads either form from `text`; `file` names it in the errors. Throws
// PatternError on a missing or short block, a duplicate or out-of-range
// angle, a negative attenuation, a bad number, an unknown unit, a data line
// outside a block.
Pattern ParsePattern(std::string_view text, const std::string &file);

// Reads the file; throws PatternError, also when it cannot be read.
Pattern ReadPattern(const std::string &file);

} // namespace antenna
