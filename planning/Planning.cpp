#include "Planning.h"

#include <cmath>
#include <limits>

namespace planning {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFreeSpaceConstantDb = 32.44;
constexpr double kFresnelFactor = 8.657;

// Hundredths as a fixed two-decimal text rounds them: the double times 100
// is exact in extended precision, rounded ties to even.
double AsPrinted(double value) {
  const long double scaled = static_cast<long double>(value) * 100;
  if (!(std::fabs(scaled) < 0x1p62L))
    return value;
  return static_cast<double>(std::llrint(scaled)) / 100;
}

} // namespace

double FreeSpacePathLossDb(double metres, double megahertz) {
  if (!(metres > 0) || !(megahertz > 0))
    return kNaN;
  return kFreeSpaceConstantDb + 20 * std::log10(megahertz) +
         20 * std::log10(metres / 1000);
}

double FresnelRadiusMetres(double metres, double megahertz) {
  if (!(metres > 0) || !(megahertz > 0))
    return kNaN;
  return kFresnelFactor * std::sqrt((metres / 1000) / (megahertz / 1000));
}

Verdict Judge(double marginDb, double fadeMarginDb) {
  if (std::isnan(marginDb) || std::isnan(fadeMarginDb))
    return Verdict::Unknown;
  const double margin = AsPrinted(marginDb);
  if (margin >= AsPrinted(fadeMarginDb))
    return Verdict::Clear;
  return margin >= 0 ? Verdict::Marginal : Verdict::Fails;
}

const char *VerdictName(Verdict verdict) {
  switch (verdict) {
  case Verdict::Clear:
    return "clear";
  case Verdict::Marginal:
    return "marginal";
  case Verdict::Fails:
    return "fails";
  case Verdict::Unknown:
    break;
  }
  return "";
}

} // namespace planning
