// linkbudget-cli antenna: an antenna pattern's header and the figures
// measured from its cuts, with a polar plot of the cuts if asked. Built into
// the module linkbudget-antenna, which the command line loads only for this
// subcommand.

#include "AntennaHelp.h"
#include "AntennaReport.h"
#include "antenna/Measure.h"
#include "antenna/Pattern.h"
#include "cli/common/Arguments.h"
#include "cli/common/Modules.h"
#include "cli/common/Program.h"
#include "cli/plot/Plot.h"
#include "cli/plot/PolarPlot.h"

#include <CLI/CLI.hpp>
#include <optional>

namespace {

using cli::UsageError;

// Every message names the subcommand after the program's name.
void Report(const std::string &message) { cli::Report("antenna: " + message); }

int UsageFailure(const std::string &message) {
  return cli::SubcommandUsageFailure("antenna", message);
}

int Failure(const std::string &message) {
  Report(message);
  return 1;
}

struct Settings {
  bool help = false;
  std::string file, plot, format = "text";
};

// Parses the command line. Throws UsageError.
void ParseCommandLine(int argc, char **argv, Settings &s) {
  CLI::App app;
  app.set_help_flag();
  app.add_flag("--help", s.help, "display the help")->disable_flag_override();
  app.add_option("FILE", s.file, "the pattern file");
  app.add_option("--plot", s.plot, "FILE.svg or FILE.png")
      ->check(CLI::Validator(
          [](std::string &file) {
            return cli::PlotTypeOf(file) == cli::PlotType::Unknown
                       ? std::string("the file name must end in .svg or .png")
                       : std::string();
          },
          ""));
  app.add_option("--format", s.format, "text or json")
      ->check(CLI::Validator(
          [](std::string &name) -> std::string {
            return name == "text" || name == "json"
                       ? ""
                       : "'" + name + "' is not one of text, json";
          },
          ""));
  cli::ParseArguments(app, argc, argv);
  if (!s.help && s.file.empty())
    throw UsageError("give the pattern FILE");
}

cli::PolarPlotData PlotData(const antenna::Pattern &p,
                            const antenna::Measured &m) {
  cli::PolarPlotData data;
  data.title = p.name.empty() ? "Antenna pattern" : p.name;
  data.subtitle = cli::AntennaSummary(m);
  // Below the peak: the cuts may not touch 0 dB.
  const double least = (p.gainDbi ? *p.gainDbi : 0) - m.peakGainDbi;
  for (std::size_t d = 0; d < 360; ++d) {
    data.horizontal[d] = p.horizontal[d] - least;
    data.vertical[d] = p.vertical[d] - least;
  }
  return data;
}

int Main(int argc, char **argv) {
  Settings s;
  try {
    ParseCommandLine(argc, argv, s);
  } catch (const UsageError &e) {
    return UsageFailure(e.what());
  }
  if (s.help) {
    const std::string error = cli::PrintText(cli::AntennaHelpText());
    return error.empty() ? 0 : Failure(error);
  }
  if (!s.plot.empty()) {
    const std::string error = cli::CheckWritable("--plot", s.plot);
    if (!error.empty())
      return Failure(error);
  }
  std::optional<antenna::Pattern> pattern;
  try {
    pattern = antenna::ReadPattern(s.file);
  } catch (const antenna::PatternError &e) {
    return Failure(e.what());
  }
  const antenna::Measured measured = antenna::Measure(*pattern);
  std::string error = cli::PrintText(
      s.format == "json" ? cli::AntennaJson(s.file, *pattern, measured)
                         : cli::AntennaText(s.file, *pattern, measured));
  int code = error.empty() ? 0 : Failure(error);
  if (!s.plot.empty()) {
    auto *draw = cli::ModuleFunction<cli::PolarPlotFunction>(
        cli::kPlotModule, cli::kPolarPlotSymbol, error);
    if (draw)
      draw(PlotData(*pattern, measured), s.plot, error);
    if (!error.empty())
      code = Failure("--plot: " + error);
  }
  return code;
}

} // namespace

// Nothing may unwind into the caller.
extern "C" __attribute__((visibility("default"))) int
linkbudget_antenna_main(int argc, char **argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception &e) {
    return Failure(e.what());
  }
}
