/*
 * Turns command-line text into the numbers, sites and request settings the subcommands use,
 * through CLI11 options whose validators check the text before the callbacks read it.
 * FigureOptions reads the six link figures either by name or by position. ModelOptions declares
 * each propagation model's options and records which belong to which model; its Finish refuses
 * options the chosen model would ignore, resolves the combined settings and loads the map and
 * clutter files. AntennaOptions pairs pattern files with their pointing. Declare must run before
 * parsing and Finish after it.
 */
#include "TerrainOptions.h"

#include "Program.h"
#include "rtl/Convert.h"
#include "rtl/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace cli {

// Reads a whole decimal number, with spaces allowed around it; anything else, a non-finite value
// included, gives nothing.
std::optional<double> Number(const std::string &text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return std::nullopt;
  const std::size_t last = text.find_last_not_of(' ') + 1;
  const char *begin = text.data() + first, *end = text.data() + last;
  // from_chars takes no plus sign, so one is stepped over. Then "+-5" is refused rather than read
  // as -5, and a lone "+" leaves an empty range that from_chars rejects.
  if (*begin == '+' && ++begin != end && *begin == '-')
    return std::nullopt;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // ptr must reach the end, so "12abc" is refused; "1e999" fails through ec, and "inf" or "nan"
  // parse but fail isfinite.
  if (ec != std::errc() || ptr != end || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string ParseSite(const std::string &text, path::Site &site) {
  // Splits at the first comma, so "51.5,-0.1" gives 51.5 and -0.1. With no comma the longitude is
  // missing and the text is refused.
  const std::size_t comma = text.find(',');
  const std::optional<double> lat = Number(text.substr(0, comma));
  const std::optional<double> lon = comma == std::string::npos
                                        ? std::nullopt
                                        : Number(text.substr(comma + 1));
  if (!lat || !lon)
    return "'" + text + "' is not LAT,LON in decimal degrees";
  // The range messages quote the text as given, not the parsed value.
  if (!(*lat >= -90 && *lat <= 90))
    return "latitude " + text.substr(0, comma) + " is outside -90..90";
  if (!(*lon >= -180 && *lon <= 180))
    return "longitude " + text.substr(comma + 1) + " is outside -180..180";
  site = {*lat, *lon};
  return "";
}

// Only validates: the site parsed here is thrown away, and the text is left unchanged for the
// option's own reading.
CLI::Validator SiteCheck() {
  return CLI::Validator(
      [](std::string &text) {
        path::Site site;
        return ParseSite(text, site);
      },
      "");
}

// range is kept as a pointer inside the validator, so it must outlive the option; every call here
// passes a string literal.
CLI::Validator Within(double low, double high, const char *range) {
  return CLI::Validator(
      [low, high, range](std::string &text) -> std::string {
        const std::optional<double> value = Number(text);
        if (!value)
          return "'" + text + "' is not a number";
        if (!(*value >= low && *value <= high))
          return std::string("must be ") + range;
        return "";
      },
      "");
}

// Reads N or N/M, where a missing slash means a divisor of 1 and an unreadable or zero divisor
// gives nothing. For example, "4/3" gives about 1.3333.
std::optional<double> Fraction(const std::string &text) {
  const std::size_t slash = text.find('/');
  const std::optional<double> top = Number(text.substr(0, slash));
  const std::optional<double> bottom =
      slash == std::string::npos ? 1.0 : Number(text.substr(slash + 1));
  if (!top || !bottom || *bottom == 0)
    return std::nullopt;
  return *top / *bottom;
}

CLI::Validator HeightCheck() {
  return Within(0, path::kMaxAntennaHeightM, "from 0 to 10000 m");
}

CLI::Validator FractionTransform() {
  return CLI::Validator(
      [](std::string &text) {
        const std::optional<double> k = Fraction(text);
        if (!k)
          return "'" + text + "' is not a number or a fraction";
        // Names what was given: the quotient of "1e300/1e-300" is inf.
        if (!(*k >= path::kMinKFactor && *k <= path::kMaxKFactor))
          return text + " is outside 0.1..100";
        // In full: the quotient read back is the same double.
        char quotient[32];
        // With no precision, to_chars writes the shortest text that reads back as the same double.
        // So 4/3 becomes "1.3333333333333333", and the callback's Fraction of it yields this exact
        // k.
        const auto [end, ec] =
            std::to_chars(quotient, quotient + sizeof quotient, *k);
        if (ec != std::errc())
          return "'" + text + "' is out of range";
        // The validator rewrites the option's text, so AddKFactor's callback receives the
        // quotient, not the fraction.
        text.assign(quotient, end);
        return std::string();
      },
      "");
}

// The check runs before the callback, which is why the callback can dereference Number unguarded;
// any check passed here must refuse text that Number cannot read.
CLI::Option *AddNumber(CLI::App &app, const std::string &name, double &into,
                       const std::string &description,
                       const CLI::Validator &check) {
  return app
      .add_option_function<std::string>(
          name, [&into](const std::string &text) { into = *Number(text); },
          description)
      ->check(check);
}

CLI::Option *AddKFactor(CLI::App &app, double &into) {
  return app
      .add_option_function<std::string>(
          "--k-factor",
          [&into](const std::string &text) { into = *Fraction(text); },
          "effective earth radius factor")
      ->check(FractionTransform());
}

// The index order follows kFigures, from 0 for transmit power to 5 for receive gain; the index
// must be below kFigureCount.
double &FigureOf(path::Budget &budget, std::size_t index) {
  double *figures[] = {&budget.txPowerDbm,   &budget.rxSensitivityDbm,
                       &budget.frequencyMHz, &budget.environmentLossDb,
                       &budget.txGainDb,     &budget.rxGainDb};
  return *figures[index];
}

// Named and positional figures share this reader. A conversion error or a non-finite result
// becomes a UsageError prefixed with the option name, as in "tx-power: ...".
double ReadFigure(std::size_t index, const std::string &text) {
  const char *name = kFigures[index].option;
  double value = 0;
  try {
    value = static_cast<double>(rtl::StrToFloat(text));
  } catch (const rtl::Exception &e) {
    throw UsageError(std::string(name) + ": " + e.Message());
  }
  if (!std::isfinite(value))
    throw UsageError(std::string(name) + ": '" + text + "' is out of range");
  return value;
}

// Each figure gets its long option and, where it has one, its short letter, so the first becomes
// "--tx-power,-p". The positional "figures" collects the bare values.
void FigureOptions::Declare(CLI::App &app) {
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    const Figure &figure = kFigures[i];
    std::string names = std::string("--") + figure.option;
    if (figure.shortOption != '\0')
      names += std::string(",-") + figure.shortOption;
    // The Option pointers are kept so that Read can tell a given option from one that was never
    // used.
    options_[i] = app.add_option(names, named_[i], figure.title);
  }
  app.add_option("figures", positional_, "the figures in field order");
}

// Named values are parsed first, so a bad named value is reported before any clash with positional
// ones.
std::array<bool, kFigureCount> FigureOptions::Read(path::Budget &budget) const {
  std::array<bool, kFigureCount> given{};
  bool anyNamed = false;
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    given[i] = options_[i]->count() != 0;
    anyNamed = anyNamed || given[i];
    if (given[i])
      FigureOf(budget, i) = ReadFigure(i, named_[i]);
  }
  // Without positional values, the flags say which figures came by name, and MissingFigures names
  // the rest.
  if (positional_.empty())
    return given;
  if (anyNamed)
    throw UsageError("give the figures by position or by name, not both");
  // Positional figures are all or nothing: five values are refused rather than filling the first
  // five.
  if (positional_.size() != kFigureCount)
    throw UsageError("expected 6 figures (TX RX FREQ ENV GTX GRX), got " +
                     std::to_string(positional_.size()));
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    FigureOf(budget, i) = ReadFigure(i, positional_[i]);
    given[i] = true;
  }
  return given;
}

