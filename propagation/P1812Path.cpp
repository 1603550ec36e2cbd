#include "P1812Path.h"

#include "base/Constants.h"

#include <algorithm>
#include <cmath>

namespace propagation {

namespace {

// An elevation angle in mrad from its tangent in m/km (mrad): eq 76-80
// take the arctangent, which parts from the tangent by 0.001 mrad near
// 14 mrad.
double Elevation(double slopeMrad) {
  return 1000 * std::atan(slopeMrad / 1000);
}

} // namespace

ZoneLengths MeasureZones(const double *dKm, const RadioZone *zone,
                         std::size_t n) {
  ZoneLengths z;
  const double total = dKm[n - 1] - dKm[0];
  double land = 0, inland = 0, sea = 0;
  z.coastTxKm = z.coastRxKm = total;
  bool seaSeen = false;
  for (std::size_t i = 0; i < n; ++i) {
    const double from = i == 0 ? dKm[0] : (dKm[i - 1] + dKm[i]) / 2;
    const double to = i + 1 == n ? dKm[n - 1] : (dKm[i] + dKm[i + 1]) / 2;
    const double length = to - from;
    if (zone[i] == RadioZone::Sea) {
      sea += length;
      land = 0;
      if (!seaSeen)
        z.coastTxKm = from - dKm[0];
      seaSeen = true;
      z.coastRxKm = dKm[n - 1] - to;
    } else {
      land += length;
    }
    inland = zone[i] == RadioZone::Inland ? inland + length : 0;
    z.landKm = std::max(z.landKm, land);
    z.inlandKm = std::max(z.inlandKm, inland);
  }
  z.seaFraction = total > 0 ? sea / total : 0;
  return z;
}

Horizons FindHorizons(const double *dKm, const double *hM, std::size_t n,
                      double hts, double hrs, double ae, double wavelengthM) {
  Horizons h;
  const double d = dKm[n - 1] - dKm[0];
  // Eq 76: the highest elevation from the transmitter, the earth's
  // curvature taken off (m/km is mrad; 1000 d / (2 ae) likewise). The
  // arctangent rises with its argument, so the largest tangent is found
  // and turned into an angle once.
  double slopeMax = -HUGE_VAL;
  std::size_t iMax = 1;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double di = dKm[i] - dKm[0];
    const double t = (hM[i] - hts) / di - 500 * di / ae;
    if (t > slopeMax) {
      slopeMax = t;
      iMax = i;
    }
  }
  // Eq 77: the elevation of the receiver itself.
  const double slopeTd = (hrs - hts) / d - 500 * d / ae;
  h.lineOfSight = !(slopeMax >= slopeTd) || n < 3;
  if (!h.lineOfSight) {
    // Trans-horizon: eq 78 and, from the receiver, eq 79-81.
    h.thetaTxMrad = Elevation(slopeMax);
    h.txIndex = iMax;
    double slopeR = -HUGE_VAL;
    std::size_t jMax = n - 2;
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double dr = d - (dKm[i] - dKm[0]);
      const double t = (hM[i] - hrs) / dr - 500 * dr / ae;
      if (t > slopeR) {
        slopeR = t;
        jMax = i;
      }
    }
    h.thetaRxMrad = Elevation(slopeR);
    h.rxIndex = jMax;
    h.dltKm = dKm[iMax] - dKm[0];
    h.dlrKm = d - (dKm[jMax] - dKm[0]);
  } else {
    // Line of sight: the angles to each other (eq 77, 80), both horizon
    // distances at the sample of the largest diffraction parameter v
    // (eq 78, 81a) with the median effective radius.
    h.thetaTxMrad = Elevation(slopeTd);
    h.thetaRxMrad = Elevation((hts - hrs) / d - 500 * d / ae);
    double vMax = -HUGE_VAL;
    std::size_t iv = n < 3 ? 0 : 1;
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double di = dKm[i] - dKm[0];
      const double v =
          (hM[i] + 500 * di * (d - di) / ae - (hts * (d - di) + hrs * di) / d) *
          std::sqrt(0.002 * d / (wavelengthM * di * (d - di)));
      if (v > vMax) {
        vMax = v;
        iv = i;
      }
    }
    h.txIndex = h.rxIndex = iv;
    h.dltKm = dKm[iv] - dKm[0];
    h.dlrKm = d - h.dltKm;
  }
  h.thetaMrad = 1000 * d / ae + h.thetaTxMrad + h.thetaRxMrad; // eq 82
  return h;
}

SmoothSurface FitSmoothSurface(const double *dKm, const double *hM,
                               std::size_t n, double hts, double hrs,
                               const Horizons &horizons) {
  SmoothSurface s;
  const double d = dKm[n - 1] - dKm[0];
  // Eq 83-84: the integrals of the profile and of its first moment.
  double v1 = 0, v2 = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const double di = dKm[i] - dKm[0], dp = dKm[i - 1] - dKm[0];
    v1 += (di - dp) * (hM[i] + hM[i - 1]);
    v2 += (di - dp) * (hM[i] * (2 * di + dp) + hM[i - 1] * (di + 2 * dp));
  }
  s.hstM = (2 * v1 * d - v2) / (d * d); // eq 85
  s.hsrM = (v2 - v1 * d) / (d * d);     // eq 86
  // Eq 90: a surface above the ground at a terminal would put the antenna
  // below it; it is held at the ground.
  s.hstClampedM = std::min(s.hstM, hM[0]);
  s.hsrClampedM = std::min(s.hsrM, hM[n - 1]);
  s.hteM = hts - s.hstClampedM; // eq 92a
  s.hreM = hrs - s.hsrClampedM; // eq 92b
  // Eq 91, 93: the terrain's greatest height above that surface between
  // the two horizons.
  const double m = (s.hsrClampedM - s.hstClampedM) / d;
  // A tie between two horizon samples could put the receiver's before the
  // transmitter's: the span between them is the same either way.
  const std::size_t from = std::min(horizons.txIndex, horizons.rxIndex);
  const std::size_t to = std::max(horizons.txIndex, horizons.rxIndex);
  double hm = -HUGE_VAL;
  for (std::size_t i = from; i <= to; ++i)
    hm = std::max(hm, hM[i] - (s.hstClampedM + m * (dKm[i] - dKm[0])));
  s.roughnessM = hm;
  return s;
}

double PathCentreLatitude(double txLatDeg, double txLonDeg, double rxLatDeg,
                          double rxLonDeg, double distanceKm) {
  constexpr double deg = base::kPi / 180;
  const double pt = txLatDeg * deg, pr = rxLatDeg * deg;
  const double dl = (rxLonDeg - txLonDeg) * deg;
  // The bearing from the transmitter to the receiver, then the point at
  // half the distance along it.
  const double bearing = std::atan2(
      std::sin(dl) * std::cos(pr),
      std::cos(pt) * std::sin(pr) - std::sin(pt) * std::cos(pr) * std::cos(dl));
  const double s = distanceKm / 2 / base::kEarthRadiusKm;
  return std::asin(std::sin(pt) * std::cos(s) +
                   std::cos(pt) * std::sin(s) * std::cos(bearing)) /
         deg;
}

} // namespace propagation
