#include "DeltaBullington.h"

#include "Diffraction.h"
#include "base/Constants.h"

#include <algorithm>
#include <cmath>

namespace propagation {

namespace {

struct Ground {
  double permittivity, conductivity; // er, sigma in S/m
};
constexpr Ground kLand{22, 0.003};
constexpr Ground kSea{80, 5};

// The height-gain term G(Y) of eq 35-36, with its floor 2 + 20 log10 K.
double HeightGainDb(double y, double beta, double floorDb) {
  const double b = beta * y;
  const double g = b > 2
                       ? 17.6 * std::sqrt(b - 1.1) - 5 * std::log10(b - 1.1) - 8
                       : 20 * std::log10(b + 0.1 * b * b * b);
  return std::max(g, floorDb);
}

// The first-term loss over one kind of ground (eq 30-37).
double FirstTermDb(const Ground &ground, double distanceKm, double hteM,
                   double hreM, double radiusKm, double frequencyGHz,
                   Polarization polarization) {
  const double f = frequencyGHz;
  const double er = ground.permittivity;
  const double s = 18 * ground.conductivity / f;
  double k = 0.036 * std::cbrt(1 / (radiusKm * f)) /
             std::sqrt(std::sqrt((er - 1) * (er - 1) + s * s));
  if (polarization == Polarization::Vertical)
    k *= std::sqrt(er * er + s * s);
  const double k2 = k * k, k4 = k2 * k2;
  const double beta = (1 + 1.6 * k2 + 0.67 * k4) / (1 + 4.5 * k2 + 1.53 * k4);
  const double x =
      21.88 * beta * std::cbrt(f / (radiusKm * radiusKm)) * distanceKm;
  const double yScale = 0.9575 * beta * std::cbrt(f * f / radiusKm);
  const double fx = x >= 1.6
                        ? 11 + 10 * std::log10(x) - 17.6 * x
                        : -20 * std::log10(x) - 5.6488 * std::pow(x, 1.425);
  const double floorDb = 2 + 20 * std::log10(k);
  return -fx - HeightGainDb(yScale * hteM, beta, floorDb) -
         HeightGainDb(yScale * hreM, beta, floorDb);
}

// Eq 29: land and sea blended by the sea fraction.
double FirstTermDb(double distanceKm, double hteM, double hreM, double radiusKm,
                   double frequencyGHz, const DiffractionSettings &settings) {
  const double w = settings.seaFraction;
  double loss = 0;
  if (w > 0)
    loss += w * FirstTermDb(kSea, distanceKm, hteM, hreM, radiusKm,
                            frequencyGHz, settings.polarization);
  if (w < 1)
    loss += (1 - w) * FirstTermDb(kLand, distanceKm, hteM, hreM, radiusKm,
                                  frequencyGHz, settings.polarization);
  return loss;
}

// v1, v2 (eq 161-162) and the obstruction terms (eq 165) in one pass.
struct SmoothEarthTerms {
  double v1 = 0, v2 = 0;
  double hObs = -HUGE_VAL, alphaObt = -HUGE_VAL, alphaObr = -HUGE_VAL;
};

SmoothEarthTerms ScanSmoothEarth(const double *d, const double *h,
                                 std::size_t n, double hts, double hrs) {
  SmoothEarthTerms t;
  const double total = d[n - 1] - d[0];
  const double slope = (hrs - hts) / total;
  double prevD = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const double di = d[i] - d[0];
    const double step = di - prevD;
    t.v1 += step * (h[i] + h[i - 1]);
    t.v2 += step * (h[i] * (2 * di + prevD) + h[i - 1] * (di + 2 * prevD));
    prevD = di;
    if (i + 1 == n)
      break;
    const double above = h[i] - (hts + slope * di);
    t.hObs = std::max(t.hObs, above);
    // The angles count only when some point is above the line (hObs > 0),
    // and then only such points can give them: one below it is passed
    // without its two divisions.
    if (above > 0) {
      t.alphaObt = std::max(t.alphaObt, above / di);
      t.alphaObr = std::max(t.alphaObr, above / (total - di));
    }
  }
  return t;
}

DiffractionParts Combine(const double *dKm, const double *hM,
                         const double *terrainM, std::size_t n, double htsM,
                         double hrsM, double frequencyGHz, double wavelengthM,
                         double kFactor, const DiffractionSettings &settings) {
  DiffractionParts parts;
  parts.bullingtonDb =
      BullingtonLossDb(dKm, hM, n, htsM, hrsM, wavelengthM, kFactor);
  parts.totalDb = parts.bullingtonDb;
  if (settings.model == DiffractionModel::Bullington || n < 3)
    return parts;
  const SmoothEarth se = SmoothEarthHeights(dKm, terrainM, n, htsM, hrsM);
  parts.hstdM = se.hstdM;
  parts.hsrdM = se.hsrdM;
  const double hts = htsM - se.hstdM, hrs = hrsM - se.hsrdM; // eq 38
  parts.smoothBullingtonDb =
      FlatBullingtonLossDb(dKm, n, hts, hrs, wavelengthM, kFactor);
  parts.sphericalDb = SphericalEarthLossDb(dKm[n - 1] - dKm[0], hts, hrs,
                                           kFactor * base::kEarthRadiusKm,
                                           frequencyGHz, wavelengthM, settings);
  parts.totalDb = parts.bullingtonDb +
                  std::max(parts.sphericalDb - parts.smoothBullingtonDb, 0.0);
  return parts;
}

} // namespace

