#pragma once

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

constexpr std::size_t kFigureCount = 6;

constexpr std::array<Figure, kFigureCount> kFigures = {{
    {"tx-power", 'p', "TX", "tx_power", "transmit power", "dBm"},
    {"rx-sensitivity", 's', "RX", "rx_sensitivity", "receive sensitivity",
     "dBm"},
    {"frequency", 'f', "FREQ", "frequency", "frequency", "MHz"},
    {"environment-loss", 'e', "ENV", "environment_loss", "environment loss",
     "dB"},
    {"tx-gain", '\0', "GTX", "tx_gain", "transmit antenna gain", "dB"},
    {"rx-gain", '\0', "GRX", "rx_gain", "receive antenna gain", "dB"},
}};

constexpr int kFrequency = 2;

// The index of the figure an option or column name means, in any case, or
// -1.
int FigureIndex(const std::string &name);

} // namespace cli
