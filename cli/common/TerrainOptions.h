#pragma once

// What the terrain subcommands (path, coverage) read alike from the command
// line: numbers, sites, heights, the k-factor, the diffraction model and the
// six figures. Declared once here so that both take the same options with
// the same checks and messages.

#include "Figures.h"
#include "path/DeltaBullington.h"
#include "path/Path.h"

#include <CLI/CLI.hpp>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// A decimal number with "." whatever the locale, all of the text but
// blanks around it.
std::optional<double> Number(const std::string &text);

// "LAT,LON" in range into `site`; returns "" or why not.
std::string ParseSite(const std::string &text, path::Site &site);

// Checks an option's value as ParseSite reads it.
CLI::Validator SiteCheck();

// A number in [low, high]; `range` says so in the message ("must be ...").
CLI::Validator Within(double low, double high, const char *range);

// "4/3" as well as decimals, above 0, turned into the quotient in full.
CLI::Validator FractionTransform();

// The figure in field order of the budget.
double &FigureOf(path::Budget &budget, std::size_t index);

// A figure read as the plain calculation reads it; throws UsageError
// naming the figure.
double ReadFigure(std::size_t index, const std::string &text);

// The six figures, by name (--tx-power, -p, ...) or by position, not both.
class FigureOptions {
public:
  // Declares the named options and the positional "figures".
  void Declare(CLI::App &app);
  // Sets the given figures in `budget`; returns which were given. Throws
  // UsageError for figures both by name and by position, another count
  // than six by position, or a figure that is not a number.
  std::array<bool, kFigureCount> Read(path::Budget &budget) const;

private:
  std::array<std::string, kFigureCount> named_;
  std::array<CLI::Option *, kFigureCount> options_{};
  std::vector<std::string> positional_;
};

// "--tx-power, --frequency": the figures not given, or "".
std::string MissingFigures(const std::array<bool, kFigureCount> &given);

// --diffraction delta-bullington|bullington, --sea-fraction W and
// --polarization horizontal|vertical into `settings`.
void DeclareDiffractionOptions(CLI::App &app,
                               path::DiffractionSettings &settings);

} // namespace cli
