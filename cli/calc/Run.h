#pragma once

#include "Options.h"

namespace cli {

// Runs the calculations the settings ask for and writes their records;
// returns the exit code.
int Run(const Settings &settings);

} // namespace cli
