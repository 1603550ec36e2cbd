#pragma once

#include <array>
#include <string>

namespace cli {

// An antenna pattern's two cuts as the plot module draws them: polar
// diagrams side by side in dB below the peak. The horizontal cut has its
// boresight up and turns clockwise, as on a map; the vertical cut has the
// horizon ahead to the right and straight down at the bottom.
struct PolarPlotData {
  std::string title;    // the pattern's name
  std::string subtitle; // its peak gain, beam widths, front-to-back
  std::array<double, 360> horizontal{}, vertical{}; // dB below the peak
};

// The plot module's entry: draws the cuts into FILE.svg or FILE.png
// without a display; `error` is "" or what went wrong.
using PolarPlotFunction = void(const PolarPlotData &data,
                               const std::string &file, std::string &error);
constexpr const char *kPolarPlotSymbol = "linkbudget_plot_polar";

} // namespace cli
