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

double TxHorizonSlope(double dKm, double hM, double hts, double ae) {
  return (hM - hts) / dKm - 500 * dKm / ae;
}

double RxHorizonSlope(double drKm, double hM, double hrs, double ae) {
  return (hM - hrs) / drKm - 500 * drKm / ae;
}

double HorizonNu(double dKm, double hM, double d, double hts, double hrs,
                 double ae, double wavelengthM) {
  return (hM + 500 * dKm * (d - dKm) / ae - (hts * (d - dKm) + hrs * dKm) / d) *
         std::sqrt(0.002 * d / (wavelengthM * dKm * (d - dKm)));
}

Horizons HorizonsAt(const double *dKm, const double *hM, double d, double hts,
                    double hrs, double ae, std::size_t txAt, std::size_t rxAt,
                    std::size_t nuAt) {
  Horizons h;
  const double slopeMax =
      txAt == 0 ? -HUGE_VAL
                : TxHorizonSlope(dKm[txAt] - dKm[0], hM[txAt], hts, ae);
  // Eq 77: the elevation of the receiver itself.
  const double slopeTd = (hrs - hts) / d - 500 * d / ae;
  h.lineOfSight = !(slopeMax >= slopeTd);
  if (!h.lineOfSight) {
    // Trans-horizon: eq 78 and, from the receiver, eq 79-81.
    h.thetaTxMrad = Elevation(slopeMax);
    h.txIndex = txAt;
    h.thetaRxMrad =
        Elevation(RxHorizonSlope(d - (dKm[rxAt] - dKm[0]), hM[rxAt], hrs, ae));
    h.rxIndex = rxAt;
    h.dltKm = dKm[txAt] - dKm[0];
    h.dlrKm = d - (dKm[rxAt] - dKm[0]);
  } else {
    // Line of sight: the angles to each other (eq 77, 80), both horizon
    // distances at the sample of the largest diffraction parameter v
    // (eq 78, 81a) with the median effective radius.
    h.thetaTxMrad = Elevation(slopeTd);
    h.thetaRxMrad = Elevation((hts - hrs) / d - 500 * d / ae);
    h.txIndex = h.rxIndex = nuAt;
    h.dltKm = dKm[nuAt] - dKm[0];
    h.dlrKm = d - h.dltKm;
  }
  h.thetaMrad = 1000 * d / ae + h.thetaTxMrad + h.thetaRxMrad; // eq 82
  return h;
}

Horizons FindHorizons(const double *dKm, const double *hM, std::size_t n,
                      double hts, double hrs, double ae, double wavelengthM) {
  const double d = dKm[n - 1] - dKm[0];
  // Eq 76: the highest elevation from the transmitter, the earth's
  // curvature taken off (m/km is mrad; 1000 d / (2 ae) likewise). The
  // arctangent rises with its argument, so the largest tangent is found
  // and turned into an angle once; likewise from the receiver (eq 79), and
  // the largest v for a path in sight (eq 78).
  std::size_t txAt = n < 3 ? 0 : 1, rxAt = n - 2, nuAt = txAt;
  double tMax = -HUGE_VAL, rMax = -HUGE_VAL, vMax = -HUGE_VAL;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double di = dKm[i] - dKm[0];
    const double t = TxHorizonSlope(di, hM[i], hts, ae);
    if (t > tMax) {
      tMax = t;
      txAt = i;
    }
    const double r = RxHorizonSlope(d - di, hM[i], hrs, ae);
    if (r > rMax) {
      rMax = r;
      rxAt = i;
    }
    const double v = HorizonNu(di, hM[i], d, hts, hrs, ae, wavelengthM);
    if (v > vMax) {
      vMax = v;
      nuAt = i;
    }
  }
  return HorizonsAt(dKm, hM, d, hts, hrs, ae, txAt, rxAt, nuAt);
}

SmoothSurface SurfaceFromTerms(double d, double v1, double v2, double groundTxM,
                               double groundRxM, double hts, double hrs) {
  SmoothSurface s;
  s.hstM = (2 * v1 * d - v2) / (d * d); // eq 85
  s.hsrM = (v2 - v1 * d) / (d * d);     // eq 86
  // Eq 90: a surface above the ground at a terminal would put the antenna
  // below it; it is held at the ground.
  s.hstClampedM = std::min(s.hstM, groundTxM);
  s.hsrClampedM = std::min(s.hsrM, groundRxM);
  s.hteM = hts - s.hstClampedM; // eq 92a
  s.hreM = hrs - s.hsrClampedM; // eq 92b
  return s;
}

double RoughnessSlope(const SmoothSurface &s, double d) {
  return (s.hsrClampedM - s.hstClampedM) / d;
}

double AboveSurface(const SmoothSurface &s, double slope, double dKm,
                    double hM) {
  return hM - (s.hstClampedM + slope * dKm);
}

SmoothSurface FitSmoothSurface(const double *dKm, const double *hM,
                               std::size_t n, double hts, double hrs,
                               const Horizons &horizons) {
  const double d = dKm[n - 1] - dKm[0];
  // Eq 83-84: the integrals of the profile and of its first moment.
  double v1 = 0, v2 = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const double di = dKm[i] - dKm[0], dp = dKm[i - 1] - dKm[0];
    v1 += (di - dp) * (hM[i] + hM[i - 1]);
    v2 += (di - dp) * (hM[i] * (2 * di + dp) + hM[i - 1] * (di + 2 * dp));
  }
  SmoothSurface s = SurfaceFromTerms(d, v1, v2, hM[0], hM[n - 1], hts, hrs);
  // Eq 91, 93: the terrain's greatest height above that surface between
  // the two horizons.
  const double m = RoughnessSlope(s, d);
  // A tie between two horizon samples could put the receiver's before the
  // transmitter's: the span between them is the same either way.
  const std::size_t from = std::min(horizons.txIndex, horizons.rxIndex);
  const std::size_t to = std::max(horizons.txIndex, horizons.rxIndex);
  double hm = -HUGE_VAL;
  for (std::size_t i = from; i <= to; ++i)
    hm = std::max(hm, AboveSurface(s, m, dKm[i] - dKm[0], hM[i]));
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
