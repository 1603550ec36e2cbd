#pragma once

// The ITU's digital maps of the radio climate that Recommendation ITU-R
// P.1812-6 takes its Delta-N and N0 from (section 3.5 of Annex 1; the same
// maps as P.452's): DN50.TXT, the average radio-refractivity lapse-rate
// through the lowest 1 km of the atmosphere (N-units/km), and N050.TXT, the
// sea-level surface refractivity (N-units). Users download them from the
// ITU themselves; the project ships no copy.
//
// Layout of each file, as the ITU distributes them: plain text, one row of
// the grid per line, values separated by blanks. The grid has 1.5 degree
// spacing: 121 rows, latitude +90 (first line) down to -90 (last), and 241
// columns, longitude 0 (first value) east to 360 (last, a repeat of 0).
// Blank lines are ignored; anything else is a row.
//
// A value at a point is the bilinear interpolation between the four grid
// points around it, as Recommendation ITU-R P.1144 (Annex 1, section 1b,
// for a rectangular grid) says for these maps: longitudes of either sign
// wrap onto 0-360, and the rows at +-90 are ordinary rows of the grid, so a
// point at a pole takes the pole's row as it is.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace propagation {

// A map that cannot be read: the message names the file and, for its
// contents, the line (and the value on it), "FILE:LINE: what".
class ItuMapError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One map of 121 x 241 values.
class ItuGrid {
public:
  static constexpr int kRows = 121, kColumns = 241;
  static constexpr double kStepDeg = 1.5;

  // Reads the file. Throws ItuMapError when it cannot be opened, a line
  // holds other than 241 values or a value that is not a finite number,
  // or there are other than 121 rows.
  static ItuGrid Read(const std::string &file);

  // The value at the point (degrees; latitude -90..90, any longitude),
  // bilinear (P.1144). The latitude is clamped to -90..90.
  double At(double latDeg, double lonDeg) const;

private:
  explicit ItuGrid(std::vector<double> values) : values_(std::move(values)) {}
  double Node(int row, int column) const {
    return values_[static_cast<std::size_t>(row) * kColumns +
                   static_cast<std::size_t>(column)];
  }
  std::vector<double> values_; // row by row from +90, 0 to 360 east
};

// What the maps give at a point: P1812Request's deltaN and n0.
struct RadioClimate {
  double deltaN = 0; // N-units/km
  double n0 = 0;     // N-units
};

// Both maps from one folder.
class ItuMaps {
public:
  // Reads DN50.TXT and N050.TXT from the folder (the names matched without
  // regard to case, since copies are found as DN50.txt too). Throws
  // ItuMapError naming a missing file or ItuGrid::Read's errors.
  explicit ItuMaps(const std::string &folder);

  // At the path's centre (P.1812-6 section 3.5: phi and its longitude).
  RadioClimate At(double latDeg, double lonDeg) const {
    return {deltaN_.At(latDeg, lonDeg), n0_.At(latDeg, lonDeg)};
  }

private:
  ItuGrid deltaN_, n0_;
};

} // namespace propagation
