/*
 * Looks up the sweep plotter in the plot module on each call. PlotsAvailable only tests that
 * lookup, and WritePlot returns whatever error text the lookup or the plotter left.
 */
#include "Modules.h"
#include "cli/plot/Plot.h"

namespace cli {

namespace {

SweepPlotFunction *SweepPlotter(std::string &error) {
  return ModuleFunction<SweepPlotFunction>(kPlotModule, kSweepPlotSymbol,
                                           error);
}

} // namespace

bool PlotsAvailable() {
  std::string error;
  return SweepPlotter(error) != nullptr;
}

std::string WritePlot(const std::string &path, const PlotData &data) {
  std::string error;
  if (SweepPlotFunction *plot = SweepPlotter(error))
    plot(data, path, error);
  return error;
}

} // namespace cli
