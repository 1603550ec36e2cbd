#pragma once

// What the terrain subcommands (path, coverage) read alike from the command
// line: numbers, sites, heights, the k-factor, the diffraction model and the
// six figures. Declared once here so that both take the same options with
// the same checks and messages.

#include "Figures.h"
#include "path/Antenna.h"
#include "path/Clutter.h"
#include "path/Path.h"
#include "path/Zones.h"
#include "propagation/DeltaBullington.h"
#include "propagation/ItuMaps.h"

#include <CLI/CLI.hpp>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// A decimal number with "." whatever the locale, all of the text but
// blanks around it, with one sign at most: the one syntax of sites,
// heights, k and the batch's columns.
std::optional<double> Number(const std::string &text);

// A decimal or a fraction such as "4/3", each side as Number reads it.
std::optional<double> Fraction(const std::string &text);

// "LAT,LON" in range into `site`; returns "" or why not.
std::string ParseSite(const std::string &text, path::Site &site);

// Checks an option's value as ParseSite reads it.
CLI::Validator SiteCheck();

// A number in [low, high]; `range` says so in the message ("must be ...").
CLI::Validator Within(double low, double high, const char *range);

// An antenna height: from 0 to path::kMaxAntennaHeightM.
CLI::Validator HeightCheck();

// The k-factor: "4/3" as well as decimals, from path::kMinKFactor to
// path::kMaxKFactor, turned into the quotient in full.
CLI::Validator FractionTransform();

// An option read by Number once `check` has passed its text: CLI11's own
// conversion would refuse the blanks Number allows, and read through long
// double.
CLI::Option *AddNumber(CLI::App &app, const std::string &name, double &into,
                       const std::string &description,
                       const CLI::Validator &check);

// --k-factor, checked as FractionTransform checks it, read by Fraction.
CLI::Option *AddKFactor(CLI::App &app, double &into);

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
                               propagation::DiffractionSettings &settings);

// The model a link is worked out with when none is asked for: the one the
// coverage map computes (diffraction), so that a cell checked with path
// gives the map's figure. P.1812 becomes the default of both once the map
// computes it.
path::Model DefaultModel();

// --model and each model's settings (P.1812's, the ITM's, N0 shared),
// declared once for the terrain subcommands, and the files they name.
class ModelOptions {
public:
  // Declares the options; their values go into `request` as they are read.
  void Declare(CLI::App &app, path::Request &request);
  // After parsing: checks the options against each other (none of a
  // model other than an explicit --model's), opens the ITU
  // maps, the zone raster and the clutter raster with its table, and points
  // the request's settings at them. Throws UsageError.
  void Finish(path::Request &request);
  // The model asked for, or none (DefaultModel).
  const std::optional<path::Model> &Model() const { return model_; }
  // The files the options read, for base::OutputSet: (option, file).
  std::vector<std::pair<const char *, std::string>> Files() const;

private:
  void DeclareP1812(CLI::App &app, path::Request &request);
  void DeclareItm(CLI::App &app, path::Request &request);
  void DeclareItmArea(CLI::App &app, path::Request &request);

  std::optional<path::Model> model_;
  std::string ituMaps_, zones_, clutter_, clutterClasses_;
  std::optional<double> reliability_, confidence_;
  std::optional<double> permittivity_, conductivity_;
  std::string ground_;
  CLI::Option *percentages_[3] = {};
  CLI::Option *deltaN_ = nullptr, *n0_ = nullptr;
  std::vector<CLI::Option *> p1812Only_, itmOnly_, itmAreaOnly_;
  std::unique_ptr<propagation::ItuMaps> maps_;
  std::unique_ptr<path::ZoneMap> zoneMap_;
  std::unique_ptr<path::ClutterMap> clutterMap_;
};

// Directional antennas: --tx-antenna FILE, --tx-azimuth DEG and
// --tx-tilt DEG, and with a receiver the same for RX. A pattern gives its
// end's gain: the gain figure of that end is refused beside it.
class AntennaOptions {
public:
  void Declare(CLI::App &app, bool receiver);
  // After parsing: checks them against each other (an antenna needs its
  // azimuth; an azimuth or tilt its antenna) and reads the patterns, each
  // file once. Throws UsageError naming the option.
  void Finish();
  // The antennas, or none.
  const std::shared_ptr<const path::Antenna> &Tx() const {
    return ends_[0].antenna;
  }
  const std::shared_ptr<const path::Antenna> &Rx() const {
    return ends_[1].antenna;
  }
  // The options that give a pattern whose end's gain figure (by its index
  // in the budget) is then refused: ("--tx-antenna", 4), ...
  std::vector<std::pair<const char *, std::size_t>> GainsGiven() const;
  // The files the options read, for base::OutputSet: (option, file).
  std::vector<std::pair<const char *, std::string>> Files() const;

private:
  struct End {
    const char *file, *azimuth, *tilt; // the options' names
    std::size_t gainFigure;            // in the budget's order
    std::string pattern;
    std::optional<double> azimuthDeg, tiltDeg;
    std::shared_ptr<const path::Antenna> antenna;
  };
  End ends_[2] = {
      {"--tx-antenna", "--tx-azimuth", "--tx-tilt", 4, {}, {}, {}, {}},
      {"--rx-antenna", "--rx-azimuth", "--rx-tilt", 5, {}, {}, {}, {}}};
  bool receiver_ = false;
  path::PatternFiles patterns_;
};

} // namespace cli
