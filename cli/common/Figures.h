#pragma once

#include "planning/FigureColumns.h"

#include <array>
#include <string>

namespace cli {

// The six figures in field order: how options, columns, sweeps and plots
// name them.
struct Figure {
  const char *option; // "tx-power": --tx-power, --sweep tx-power=...
  char shortOption;   // 'p': -p; '\0' for none
  const char *place;  // "TX": its place among the positional figures
  const char *column; // "tx_power"
  const char *title;  // "transmit power", an axis title before its unit
  const char *unit;   // "dBm"
};

constexpr std::size_t kFigureCount = planning::kFigureCount;

// The columns from planning's list, which the coverage library shares.
constexpr std::array<Figure, kFigureCount> kFigures = {{
    {"tx-power", 'p', "TX", planning::kFigureColumns[0], "transmit power",
     "dBm"},
    {"rx-sensitivity", 's', "RX", planning::kFigureColumns[1],
     "receive sensitivity", "dBm"},
    {"frequency", 'f', "FREQ", planning::kFigureColumns[2], "frequency", "MHz"},
    {"environment-loss", 'e', "ENV", planning::kFigureColumns[3],
     "environment loss", "dB"},
    {"tx-gain", '\0', "GTX", planning::kFigureColumns[4],
     "transmit antenna gain", "dB"},
    {"rx-gain", '\0', "GRX", planning::kFigureColumns[5],
     "receive antenna gain", "dB"},
}};

constexpr int kFrequency = 2;

// The index of the figure an option or column name means, in any case, or
// -1.
int FigureIndex(const std::string &name);

} // namespace cli
