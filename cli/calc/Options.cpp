/*
 * Builds a CLI11 parser whose options write raw text into a Parsed value and straight into
 * Settings, parses the masked arguments, then turns the text into settings. After parsing, the
 * order is fixed: Informational returns first, so --help and --version work whatever figures are
 * given; ReadSweeps runs before ReadFigures, whose checks ask IsSwept. Every usage problem,
 * whether a CLI11 ParseError or a UsageError thrown by a Read step, ends as a UsageFailure exit
 * code, and a normal parse returns no code.
 */
#include "Options.h"

#include "Help.h"
#include "cli/common/Arguments.h"
#include "cli/common/Figures.h"
#include "cli/common/Program.h"
#include "cli/plot/Plot.h"
#include "rtl/Convert.h"
#include "rtl/Exceptions.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>

namespace cli {

namespace {

// A number for --at and --fade-margin, read as the figures are, within a
// range: wider values would only print digits no link has.
CLI::Validator PlanningNumber(double low, double high, const char *unit) {
  // The validator's convention is an empty string to accept and the message to reject; the text is
  // read with the same reader as the figures, so '5.' and '.5' are accepted here too.
  return CLI::Validator(
      [low, high, unit](std::string &text) -> std::string {
        double value = 0;
        try {
          value = static_cast<double>(rtl::StrToFloat(text));
        } catch (const rtl::Exception &) {
          return "'" + text + "' is not a number";
        }
        // Written as a negated range test so that a NaN, which fails both comparisons, is rejected
        // as well.
        if (!(value >= low && value <= high)) {
          char range[96];
          // %.15g prints the bounds without trailing zeros, e.g. "must be from 0.01 to 1000000000
          // m" for --at.
          std::snprintf(range, sizeof range, "must be from %.15g to %.15g %s",
                        low, high, unit);
          return range;
        }
        return "";
      },
      "NUMBER");
}

// Serves both as the --format validator's list and as ReadPlanning's lookup; because the validator
// rejects any other name, the at() there always finds its key.
const std::map<std::string, Format> kFormats = {{"text", Format::Text},
                                                {"csv", Format::Csv},
                                                {"tsv", Format::Tsv},
                                                {"json", Format::Json}};

// Raw command-line text; named and namedOptions are indexed like kFigures, and the option's
// count(), not the string, tells whether a figure was given, since a figure given as an empty
// string still counts.
struct Parsed {
  bool help = false;
  bool version = false;
  std::vector<std::string> positional;
  std::array<std::string, kFigureCount> named;
  std::array<CLI::Option *, kFigureCount> namedOptions{};
  std::vector<std::string> sweepTexts;
  std::string format = "text";
  std::string at;
  std::string fadeMargin;
};

void DeclareFigures(CLI::App &app, Parsed &p) {
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    const Figure &figure = kFigures[i];
    // Yields names such as "--frequency,-f", or only the long name when the figure has no short
    // letter.
    std::string names = std::string("--") + figure.option;
    if (figure.shortOption != '\0')
      names += std::string(",-") + figure.shortOption;
    p.namedOptions[i] = app.add_option(
        names, p.named[i], std::string(figure.title) + ", " + figure.unit);
  }
  // Collects every non-option argument in order; ReadFigures checks how many there are.
  app.add_option("figures", p.positional, "the figures in field order");
}

void DeclareOptions(CLI::App &app, Parsed &p, Settings &s) {
  // Removing CLI11's own help flag lets --help be a plain flag that Informational answers, instead
  // of CLI11 printing its generated help.
  app.set_help_flag();
  app.add_flag("--help", p.help, "display the help")->disable_flag_override();
  app.add_flag("--version", p.version, "output version information")
      ->disable_flag_override();
  DeclareFigures(app, p);
  CLI::Option *batch =
      app.add_flag("--batch", s.batch, "read calculations from standard input")
          ->disable_flag_override();
  app.add_flag("--explain", s.layout.explain, "add the working values")
      ->disable_flag_override();
  CLI::Option *sweep =
      app.add_option("--sweep", p.sweepTexts, "NAME=START:STOP:STEP")
          ->allow_extra_args(false);
  app.add_option("--format", p.format, "text, csv, tsv or json")
      ->check(CLI::Validator(
          [](std::string &name) -> std::string {
            return kFormats.count(name) != 0
                       ? ""
                       : "'" + name + "' is not one of text, csv, tsv, json";
          },
          "FORMAT"));
  CLI::Option *at = app.add_option("--at", p.at, "planning distance in metres")
                        ->check(PlanningNumber(0.01, 1e9, "m"));
  app.add_option("--fade-margin", p.fadeMargin, "the margin asked for, dB")
      ->check(PlanningNumber(-1000, 1000, "dB"))
      ->needs(at);
  app.add_option("--plot", s.plot, "FILE.svg or FILE.png")
      ->check(CLI::Validator(
          [](std::string &file) -> std::string {
            return PlotTypeOf(file) == PlotType::Unknown
                       ? "the file name must end in .svg or .png"
                       : "";
          },
          "FILE"))
      ->needs(sweep);
  batch->excludes(sweep);
}

// --help and --version; the exit code, or nothing when neither was asked.
std::optional<int> Informational(const Parsed &p) {
  if (!p.help && !p.version)
    return std::nullopt;
  // When both are given, --help wins; a failed write gives exit code 1, not a usage error.
  const std::string error = PrintText(p.help ? std::string(HelpText())
                                             : std::string(kProgramName) + " " +
                                                   LINKBUDGET_VERSION + "\n");
  if (!error.empty()) {
    Report(error);
    return 1;
  }
  return 0;
}

void ReadSweeps(const Parsed &p, Settings &s) {
  // Sweep::Parse throws UsageError on a malformed text, which ParseCommandLine turns into a usage
  // failure.
  for (const std::string &text : p.sweepTexts)
    s.sweeps.push_back(Sweep::Parse(text));
  if (s.sweeps.size() > 2)
    throw UsageError("--sweep: at most two figures can be swept");
  if (s.sweeps.size() == 2 && s.sweeps[0].Figure() == s.sweeps[1].Figure())
    throw UsageError("--sweep: the same figure is swept twice");
  for (const Sweep &sweep : s.sweeps)
    s.layout.swept.push_back(sweep.Figure());
  if (s.plot.empty())
    return;
  // --plot needs --sweep, so sweeps[0] exists here.
  const std::uint64_t outer = s.sweeps[0].Count();
  const std::uint64_t inner = s.sweeps.size() > 1 ? s.sweeps[1].Count() : 1;
  // Tests the product outer × inner by division so it cannot overflow: outer 1000 with inner 101
  // fails, since 101 > 100000 / 1000 = 100, while 1000 × 100 passes.
  if (outer > kMaxPlotPoints || inner > kMaxPlotPoints / outer)
    throw UsageError("--plot: the sweep has more than " +
                     std::to_string(kMaxPlotPoints) + " points");
}

void ReadPlanning(const Parsed &p, Settings &s) {
  s.layout.format = kFormats.at(p.format);
  Planning &planning = s.layout.planning;
  planning.at = !p.at.empty();
  // Both texts already passed PlanningNumber, so StrToFloat reads them without throwing;
  // fadeMarginDb keeps its default of 10 when not given.
  if (planning.at)
    planning.atMetres = static_cast<double>(rtl::StrToFloat(p.at));
  if (!p.fadeMargin.empty())
    planning.fadeMarginDb = static_cast<double>(rtl::StrToFloat(p.fadeMargin));
}

bool IsSwept(const Settings &s, std::size_t figure) {
  for (const Sweep &sweep : s.sweeps)
    if (static_cast<std::size_t>(sweep.Figure()) == figure)
      return true;
  return false;
}

// Lists the place names of the figures still expected by position, space-separated, for the count
// message.
std::string PositionalNames(const Settings &s) {
  std::string names;
  for (std::size_t i = 0; i < kFigureCount; ++i)
    if (!IsSwept(s, i))
      names += std::string(names.empty() ? "" : " ") + kFigures[i].place;
  return names;
}

void ReadPositional(const Parsed &p, Settings &s) {
  // A swept figure takes no positional value, so one sweep expects five figures and two sweeps
  // expect four.
  const std::size_t expected = kFigureCount - s.sweeps.size();
  if (p.positional.size() != expected)
    throw UsageError("expected " + std::to_string(expected) + " figures (" +
                     PositionalNames(s) + "), got " +
                     std::to_string(p.positional.size()));
  std::size_t next = 0;
  // Fills the unswept slots in field order; swept slots stay empty until the sweep writes each
  // value.
  for (std::size_t i = 0; i < kFigureCount; ++i)
    if (!IsSwept(s, i))
      s.figures[i] = p.positional[next++];
}

void ReadNamed(const Parsed &p, Settings &s) {
  std::string missing;
  int missingCount = 0;
  // Gathers every missing name before throwing, so one message lists them all, e.g. "missing
  // figures: --tx-gain, --rx-gain".
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    if (p.namedOptions[i]->count() != 0) {
      s.figures[i] = p.named[i];
    } else if (!IsSwept(s, i)) {
      missing += (missingCount++ == 0 ? "--" : ", --");
      missing += kFigures[i].option;
    }
  }
  if (missingCount != 0)
    throw UsageError(
        (missingCount == 1 ? "missing figure: " : "missing figures: ") +
        missing);
}

