#include "TerrainOptions.h"

#include "Program.h"
#include "rtl/Convert.h"
#include "rtl/Exceptions.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace cli {

std::optional<double> Number(const std::string &text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return std::nullopt;
  const std::size_t last = text.find_last_not_of(' ') + 1;
  const char *begin = text.data() + first, *end = text.data() + last;
  if (*begin == '+' && ++begin != end && *begin == '-')
    return std::nullopt;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string ParseSite(const std::string &text, path::Site &site) {
  const std::size_t comma = text.find(',');
  const std::optional<double> lat = Number(text.substr(0, comma));
  const std::optional<double> lon = comma == std::string::npos
                                        ? std::nullopt
                                        : Number(text.substr(comma + 1));
  if (!lat || !lon)
    return "'" + text + "' is not LAT,LON in decimal degrees";
  if (!(*lat >= -90 && *lat <= 90))
    return "latitude " + text.substr(0, comma) + " is outside -90..90";
  if (!(*lon >= -180 && *lon <= 180))
    return "longitude " + text.substr(comma + 1) + " is outside -180..180";
  site = {*lat, *lon};
  return "";
}

CLI::Validator SiteCheck() {
  return CLI::Validator(
      [](std::string &text) {
        path::Site site;
        return ParseSite(text, site);
      },
      "");
}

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
        const auto [end, ec] =
            std::to_chars(quotient, quotient + sizeof quotient, *k);
        if (ec != std::errc())
          return "'" + text + "' is out of range";
        text.assign(quotient, end);
        return std::string();
      },
      "");
}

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

double &FigureOf(path::Budget &budget, std::size_t index) {
  double *figures[] = {&budget.txPowerDbm,   &budget.rxSensitivityDbm,
                       &budget.frequencyMHz, &budget.environmentLossDb,
                       &budget.txGainDb,     &budget.rxGainDb};
  return *figures[index];
}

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

void FigureOptions::Declare(CLI::App &app) {
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    const Figure &figure = kFigures[i];
    std::string names = std::string("--") + figure.option;
    if (figure.shortOption != '\0')
      names += std::string(",-") + figure.shortOption;
    options_[i] = app.add_option(names, named_[i], figure.title);
  }
  app.add_option("figures", positional_, "the figures in field order");
}

std::array<bool, kFigureCount> FigureOptions::Read(path::Budget &budget) const {
  std::array<bool, kFigureCount> given{};
  bool anyNamed = false;
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    given[i] = options_[i]->count() != 0;
    anyNamed = anyNamed || given[i];
    if (given[i])
      FigureOf(budget, i) = ReadFigure(i, named_[i]);
  }
  if (positional_.empty())
    return given;
  if (anyNamed)
    throw UsageError("give the figures by position or by name, not both");
  if (positional_.size() != kFigureCount)
    throw UsageError("expected 6 figures (TX RX FREQ ENV GTX GRX), got " +
                     std::to_string(positional_.size()));
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    FigureOf(budget, i) = ReadFigure(i, positional_[i]);
    given[i] = true;
  }
  return given;
}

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
  std::string list;
  for (const auto &choice : choices)
    list += (list.empty() ? "" : ", ") + choice.first;
  return app
      .add_option_function<std::string>(
          name,
          [choices, &into](const std::string &text) {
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

} // namespace cli