// Lists the absent figures as options: with tx-gain and rx-gain missing it gives "--tx-gain,
// --rx-gain", and it is empty when all were given.
std::string MissingFigures(const std::array<bool, kFigureCount> &given) {
  std::string missing;
  for (std::size_t i = 0; i < kFigureCount; ++i)
    if (!given[i])
      missing +=
          std::string(missing.empty() ? "--" : ", --") + kFigures[i].option;
  return missing;
}

namespace {

// One of the names, which `set` takes as its value.
template <typename Value>
CLI::Option *AddChoice(CLI::App &app, const char *name, const char *what,
                       std::vector<std::pair<std::string, Value>> choices,
                       Value &into) {
  // list only feeds the error message, such as "horizontal, vertical".
  std::string list;
  for (const auto &choice : choices)
    list += (list.empty() ? "" : ", ") + choice.first;
  return app
      .add_option_function<std::string>(
          name,
          [choices, &into](const std::string &text) {
            // The validator has already matched the text to a name, so the loop always assigns.
            for (const auto &[choiceName, value] : choices)
              if (text == choiceName)
                into = value;
          },
          what)
      ->check(CLI::Validator(
          [choices, list](std::string &text) -> std::string {
            for (const auto &choice : choices)
              if (text == choice.first)
                return "";
            return "'" + text + "' is not one of " + list;
          },
          ""));
}

} // namespace

