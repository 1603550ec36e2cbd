#include "Diffraction.h"

#include "Bullington.h"
#include "DeltaBullington.h"

#include <algorithm>
#include <cmath>

namespace propagation {

namespace {

// Stim, Srim and, while the path may still be in sight (Stim below Str),
// the largest v in one pass over the profile.
template <class Height>
double Bullington(const double *d, Height height, std::size_t n, double hts,
                  double hrs, double wavelengthM, double kFactor) {
  if (n < 3)
    return 0;
  const BullingtonPath path(d[n - 1] - d[0], hts, hrs, wavelengthM,
                            EarthCurvaturePerKm(kFactor));
  double stim = -HUGE_VAL, srim = -HUGE_VAL, vmax = -HUGE_VAL;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double di = d[i] - d[0];
    const double raised = path.Raised(height(i), di);
    stim = std::max(stim, path.TxSlope(raised, di));
    srim = std::max(srim, path.RxSlope(raised, di));
    // Once a point rises above the line of sight, v is not needed.
    if (path.InSight(stim))
      vmax = std::max(vmax, path.Nu(raised, di));
  }
  return path.InSight(stim) ? path.InSightDb(vmax)
                            : path.BeyondSightDb(stim, srim);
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
