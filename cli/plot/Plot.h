#pragma once

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace cli {

struct PlotPoint {
  double x;
  double freeSpaceMetres;
  double actualMetres;
};

// One pair of curves: all of them, or those of one value of a second sweep.
struct PlotCurves {
  std::string label; // "" for a single pair, else e.g. "tx-gain = 3 dB"
  std::vector<PlotPoint> points;
};

struct PlotData {
  std::string xTitle;   // the swept figure with its unit
  std::string subtitle; // the fixed figures with their units
  std::vector<PlotCurves> curves;
};

// Draws the distances against the swept figure on a logarithmic distance
// axis, with the search's 100 km cap as a line, into FILE.svg or FILE.png.
// Needs no display. Loads the plot module on first use. Returns "" or what
// went wrong.
std::string WritePlot(const std::string &path, const PlotData &data);

// Whether the plot module can be loaded.
bool PlotsAvailable();

// The module's entry: the drawing itself.
using SweepPlotFunction = void(const PlotData &data, const std::string &path,
                               std::string &error);
constexpr const char *kPlotModule = "linkbudget-plot";
constexpr const char *kSweepPlotSymbol = "linkbudget_plot_sweep";

enum class PlotType { Svg, Png, Unknown };
// By the file name's ending, in any case.
inline PlotType PlotTypeOf(const std::string &path) {
  const auto endsWith = [&path](const char *suffix) {
    const std::size_t n = std::strlen(suffix);
    return path.size() > n &&
           strcasecmp(path.c_str() + path.size() - n, suffix) == 0;
  };
  return endsWith(".svg")   ? PlotType::Svg
         : endsWith(".png") ? PlotType::Png
                            : PlotType::Unknown;
}

} // namespace cli
