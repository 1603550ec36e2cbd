#pragma once

#include "Sweep.h"
#include "Writers.h"
#include "calculate/Calculate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The most points a plot draws, over both sweeps: a plot holds them all.
constexpr std::uint64_t kMaxPlotPoints = 100000;

struct Settings {
  Layout layout;
  bool batch = false;
  std::vector<Sweep> sweeps;
  FieldTexts figures; // a swept figure's text is set by the sweep
  std::string plot;
};

// Reads the command line into settings. Returns the exit code when the run
// ends here: 0 after --help or --version, 1 when printing them failed, 2 on
// a usage error (reported).
std::optional<int> ParseCommandLine(int argc, char **argv, Settings &settings);

} // namespace cli