const char *Name(DiffractionModel model) {
  return model == DiffractionModel::Bullington ? "bullington"
                                               : "delta-bullington";
}

const char *Title(DiffractionModel model) {
  return model == DiffractionModel::Bullington ? "Bullington"
                                               : "delta-Bullington";
}

SmoothEarth SmoothEarthFromTerms(double totalKm, double v1, double v2,
                                 double hObsM, double alphaObt, double alphaObr,
                                 double groundTxM, double groundRxM) {
  const double d2 = totalKm * totalKm;
  double hst = (2 * v1 * totalKm - v2) / d2; // eq 163
  double hsr = (v2 - v1 * totalKm) / d2;     // eq 164
  if (hObsM > 0) {                           // eq 166
    const double sum = alphaObt + alphaObr;
    hst -= hObsM * alphaObt / sum;
    hsr -= hObsM * alphaObr / sum;
  }
  return {std::min(hst, groundTxM), std::min(hsr, groundRxM)}; // eq 167
}

SmoothEarth SmoothEarthHeights(const double *dKm, const double *hM,
                               std::size_t n, double htsM, double hrsM) {
  const SmoothEarthTerms t = ScanSmoothEarth(dKm, hM, n, htsM, hrsM);
  return SmoothEarthFromTerms(dKm[n - 1] - dKm[0], t.v1, t.v2, t.hObs,
                              t.alphaObt, t.alphaObr, hM[0], hM[n - 1]);
}

double SphericalEarthLossDb(double d, double hte, double hre, double ae,
                            double frequencyGHz, double wavelengthM,
                            const DiffractionSettings &settings) {
  const double sqrtTe = std::sqrt(hte), sqrtRe = std::sqrt(hre);
  // Eq 23: sqrt(2 ae) (sqrt(0.001 hte) + sqrt(0.001 hre)).
  const double dlos = std::sqrt(2 * ae) * std::sqrt(0.001) * (sqrtTe + sqrtRe);
  if (d >= dlos)
    return FirstTermDb(d, hte, hre, ae, frequencyGHz, settings);

  // Eq 25: where the ray between the antennas passes the earth closest.
  const double c = (hte - hre) / (hte + hre);
  const double m = 250 * d * d / (ae * (hte + hre));
  const double arg = 1.5 * c * std::sqrt(3 * m / ((m + 1) * (m + 1) * (m + 1)));
  const double b =
      2 * std::sqrt((m + 1) / (3 * m)) *
      std::cos(base::kPi / 3 + std::acos(std::clamp(arg, -1.0, 1.0)) / 3);
  const double dse1 = d / 2 * (1 + b);
  const double dse2 = d - dse1;
  // Eq 26-27: that clearance against the one the path needs.
  const double hse = ((hte - 500 * dse1 * dse1 / ae) * dse2 +
                      (hre - 500 * dse2 * dse2 / ae) * dse1) /
                     d;
  const double hreq = 17.456 * std::sqrt(dse1 * dse2 * wavelengthM / d);
  if (hse > hreq)
    return 0;
  // Eq 28 with the radius that puts the horizon at the path's end.
  const double aem = 500 * (d / (sqrtTe + sqrtRe)) * (d / (sqrtTe + sqrtRe));
  const double ldft = FirstTermDb(d, hte, hre, aem, frequencyGHz, settings);
  // A gain from the first term would be the formula's artefact, not a path's.
  return ldft < 0 ? 0 : (1 - hse / hreq) * ldft;
}

DiffractionParts DiffractionLoss(const double *dKm, const double *hM,
                                 std::size_t n, double htsM, double hrsM,
                                 double frequencyGHz, double wavelengthM,
                                 double kFactor,
                                 const DiffractionSettings &settings) {
  return Combine(dKm, hM, hM, n, htsM, hrsM, frequencyGHz, wavelengthM, kFactor,
                 settings);
}

DiffractionParts DiffractionLoss(const double *dKm, const double *hM,
                                 const double *terrainM, std::size_t n,
                                 double htsM, double hrsM, double frequencyGHz,
                                 double wavelengthM, double kFactor,
                                 const DiffractionSettings &settings) {
  return Combine(dKm, hM, terrainM, n, htsM, hrsM, frequencyGHz, wavelengthM,
                 kFactor, settings);
}

} // namespace propagation
