/*
 * Computes the upper-tail normal probability Q(z) exactly, and its inverse by a rational
 * approximation that folds x above 0.5 onto 1 - x and negates the result.
 */
#include "NormalDistribution.h"

#include <cmath>

namespace propagation {

double InverseComplementaryNormal(double x) {
  // The negated test also turns a NaN input into NaN.
  if (!(x > 0 && x < 1))
    return std::nan("");
  // The approximation holds on (0, 0.5]; the distribution's symmetry
  // gives the rest.
  const double y = x <= 0.5 ? x : 1 - x;
  constexpr double c0 = 2.515516698, c1 = 0.802853, c2 = 0.010328;
  constexpr double d1 = 1.432788, d2 = 0.189269, d3 = 0.001308;
  const double t = std::sqrt(-2 * std::log(y));
  const double xi =
      ((c2 * t + c1) * t + c0) / (((d3 * t + d2) * t + d1) * t + 1);
  const double q = t - xi;
  // For example, x = 0.9 folds to y = 0.1, giving t ≈ 2.146, xi ≈ 0.864 and q ≈ 1.282, so the
  // result is ≈ -1.282.
  return x <= 0.5 ? q : -q;
}

double ComplementaryNormal(double z) {
  return 0.5 * std::erfc(z / std::sqrt(2.0));
}

} // namespace propagation
