#include "Diffraction.h"

#include "DeltaBullington.h"

#include <algorithm>
#include <cmath>

namespace propagation {

namespace {

constexpr double kEarthRadiusKm = 6371;

// Eq 14-21 in one pass: the slopes from both ends (Stim, Srim) and, while
// the path may still be in sight (Stim below Str), the largest v.
template <class Height>
double Bullington(const double *d, Height height, std::size_t n, double hts,
                  double hrs, double wavelengthM, double kFactor) {
  if (n < 3)
    return 0;
  const double total = d[n - 1] - d[0];
  const double ce = 1 / (kFactor * kEarthRadiusKm);
  const double str = (hrs - hts) / total;
  const auto nu = [&](double h, double di) {
    return (h - (hts * (total - di) + hrs * di) / total) *
           std::sqrt(0.002 * total / (wavelengthM * di * (total - di)));
  };

  double stim = -HUGE_VAL, srim = -HUGE_VAL, vmax = -HUGE_VAL;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double di = d[i] - d[0];
    // The height with the earth's bulge, in m, over a chord between the
    // ends; d in km, so the bulge's 1/2 becomes 500.
    const double raised = height(i) + 500 * ce * di * (total - di);
    stim = std::max(stim, (raised - hts) / di);
    srim = std::max(srim, (raised - hrs) / (total - di));
    // Once a point rises above the line of sight, v is not needed.
    if (stim < str)
      vmax = std::max(vmax, nu(raised, di));
  }

  double luc;
  if (stim < str) {
    luc = KnifeEdgeLossDb(vmax);
  } else if (!(stim + srim > 0)) {
    // Both slopes 0 together: the highest point grazes the line between
    // the antennas, v = 0, and the crossing point is undefined.
    luc = KnifeEdgeLossDb(0);
  } else {
    const double dbp = (hrs - hts + srim * total) / (stim + srim);
    luc = KnifeEdgeLossDb(nu(hts + stim * dbp, dbp));
  }
  return BullingtonFromKnifeEdgeDb(luc, total);
}

} // namespace

double KnifeEdgeLossDb(double v) {
  if (!(v > -0.78))
    return 0;
  const double u = v - 0.1;
  return 6.9 + 20 * std::log10(std::sqrt(u * u + 1) + u);
}

double BullingtonFromKnifeEdgeDb(double knifeEdgeDb, double totalKm) {
  return knifeEdgeDb + (1 - std::exp(-knifeEdgeDb / 6)) * (10 + 0.02 * totalKm);
}

double BullingtonLossDb(const std::vector<double> &d,
                        const std::vector<double> &h, double hts, double hrs,
                        double wavelengthM, double kFactor) {
  return BullingtonLossDb(d.data(), h.data(), std::min(d.size(), h.size()), hts,
                          hrs, wavelengthM, kFactor);
}

double BullingtonLossDb(const double *dKm, const double *hM, std::size_t n,
                        double hts, double hrs, double wavelengthM,
                        double kFactor) {
  return Bullington(
      dKm, [hM](std::size_t i) { return hM[i]; }, n, hts, hrs, wavelengthM,
      kFactor);
}

double FlatBullingtonLossDb(const double *dKm, std::size_t n, double hts,
                            double hrs, double wavelengthM, double kFactor) {
  return Bullington(
      dKm, [](std::size_t) { return 0.0; }, n, hts, hrs, wavelengthM, kFactor);
}

} // namespace propagation
