#include "propagation/ItmTerrain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace propagation::itm {

Horizons FindHorizons(const double *z, std::size_t np, double xi,
                      const double hg[2], double gme) {
  const auto dist = static_cast<double>(np) * xi;
  const double za = z[0] + hg[0];
  const double zb = z[np] + hg[1];
  // The rays are parabolas over the curved earth: a sample at distance s
  // from an end clears that end's ray when z < (qc s + theta) s + z_end.
  const double qc = 0.5 * gme;
  const double q = qc * dist;
  const double slope = (zb - za) / dist;
  Horizons h{{slope - q, -slope - q}, {dist, dist}};
  double sa = 0, sb = dist;
  bool clear = true;
  for (std::size_t i = 1; i < np; ++i) {
    sa += xi;
    sb -= xi;
    const double above = z[i] - (qc * sa + h.angleRad[0]) * sa - za;
    if (above > 0) {
      h.angleRad[0] += above / sa;
      h.distanceM[0] = sa;
      clear = false;
    }
    // Intended: the receiver's ray is only tested once the transmitter's is
    // blocked, so a sample before the first block never moves it.
    if (!clear) {
      const double aboveRx = z[i] - (qc * sb + h.angleRad[1]) * sb - zb;
      if (aboveRx > 0) {
        h.angleRad[1] += aboveRx / sb;
        h.distanceM[1] = sb;
      }
    }
  }
  return h;
}

FitSpan FitSamples(std::size_t np, double xi, double x1, double x2) {
  const auto xn = static_cast<double>(np);
  // Whole samples: the fit starts at or after x1 and ends at or before x2.
  double xa = std::trunc(Dim(x1 / xi, 0));
  double xb = xn - std::trunc(Dim(xn, x2 / xi));
  if (xb <= xa) {
    xa = Dim(xa, 1);
    xb = xn - Dim(xn, xb + 1);
  }
  return {static_cast<std::size_t>(xa), static_cast<std::size_t>(xb)};
}

FitEnds FitFromSums(FitSpan span, std::size_t np, FitSums sums) {
  // Abscissae from the span's midpoint, so that the sums of x vanish and
  // the slope is sum(x z) / sum(x^2) with sum(x^2) = (m^2 + 2) m / 12 over
  // the m + 1 samples (the end samples with weight 1/2, the trapezoid).
  const auto xb = static_cast<double>(span.last);
  const double width = xb - static_cast<double>(span.first);
  const double mid = xb + -0.5 * width;
  const double a = sums.sum / width;
  const double b = sums.moment * 12 / ((width * width + 2) * width);
  return {a - b * mid, a + b * (static_cast<double>(np) - mid)};
}

namespace {

// The fit's sums by a scan of its span.
FitSums TrapezoidSums(const double *z, FitSpan span) {
  std::size_t ja = span.first;
  const std::size_t jb = span.last;
  const std::size_t n = jb - ja;
  double x = -0.5 * static_cast<double>(n);
  double a = 0.5 * (z[ja] + z[jb]);
  double b = 0.5 * (z[ja] - z[jb]) * x;
  for (std::size_t i = 2; i <= n; ++i) {
    ++ja;
    x += 1;
    a += z[ja];
    b += z[ja] * x;
  }
  return {a, b};
}

} // namespace

FitEnds LeastSquaresFit(const double *z, std::size_t np, double xi, double x1,
                        double x2) {
  const FitSpan span = FitSamples(np, xi, x1, x2);
  return FitFromSums(span, np, TrapezoidSums(z, span));
}

double TerrainIrregularity(const double *z, std::size_t np, double xi,
                           double x1, double x2) {
  double xa = x1 / xi;
  const double xb = x2 / xi;
  if (xb - xa < 2)
    return 0;
  // k samples in each tail of n = 10 k - 5: the deciles.
  const int ka = std::clamp(static_cast<int>(0.1 * (xb - xa + 8)), 4, 25);
  const int n = 10 * ka - 5;
  const int kb = n - ka + 1;
  const auto sn = static_cast<double>(n - 1);
  // At most 245 points: on the stack, as a coverage map asks for every
  // cell.
  std::array<double, 245> points;
  const auto s = std::begin(points), end = s + n;
  // Linear interpolation at n equal steps from x1 to x2; xa is the offset
  // (<= 0) of the next point from sample k.
  const double step = (xb - xa) / sn;
  auto k = static_cast<std::size_t>(xa + 1);
  xa -= static_cast<double>(k);
  for (auto sample = s; sample != end; ++sample) {
    // Step k on to the sample at or after the point, at most to the last
    // (beyond it, the last two extrapolate). xa - whole is the value that
    // whole subtractions of 1 leave, as each but the last is exact.
    if (xa > 0 && k < np) {
      const double whole = std::min(std::ceil(xa), static_cast<double>(np - k));
      xa -= whole;
      k += static_cast<std::size_t>(whole);
    }
    *sample = z[k] + (z[k] - z[k - 1]) * xa;
    xa += step;
  }
  // Less the least-squares line through the resampled points.
  const FitEnds fit =
      LeastSquaresFit(points.data(), static_cast<std::size_t>(n - 1), 1, 0, sn);
  const double slope = (fit.atEnd - fit.atStart) / sn;
  double line = fit.atStart;
  for (auto sample = s; sample != end; ++sample) {
    *sample -= line;
    line += slope;
  }
  // The ka-th highest, then the kb-th highest among those not above it.
  const auto high = s + (ka - 1), low = s + (kb - 1);
  std::nth_element(s, high, end, std::greater<>());
  std::nth_element(high + 1, low, end, std::greater<>());
  return (*high - *low) / (1 - 0.8 * std::exp(-(x2 - x1) / 50e3));
}

Horizons Profile::EndHorizons(const double hg[2], double gme) const {
  return FindHorizons(z_, count_ - 1, xi_, hg, gme);
}

double Profile::Sum(std::size_t first, std::size_t last) const {
  double sum = 0;
  for (std::size_t i = first; i <= last; ++i)
    sum += z_[i];
  return sum;
}

FitSums Profile::SumsOver(FitSpan span) const {
  return TrapezoidSums(z_, span);
}

FitEnds Profile::Fit(double x1, double x2) const {
  const std::size_t np = count_ - 1;
  const FitSpan span = FitSamples(np, xi_, x1, x2);
  return FitFromSums(span, np, SumsOver(span));
}

} // namespace propagation::itm
