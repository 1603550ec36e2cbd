#pragma once

#include <array>
#include <string>

namespace cli {

// The six figures in field order, as options name them and as columns.
struct Figure {
  const char *option; // "tx-power": --tx-power, --sweep tx-power=...
  const char *column; // "tx_power"
};

constexpr std::array<Figure, 6> kFigures = {{
    {"tx-power", "tx_power"},
    {"rx-sensitivity", "rx_sensitivity"},
    {"frequency", "frequency"},
    {"environment-loss", "environment_loss"},
    {"tx-gain", "tx_gain"},
    {"rx-gain", "rx_gain"},
}};

// The index of the figure an option or column name means, or -1.
inline int FigureIndex(const std::string &name) {
  for (std::size_t i = 0; i < kFigures.size(); ++i)
    if (name == kFigures[i].option || name == kFigures[i].column)
      return static_cast<int>(i);
  return -1;
}

} // namespace cli
