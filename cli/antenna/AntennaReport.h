#pragma once

#include "antenna/Measure.h"
#include "antenna/Pattern.h"

#include <string>

namespace cli {

// What "linkbudget-cli antenna" prints of a pattern: the header as the file
// gives it, then the figures measured from the cuts. Figures to 0.01.
std::string AntennaText(const std::string &file, const antenna::Pattern &p,
                        const antenna::Measured &m);
// The same as one JSON object; figures the file lacks are null.
std::string AntennaJson(const std::string &file, const antenna::Pattern &p,
                        const antenna::Measured &m);

// The plot's subtitle: the measured figures on one line.
std::string AntennaSummary(const antenna::Measured &m);

} // namespace cli
