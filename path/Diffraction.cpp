#include "Diffraction.h"

#include <algorithm>
#include <cmath>

namespace path {

namespace {
constexpr double kEarthRadiusKm = 6371;
}

double KnifeEdgeLossDb(double v) {
  if (!(v > -0.78))
    return 0;
  const double u = v - 0.1;
  return 6.9 + 20 * std::log10(std::sqrt(u * u + 1) + u);
}

double BullingtonLossDb(const std::vector<double> &d,
                        const std::vector<double> &h, double hts, double hrs,
                        double wavelengthM, double kFactor) {
  const std::size_t n = d.size();
  if (n < 3)
    return 0;
  const double total = d[n - 1] - d[0];
  const double ce = 1 / (kFactor * kEarthRadiusKm);
  // Heights of the interior points with the earth's bulge, in m, over a
  // chord between the ends; d in km, so the bulge's 1/2 becomes 500.
  const auto raised = [&](std::size_t i) {
    const double di = d[i] - d[0];
    return h[i] + 500 * ce * di * (total - di);
  };
  const auto nu = [&](double height, double di) {
    return (height - (hts * (total - di) + hrs * di) / total) *
           std::sqrt(0.002 * total / (wavelengthM * di * (total - di)));
  };

  double stim = -HUGE_VAL;
  for (std::size_t i = 1; i + 1 < n; ++i)
    stim = std::max(stim, (raised(i) - hts) / (d[i] - d[0]));
  const double str = (hrs - hts) / total;

  double luc;
  if (stim < str) {
    double vmax = -HUGE_VAL;
    for (std::size_t i = 1; i + 1 < n; ++i)
      vmax = std::max(vmax, nu(raised(i), d[i] - d[0]));
    luc = KnifeEdgeLossDb(vmax);
  } else {
    double srim = -HUGE_VAL;
    for (std::size_t i = 1; i + 1 < n; ++i)
      srim = std::max(srim, (raised(i) - hrs) / (total - (d[i] - d[0])));
    // Both slopes 0 together: the highest point grazes the line between
    // the antennas, v = 0, and the crossing point is undefined.
    if (!(stim + srim > 0)) {
      luc = KnifeEdgeLossDb(0);
    } else {
      const double dbp = (hrs - hts + srim * total) / (stim + srim);
      luc = KnifeEdgeLossDb(nu(hts + stim * dbp, dbp));
    }
  }
  return luc + (1 - std::exp(-luc / 6)) * (10 + 0.02 * total);
}

} // namespace path
