#pragma once

// The six budget figures' column names, in their field order (transmit
// power, receive sensitivity, frequency, environment loss, transmit gain,
// receive gain): one list for the command line's table of figures, the
// sites file's columns and a coverage map's metadata keys.

#include <array>
#include <cstddef>

namespace planning {

constexpr std::size_t kFigureCount = 6;

constexpr std::array<const char *, kFigureCount> kFigureColumns = {
    "tx_power",         "rx_sensitivity", "frequency",
    "environment_loss", "tx_gain",        "rx_gain"};

} // namespace planning
