#include "Evaluation.h"

#include "cli/common/Figures.h"
#include "cli/common/Program.h"
#include "cli/common/Text.h"
#include "rtl/Convert.h"
#include "rtl/Exceptions.h"
#include "rtl/Log10.h"

#include <cmath>

namespace cli {

namespace {

// Set by the logarithm's report, which Calculate does not raise: a zero or
// negative frequency would otherwise give a capped or failed distance that
// does not say why.
bool log10Reported = false;

void CaptureLog10Reports() {
  static const bool installed = [] {
    rtl::SetLog10ErrorHandler(
        [](const std::string &) { log10Reported = true; });
    return true;
  }();
  (void)installed;
  log10Reported = false;
}

DistanceStatus StatusOf(float metres) {
  if (metres >= kCapMetres)
    return DistanceStatus::AtCap;
  static const float kFirst = GridValue(0);
  if (metres <= kFirst)
    return DistanceStatus::BelowGrid;
  return DistanceStatus::Ok;
}

// Converts the figures in Calculate's order, so that the first failure is
// the one Calculate would raise, and names it. Returns false on a failure.
bool ConvertFigures(Record &r, FieldValues &values) {
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    if (r.inputs[i].empty()) {
      r.error = std::string(kFigures[i].option) + ": empty";
      return false;
    }
  }
  static const std::size_t kOrder[kFigureCount] = {0, 1, 2, 4, 5, 3};
  for (const std::size_t i : kOrder) {
    try {
      values[i] = ConvertField(r.inputs[i]);
    } catch (const rtl::Exception &e) {
      r.error = std::string(kFigures[i].option) + ": " + e.Message();
      return false;
    }
  }
  return true;
}

void AddPlanning(Record &r, const Planning &planning) {
  const double mhz = r.values.Frequency;
  r.freeSpaceBudgetMetres = std::pow(10.0, r.values.FreeSpaceLogDistance);
  r.actualBudgetMetres = std::pow(10.0, r.values.ActualLogDistance);
  r.freeSpaceFresnel =
      planning::FresnelRadiusMetres(r.outcome.freeSpaceMetres, mhz);
  r.actualFresnel = planning::FresnelRadiusMetres(r.outcome.actualMetres, mhz);
  if (!planning.at)
    return;
  const double budget = static_cast<double>(r.values.TxPower) -
                        r.values.RxSensitivity + r.values.TxAntennaGain +
                        r.values.RxAntennaGain;
  const double pathLoss = planning::FreeSpacePathLossDb(planning.atMetres, mhz);
  r.pathLoss = AsPrinted2(pathLoss);
  r.freeSpaceMargin = AsPrinted2(budget - pathLoss);
  r.actualMargin = AsPrinted2(budget - pathLoss + r.values.EnvironmentLoss);
  r.atFresnel = planning::FresnelRadiusMetres(planning.atMetres, mhz);
  r.verdict = planning::Judge(r.actualMargin, planning.fadeMarginDb);
}

} // namespace

const char *StatusName(DistanceStatus status) {
  switch (status) {
  case DistanceStatus::Ok:
    return "ok";
  case DistanceStatus::AtCap:
    return "at_cap";
  case DistanceStatus::BelowGrid:
    return "below_grid";
  case DistanceStatus::Error:
    break;
  }
  return "error";
}

void Evaluate(Record &r, const Planning &planning) {
  r.failed = true;
  r.error.clear();
  r.values = {};
  r.freeSpaceStatus = r.actualStatus = DistanceStatus::Error;
  FieldValues values{};
  if (!ConvertFigures(r, values))
    return;
  CaptureLog10Reports();
  try {
    r.outcome = CalculateConverted(values);
  } catch (const rtl::Exception &e) {
    r.error = "link budget: " + e.Message();
  }
  if (log10Reported)
    r.error = std::string(kFigures[kFrequency].option) + ": must be above 0 " +
              kFigures[kFrequency].unit;
  if (!r.error.empty())
    return;
  r.failed = false;
  r.values = WorkingValues;
  r.freeSpaceStatus = StatusOf(r.outcome.freeSpaceMetres);
  r.actualStatus = StatusOf(r.outcome.actualMetres);
  AddPlanning(r, planning);
}

} // namespace cli
