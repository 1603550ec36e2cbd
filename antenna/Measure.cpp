#include "Measure.h"

#include <algorithm>
#include <cstdlib>

namespace antenna {

namespace {

constexpr int kDegrees = 360;
constexpr int kHalf = 180;
constexpr double kHalfPowerDb = 3;

double At(const Cut &cut, int degree) {
  return cut[static_cast<std::size_t>(((degree % kDegrees) + kDegrees) %
                                      kDegrees)];
}

// The cut's least attenuation; of equal ones, the one nearest 0 degrees.
int PeakOf(const Cut &cut) {
  int peak = 0;
  for (int d = 1; d < kDegrees; ++d) {
    const double a = At(cut, d), best = At(cut, peak);
    const auto off = [](int x) { return std::min(x, kDegrees - x); };
    if (a < best || (a == best && off(d) < off(peak)))
      peak = d;
  }
  return peak;
}

// Degrees from the peak, walking by `step` (+1 or -1), to where the cut
// first falls below the half-power level; empty if not within 180.
std::optional<double> HalfPowerSide(const Cut &cut, int peak, int step) {
  const double level = At(cut, peak) + kHalfPowerDb;
  for (int k = 1; k <= kHalf; ++k) {
    const double before = At(cut, peak + step * (k - 1));
    const double here = At(cut, peak + step * k);
    if (here > level)
      return k - 1 + (level - before) / (here - before);
  }
  return std::nullopt;
}

std::optional<double> Beamwidth(const Cut &cut) {
  const int peak = PeakOf(cut);
  const std::optional<double> right = HalfPowerSide(cut, peak, 1);
  const std::optional<double> left = HalfPowerSide(cut, peak, -1);
  if (!right || !left)
    return std::nullopt;
  return *right + *left;
}

} // namespace

Measured Measure(const Pattern &pattern) {
  Measured m;
  const double least = std::min(
      *std::min_element(pattern.horizontal.begin(), pattern.horizontal.end()),
      *std::min_element(pattern.vertical.begin(), pattern.vertical.end()));
  m.peakGainDbi = pattern.gainDbi.value_or(0) - least;
  m.hBeamwidthDeg = Beamwidth(pattern.horizontal);
  m.vBeamwidthDeg = Beamwidth(pattern.vertical);
  m.frontToBackDb = pattern.horizontal[kHalf] - pattern.horizontal[0];
  const int tilt = PeakOf(pattern.vertical);
  m.beamTiltDeg = tilt > kHalf ? tilt - kDegrees : tilt;
  return m;
}

} // namespace antenna
