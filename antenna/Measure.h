#pragma once

// What a pattern's cuts say of the antenna, measured rather than taken
// from the header (which may round, or disagree with the cuts).

#include "Pattern.h"

#include <optional>

namespace antenna {

struct Measured {
  // The file's gain (0 dBi for a text pattern) less the least attenuation
  // of the two cuts: the cuts may not touch 0 dB.
  double peakGainDbi = 0;
  // Half-power beam widths: the angle between the two points around the
  // cut's peak where it falls 3 dB below it, each found by linear
  // interpolation between whole degrees. Empty when the cut stays within
  // 3 dB on one side for 180 degrees (an omni's horizontal cut).
  std::optional<double> hBeamwidthDeg, vBeamwidthDeg;
  // The horizontal cut behind (180) against ahead (0).
  double frontToBackDb = 0;
  // Where the vertical cut's peak lies, degrees below the horizon ahead
  // (-180 to 180): the electrical tilt the cut holds.
  double beamTiltDeg = 0;
};

Measured Measure(const Pattern &pattern);

} // namespace antenna