void DeclareDiffractionOptions(CLI::App &app,
                               propagation::DiffractionSettings &settings) {
  // Each option writes straight into the settings, so an option left out keeps the caller's value.
  AddChoice<propagation::DiffractionModel>(
      app, "--diffraction", "diffraction model",
      {{"delta-bullington", propagation::DiffractionModel::DeltaBullington},
       {"bullington", propagation::DiffractionModel::Bullington}},
      settings.model);
  AddNumber(app, "--sea-fraction", settings.seaFraction,
            "share of the path over sea", Within(0, 1, "from 0 to 1"));
  AddChoice<propagation::Polarization>(
      app, "--polarization", "polarization",
      {{"horizontal", propagation::Polarization::Horizontal},
       {"vertical", propagation::Polarization::Vertical}},
      settings.polarization);
}

// The model used when --model is absent; Finish marks it "(the default)" in its refusals.
path::Model DefaultModel() { return path::Model::Diffraction; }

namespace {

// A percentage the ITM takes: strictly between 0 and 100. P.1812's
// narrower ranges are the library's check (path::ValidateModel), which
// names the model.
CLI::Validator PercentCheck() {
  // The bounds are strict: 0 and 100 themselves are refused.
  return CLI::Validator(
      [](std::string &text) -> std::string {
        const std::optional<double> value = Number(text);
        if (!value)
          return "'" + text + "' is not a number";
        if (!(*value > 0 && *value < 100))
          return "must be more than 0 and less than 100";
        return "";
      },
      "");
}

// A number that may be left unset.
CLI::Option *AddOptional(CLI::App &app, const std::string &name,
                         std::optional<double> &into,
                         const std::string &description,
                         const CLI::Validator &check) {
  // The target is optional, so Finish can tell an option left out from one given any value.
  return app
      .add_option_function<std::string>(
          name, [&into](const std::string &text) { into = *Number(text); },
          description)
      ->check(check);
}

// The ITM's grounds by name: relative permittivity and conductivity (S/m),
// the values customary with the algorithm.
struct Ground {
  const char *name;
  double permittivity, conductivityS;
};
// Finish copies the chosen ground's two values into the ITM request.
constexpr Ground kGrounds[] = {{"average", 15, 0.005},
                               {"poor", 4, 0.001},
                               {"good", 25, 0.02},
                               {"fresh-water", 81, 0.01},
                               {"sea-water", 81, 5}};

// A class table named by a file rather than a built-in's name.
bool IsTableFile(const std::string &classes) {
  // An empty name means no table, a built-in's exact name means that table, and any other text is
  // taken as a file path.
  const std::vector<std::string> &builtin = path::ClutterTable::BuiltinNames();
  return !classes.empty() &&
         std::find(builtin.begin(), builtin.end(), classes) == builtin.end();
}

} // namespace

