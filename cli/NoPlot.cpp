// Plots in a build without Qt Charts.
#include "Plot.h"

namespace cli {

bool PlotsAvailable() { return false; }

std::string WritePlot(const std::string &, const PlotData &) {
  return "this build of linkbudget-cli cannot draw plots (no Qt Charts)";
}

} // namespace cli