void ReadFigures(const Parsed &p, Settings &s) {
  bool anyNamed = false;
  // Checked before the batch and mode tests, so a swept figure given by name is reported even
  // alongside other errors.
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    const bool given = p.namedOptions[i]->count() != 0;
    anyNamed = anyNamed || given;
    if (given && IsSwept(s, i))
      throw UsageError(std::string(kFigures[i].option) +
                       " is swept: give it no value of its own");
  }
  if (s.batch) {
    if (!p.positional.empty() || anyNamed)
      throw UsageError("--batch reads the figures from standard input: give "
                       "no figures");
    return;
  }
  // Mixing is refused; with neither, ReadNamed reports every unswept figure as missing.
  if (!p.positional.empty() && anyNamed)
    throw UsageError("give the figures by position or by name, not both");
  if (!p.positional.empty())
    ReadPositional(p, s);
  else
    ReadNamed(p, s);
}

// CLI11's message for an argument it does not know, said as users expect.
std::string UnknownArguments(const CLI::App &app) {
  // Names the first leftover that looks like an option; otherwise the leftovers are extra plain
  // words.
  for (const std::string &extra : app.remaining())
    if (!extra.empty() && extra[0] == '-')
      return "unknown option '" + extra + "'";
  return "unexpected arguments";
}

} // namespace

std::optional<int> ParseCommandLine(int argc, char **argv, Settings &s) {
  MaskedArguments masked(argc, argv);
  CLI::App app;
  Parsed p;
  DeclareOptions(app, p, s);
  masked.RestoreIn(app);
  try {
    // Runs on the raw argv before CLI11 parses the masked copy.
    RefuseMisplacedValues(app, argc, argv);
    app.parse(masked.Args());
    if (const std::optional<int> code = Informational(p))
      return code;
    ReadSweeps(p, s);
    ReadPlanning(p, s);
    ReadFigures(p, s);
  } catch (const CLI::ExtrasError &) {
    return UsageFailure(UnknownArguments(app));
  } catch (const CLI::ParseError &e) {
    return UsageFailure(e.what());
  } catch (const UsageError &e) {
    return UsageFailure(e.what());
  }
  // A single calculation is the case with neither --batch nor any --sweep.
  s.layout.single = !s.batch && s.sweeps.empty();
  s.layout.batch = s.batch;
  return std::nullopt;
}

} // namespace cli