void ModelOptions::Declare(CLI::App &app, path::Request &q) {
  // model_ stays empty unless --model is given, which lets Finish tell a chosen model from the
  // default.
  AddChoice<std::optional<path::Model>>(
      app, "--model", "propagation model",
      {{"p1812", path::Model::P1812},
       {"itm", path::Model::Itm},
       {"itm-area", path::Model::ItmArea},
       {"diffraction", path::Model::Diffraction}},
      model_);
  // The percentages both models take, as each reads them.
  percentages_[0] = app.add_option_function<std::string>(
                           "--time-percent",
                           [&q](const std::string &text) {
                             // One option sets both models' fields, so whichever model runs sees
                             // the percentage.
                             q.p1812.timePercent = *Number(text);
                             q.itm.variability.timePercent = *Number(text);
                           },
                           "time percentage")
                        ->check(PercentCheck());
  percentages_[1] = app.add_option_function<std::string>(
                           "--location-percent",
                           [&q](const std::string &text) {
                             q.p1812.locationPercent = *Number(text);
                             q.itm.variability.locationPercent = *Number(text);
                           },
                           "location percentage")
                        ->check(PercentCheck());
  // Left unset unless given, so Finish can see whether it clashes with --itu-maps.
  n0_ = AddOptional(app, "--n0", q.n0, "surface refractivity",
                    Within(200, 500, "from 200 to 500 N-units"));
  // Each model's own options, by model, for Finish to refuse under
  // another model.
  const auto added = [&app](std::size_t from) {
    // Slices off the options declared since the count taken just before, which relies on
    // get_options listing options in the order they were added.
    const std::vector<CLI::Option *> all = app.get_options();
    return std::vector<CLI::Option *>(
        all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
  };
  // Each count must be taken right before its Declare call; otherwise options from an earlier
  // group would be claimed by the next.
  std::size_t before = app.get_options().size();
  DeclareP1812(app, q);
  p1812Only_ = added(before);
  before = app.get_options().size();
  DeclareItm(app, q);
  itmOnly_ = added(before);
  before = app.get_options().size();
  DeclareItmArea(app, q);
  itmAreaOnly_ = added(before);
}

void ModelOptions::DeclareP1812(CLI::App &app, path::Request &q) {
  AddOptional(app, "--location-sigma", q.p1812.locationSigmaDb,
              "location variability sigma",
              Within(0, 1000, "from 0 to 1000 dB"));
  // Kept so that Finish can see whether --delta-n was given alongside --itu-maps.
  deltaN_ =
      AddNumber(app, "--delta-n", q.p1812.deltaN, "refractivity lapse rate",
                Within(0, 150, "from 0 to 150 N-units/km"));
  // --itu-maps, --zones and --clutter only store paths here; Finish opens them.
  app.add_option("--itu-maps", ituMaps_, "folder of DN50.TXT and N050.TXT");
  AddChoice<propagation::RadioZone>(app, "--zone", "radio-climatic zone",
                                    path::ZoneSpellings(), q.p1812.zone);
  app.add_option("--zones", zones_, "raster of zone codes");
  AddOptional(app, "--coast-distance-tx", q.p1812.coastDistanceTxKm,
              "transmitter's distance to the coast",
              Within(0, 100'000, "from 0 to 100000 km"));
  AddOptional(app, "--coast-distance-rx", q.p1812.coastDistanceRxKm,
              "receiver's distance to the coast",
              Within(0, 100'000, "from 0 to 100000 km"));
  app.add_option("--clutter", clutter_, "land-cover raster");
  app.add_option("--clutter-classes", clutterClasses_,
                 "class table: FILE.csv, worldcover or corine");
}

void ModelOptions::DeclareItm(CLI::App &app, path::Request &q) {
  // Only this call fills percentages_[2], which Finish reads, so Declare must have run first.
  percentages_[2] =
      AddNumber(app, "--situation-percent", q.itm.variability.situationPercent,
                "situation percentage", PercentCheck());
  // Reliability and confidence are held aside, not written to q, until Finish turns them into the
  // variability percentages.
  AddOptional(app, "--reliability", reliability_, "reliability",
              PercentCheck());
  AddOptional(app, "--confidence", confidence_, "confidence", PercentCheck());
  using propagation::itm::VariabilityMode;
  AddChoice<VariabilityMode>(app, "--variability-mode", "mode of variability",
                             {{"single", VariabilityMode::SingleMessage},
                              {"accidental", VariabilityMode::Accidental},
                              {"mobile", VariabilityMode::Mobile},
                              {"broadcast", VariabilityMode::Broadcast}},
                             q.itm.variability.mode);
  // disable_flag_override refuses a value given with the flag, such as
  // --no-location-variability=false, so the flag can only switch the setting on.
  app.add_flag("--no-location-variability",
               q.itm.variability.noLocationVariability,
               "no location variability")
      ->disable_flag_override();
  app.add_flag("--no-situation-variability",
               q.itm.variability.noSituationVariability,
               "no situation variability")
      ->disable_flag_override();
  using propagation::itm::Climate;
  AddChoice<Climate>(
      app, "--climate", "radio climate",
      {{"equatorial", Climate::Equatorial},
       {"continental-subtropical", Climate::ContinentalSubtropical},
       {"maritime-subtropical", Climate::MaritimeSubtropical},
       {"desert", Climate::Desert},
       {"continental-temperate", Climate::ContinentalTemperate},
       {"maritime-temperate-land", Climate::MaritimeTemperateLand},
       {"maritime-temperate-sea", Climate::MaritimeTemperateSea}},
      q.itm.climate);
  // Each ground name maps to itself; Finish looks the chosen name up in kGrounds.
  std::vector<std::pair<std::string, std::string>> grounds;
  for (const Ground &g : kGrounds)
    grounds.emplace_back(g.name, g.name);
  AddChoice<std::string>(app, "--ground", "ground", grounds, ground_);
  AddOptional(app, "--permittivity", permittivity_,
              "relative permittivity of the ground",
              Within(1, 100, "from 1 to 100"));
  AddOptional(app, "--conductivity", conductivity_,
              "conductivity of the ground, S/m",
              Within(0.00001, 100, "from 0.00001 to 100 S/m"));
}

void ModelOptions::DeclareItmArea(CLI::App &app, path::Request &q) {
  AddNumber(app, "--terrain-irregularity", q.itm.terrainIrregularityM,
            "terrain irregularity delta h, m",
            Within(0, 10'000, "from 0 to 10000 m"));
  using propagation::itm::Siting;
  // One list serves both ends.
  const std::vector<std::pair<std::string, Siting>> sitings = {
      {"random", Siting::Random},
      {"careful", Siting::Careful},
      {"very-careful", Siting::VeryCareful}};
  AddChoice<Siting>(app, "--tx-siting", "transmitter's siting", sitings,
                    q.itm.txSiting);
  AddChoice<Siting>(app, "--rx-siting", "receiver's siting", sitings,
                    q.itm.rxSiting);
}

// Lists the file paths given, each with the option that named it. A built-in class table is not a
// file and is left out.
std::vector<std::pair<const char *, std::string>> ModelOptions::Files() const {
  std::vector<std::pair<const char *, std::string>> files;
  if (!zones_.empty())
    files.emplace_back("--zones", zones_);
  if (!clutter_.empty())
    files.emplace_back("--clutter", clutter_);
  if (IsTableFile(clutterClasses_))
    files.emplace_back("--clutter-classes", clutterClasses_);
  return files;
}

void ModelOptions::Finish(path::Request &q) {
  // An option of a model other than the one the links are worked out with
  // would be ignored, the default's included.
  const path::Model model = model_.value_or(DefaultModel());
  // Each given option of a refused group throws, naming the option and the model in use.
  const auto refuse = [&](const std::vector<CLI::Option *> &options,
                          const char *whose) {
    for (const CLI::Option *option : options)
      if (option->count() != 0)
        throw UsageError(option->get_name() + " is " + whose +
                         ": not with --model " + path::Name(model) +
                         (model_ ? "" : " (the default)"));
  };
  // Each model refuses the groups it does not read. Diffraction refuses all three groups plus the
  // shared percentages and --n0; P.1812 refuses both ITM groups; the ITM refuses the area-mode
  // group; the ITM area mode refuses only P.1812's.
  if (model != path::Model::P1812)
    refuse(p1812Only_, "P.1812's");
  if (model != path::Model::Itm && model != path::Model::ItmArea)
    refuse(itmOnly_, "the ITM's");
  if (model != path::Model::ItmArea)
    refuse(itmAreaOnly_, "the ITM area mode's");
  if (model == path::Model::Diffraction)
    refuse({percentages_[0], percentages_[1], n0_}, "P.1812's and the ITM's");
  // --reliability and --confidence belong to the ITM group, so under any other model the refusal
  // above has already thrown.
  if ((reliability_ || confidence_) &&
      (percentages_[0]->count() != 0 || percentages_[1]->count() != 0 ||
       percentages_[2]->count() != 0))
    throw UsageError("give --reliability and --confidence, or the time, "
                     "location and situation percentages, not both");
  // Whichever of the pair is missing counts as 50.
  if (reliability_ || confidence_)
    propagation::itm::SetReliabilityConfidence(
        q.itm.variability, reliability_.value_or(50), confidence_.value_or(50));
  // The two ways of giving the ground are exclusive, so a preset's values stand alone.
  if (!ground_.empty() && (permittivity_ || conductivity_))
    throw UsageError("give --ground, or --permittivity and --conductivity, "
                     "not both");
  for (const Ground &g : kGrounds)
    if (ground_ == g.name) {
      q.itm.permittivity = g.permittivity;
      q.itm.conductivityS = g.conductivityS;
    }
  // Without a preset, each of --permittivity and --conductivity replaces only its own value, and
  // the other keeps q's.
  q.itm.permittivity = permittivity_.value_or(q.itm.permittivity);
  q.itm.conductivityS = conductivity_.value_or(q.itm.conductivityS);
  // The maps supply both refractivity values, so giving either one by hand alongside them is
  // refused.
  if (!ituMaps_.empty() && (q.n0 || deltaN_->count() != 0))
    throw UsageError("--itu-maps gives Delta-N and N0: not with --delta-n "
                     "or --n0");
  // Either both are given or neither.
  if (clutter_.empty() != clutterClasses_.empty())
    throw UsageError("give --clutter and --clutter-classes together");
  // Files are opened only after every combination check, so a wrong set of options is reported
  // without reading any file. A read failure becomes a usage error, exit 2.
  try {
    if (!ituMaps_.empty()) {
      maps_ = std::make_unique<propagation::ItuMaps>(ituMaps_);
      // q keeps raw pointers to objects this ModelOptions owns, so it must outlive every use of
      // q's maps.
      q.p1812.ituMaps = maps_.get();
    }
    if (!zones_.empty()) {
      zoneMap_ = std::make_unique<path::ZoneMap>(zones_);
      q.p1812.zoneMap = zoneMap_.get();
    }
    if (!clutter_.empty()) {
      // IsTableFile decides whether the class table is read from the CSV file or taken built-in by
      // name.
      clutterMap_ = std::make_unique<path::ClutterMap>(
          clutter_, IsTableFile(clutterClasses_)
                        ? path::ClutterTable::ReadCsv(clutterClasses_)
                        : path::ClutterTable::Builtin(clutterClasses_));
      q.p1812.clutter = clutterMap_.get();
    }
  } catch (const std::runtime_error &e) {
    throw UsageError(e.what());
  }
}

// ends_[0] is the transmitter and ends_[1] the receiver. Without a receiver only the first end
// gets options, and Finish skips the second the same way.
void AntennaOptions::Declare(CLI::App &app, bool receiver) {
  receiver_ = receiver;
  for (End &end : ends_) {
    if (&end == &ends_[1] && !receiver)
      break;
    const bool tx = &end == &ends_[0];
    app.add_option(end.file, end.pattern,
                   tx ? "transmit antenna pattern" : "receive antenna pattern");
    AddOptional(app, end.azimuth, end.azimuthDeg, "boresight azimuth",
                Within(0, 360, "from 0 to 360 degrees"));
    AddOptional(app, end.tilt, end.tiltDeg, "mechanical downtilt",
                Within(-path::kMaxTiltDeg, path::kMaxTiltDeg,
                       "from -90 to 90 degrees"));
  }
}

void AntennaOptions::Finish() {
  for (End &end : ends_) {
    if (&end == &ends_[1] && !receiver_)
      break;
    // With no pattern, pointing alone is refused, and the azimuth option is named when both were
    // given.
    if (end.pattern.empty()) {
      if (end.azimuthDeg || end.tiltDeg)
        throw UsageError(std::string(end.azimuthDeg ? end.azimuth : end.tilt) +
                         " needs " + end.file);
      continue;
    }
    // A pattern needs an azimuth, while the tilt defaults to 0.
    if (!end.azimuthDeg)
      throw UsageError(std::string(end.file) + " needs " + end.azimuth);
    try {
      // The pattern file is read through patterns_, and any failure becomes a usage error naming
      // the end's file option.
      end.antenna = std::make_shared<const path::Antenna>(
          patterns_.Read(end.pattern), end.pattern, *end.azimuthDeg,
          end.tiltDeg.value_or(0));
    } catch (const std::runtime_error &e) {
      throw UsageError(std::string(end.file) + ": " + e.what());
    }
  }
}

// Only ends whose antenna Finish built appear, each with the index of its gain figure, so the list
// is empty before Finish.
std::vector<std::pair<const char *, std::size_t>>
AntennaOptions::GainsGiven() const {
  std::vector<std::pair<const char *, std::size_t>> given;
  for (const End &end : ends_)
    if (end.antenna)
      given.emplace_back(end.file, end.gainFigure);
  return given;
}

// Unlike GainsGiven, this reads only the stored paths, so it needs parsing but not Finish.
std::vector<std::pair<const char *, std::string>>
AntennaOptions::Files() const {
  std::vector<std::pair<const char *, std::string>> files;
  for (const End &end : ends_)
    if (!end.pattern.empty())
      files.emplace_back(end.file, end.pattern);
  return files;
}

} // namespace cli
