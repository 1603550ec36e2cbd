// linkbudget-cli coverage: where one site or a network of sites reaches,
// as a map. Built into the module linkbudget-coverage, which the command
// line loads only for this subcommand, so that GDAL stays out of every
// other run. The coverage library does the work; this parses and prints.

#include "CoverageHelp.h"
#include "Merge.h"
#include "Messages.h"
#include "Outputs.h"
#include "Progress.h"
#include "base/Error.h"
#include "base/OutputSet.h"
#include "base/Temporaries.h"
#include "cli/common/Arguments.h"
#include "cli/common/GdalReport.h"
#include "cli/common/Program.h"
#include "cli/common/TerrainOptions.h"
#include "coverage/Coverage.h"
#include "coverage/output/Kmz.h"
#include "coverage/Sites.h"
#include "rtl/Convert.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

using cli::UsageError;

// Reports the message as a usage failure of the coverage subcommand, so every usage error of this
// file ends the same way.
int UsageFailure(const std::string &message) {
  return cli::CoverageUsageFailure(message, "coverage");
}

// A whole number in [low, high].
CLI::Validator Whole(long low, long high, const char *range) {
  // from_chars reads the whole text or the value is refused; it takes no blanks and no '+'. With
  // 1..1024: "2000" gives "must be from 1 to 1024", and so does a number too long for a long, so
  // it is not called "not a whole number"; "12a" stops before the end and is not a whole number.
  return CLI::Validator(
      [low, high, range](std::string &text) -> std::string {
        long value = 0;
        const char *end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (ec == std::errc::result_out_of_range ||
            (ec == std::errc() && ptr == end && (value < low || value > high)))
          return std::string("must be ") + range;
        if (ec != std::errc() || ptr != end)
          return "'" + text + "' is not a whole number";
        return "";
      },
      "");
}

// "K/N", whole numbers with 0 <= K < N, into the shard; the message when
// it is not.
std::string ReadShard(const std::string &text, coverage::Shard &shard) {
  // Returns "" on success, so the same function serves as the --shard validator's message and as
  // the reader in its callback.
  return coverage::ParseShard(text, shard)
             ? ""
             : "'" + text + "' is not K/N with 0 <= K < N";
}

// Everything the run needs once parsing is done. The request is filled in stages by
// DeclareOptions, ParseCommandLine, ReadSites and ReadModel.
struct Settings {
  coverage::Request request;
  // Used as the single site for --site, and passed to coverage::ReadSites as the base each row of
  // a sites file starts from.
  coverage::Site defaults; // the command line's height and figures
  std::array<bool, cli::kFigureCount> figureGiven{};
  std::string site, sitesFile;
  // The model's options as path reads them; into request once finished.
  cli::ModelOptions model;
  // ModelOptions writes into a path::Request. ReadModel copies its p1812, itm and n0 into the
  // coverage request once Finish has run.
  path::Request modelRequest;
  cli::CoverageOutputs outputs;
  base::OutputSet files; // read and written, checked as a whole
  bool quiet = false;
  cli::AntennaOptions antennas;
};

// What the command line gives before it is checked as a whole.
struct Parsed {
  bool help = false;
  std::optional<coverage::Shard> shard;
  cli::FigureOptions figures;
};

// Radius is left at 0 when not given, and ReadSites refuses that, since the validator never lets 0
// through.
void DeclareSiteOptions(CLI::App &app, Settings &s) {
  coverage::Request &q = s.request;
  app.add_option("--site", s.site, "transmitter site")->check(cli::SiteCheck());
  app.add_option("--sites", s.sitesFile, "sites file");
  app.add_option("--tx-height", s.defaults.txHeightM, "transmit antenna height")
      ->check(cli::HeightCheck());
  app.add_option("--radius", q.radiusKm, "how far to map")
      ->check(CLI::Validator(
          [](std::string &text) -> std::string {
            const std::optional<double> value = cli::Number(text);
            if (!value)
              return "'" + text + "' is not a number";
            // Written as a negation so that a NaN fails as well.
            if (!(*value > 0 && *value <= coverage::kMaxRadiusKm))
              return "must be above 0 and at most " +
                     std::to_string(int(coverage::kMaxRadiusKm)) + " km";
            return "";
          },
          ""));
  app.add_option("--rx-height", q.rxHeightM, "receive antenna height")
      ->check(cli::HeightCheck());
  // Keeps --dem from taking the arguments that follow its value; each raster is its own --dem.
  app.add_option("--dem", q.dems, "elevation raster")->allow_extra_args(false);
  app.add_option("--resolution", q.resolution, "the map's cell")
      ->check(cli::Within(coverage::kMinResolution, coverage::kMaxResolution,
                          "from 0.01 to 3600"));
  app.add_option("--k-factor", q.kFactor, "effective earth radius factor")
      ->transform(cli::FractionTransform());
  cli::DeclareDiffractionOptions(app, q.diffraction);
  s.antennas.Declare(app, false);
  s.model.Declare(app, s.modelRequest);
}

void DeclareOptions(CLI::App &app, Parsed &p, Settings &s) {
  coverage::Request &q = s.request;
  // Drops CLI11's own help flag so --help becomes a plain flag, answered with CoverageHelpText in
  // ParseCommandLine.
  app.set_help_flag();
  app.add_flag("--help", p.help, "display the help")->disable_flag_override();
  DeclareSiteOptions(app, s);
  p.figures.Declare(app);
  app.add_option("--fade-margin", q.fadeMarginDb, "margin marked")
      ->check(cli::Within(-1000, 1000, "from -1000 to 1000 dB"));
  s.outputs.Declare(app);
  app.add_flag("--quiet", s.quiet, "no progress, no summary")
      ->disable_flag_override();
  app.add_option("--threads", q.threads, "threads")
      ->check(Whole(1, 1024, "from 1 to 1024"));
  app.add_flag("--exact", q.exact, "every cell as path works it out")
      ->disable_flag_override();
  // The check runs before the callback, so the callback's ReadShard always succeeds and its
  // message can be dropped.
  app.add_option_function<std::string>(
         "--shard",
         [&p](const std::string &text) {
           coverage::Shard shard;
           ReadShard(text, shard);
           p.shard = shard;
         },
         "K/N")
      ->check(CLI::Validator(
          [](std::string &text) {
            coverage::Shard shard;
            return ReadShard(text, shard);
          },
          ""));
}

// The sites: one from --site, or those of the sites file over the command
// line's height and figures. Throws UsageError.
void ReadSites(const Parsed &p, Settings &s) {
  coverage::Request &q = s.request;
  // Equal emptiness means both or neither were given; exactly one is required.
  if (s.site.empty() == s.sitesFile.empty())
    throw UsageError("give --site=LAT,LON or --sites=FILE");
  if (p.shard && s.sitesFile.empty())
    throw UsageError("--shard splits the sites of --sites=FILE");
  // 0 can only mean --radius was not given, since its check refuses 0.
  if (q.radiusKm == 0)
    throw UsageError("give --radius=KM, how far from the site to map");
  // A copy, so s.figureGiven keeps only the command line's figures for the gain check in
  // ParseCommandLine.
  std::array<bool, cli::kFigureCount> given = s.figureGiven;
  if (!s.site.empty()) {
    s.defaults.id = s.site;
    // The result is not checked because SiteCheck has already accepted this text.
    cli::ParseSite(s.site, s.defaults.position);
    q.sites = {s.defaults};
  } else {
    // Its base::Error is a usage error, its message whole.
    coverage::SitesFile file = coverage::ReadSites(s.sitesFile, s.defaults);
    q.sites = std::move(file.sites);
    q.serverBands = true;
    for (std::size_t i = 0; i < cli::kFigureCount; ++i)
      given[i] = given[i] || file.figures[i];
  }
  // Example: --shard 5/8 over a file of 6 sites passes ParseShard (5 < 8) but throws here, since 8
  // shards exceed 6 sites.
  if (p.shard) {
    q.shard = *p.shard;
    q.shard.partial = true;
    // More shards than sites would only make empty partials to merge.
    if (std::size_t(q.shard.count) > q.sites.size())
      throw UsageError("--shard: " + std::to_string(q.shard.index) + "/" +
                       std::to_string(q.shard.count) + ": N is more than the " +
                       std::to_string(q.sites.size()) + " sites of " +
                       s.sitesFile);
  }
  // A site's pattern gives its tx gain.
  for (const auto &[option, figure] : s.antennas.GainsGiven())
    given[figure] = true;
  // The tx gain counts as given only when every site has an antenna pattern, since the pattern
  // supplies its gain. One site without a pattern leaves it missing unless it was given some other
  // way.
  const std::size_t txGain = std::size_t(cli::FigureIndex("tx_gain"));
  given[txGain] = given[txGain] || std::all_of(q.sites.begin(), q.sites.end(),
                                               [](const coverage::Site &site) {
                                                 return site.antenna != nullptr;
                                               });
  const std::string missing = cli::MissingFigures(given);
  if (!missing.empty())
    throw UsageError("missing figures: " + missing +
                     (s.sitesFile.empty() ? "" : " (or their columns)"));
}

// The model and its settings, its files opened. Throws UsageError.
void ReadModel(Settings &s) {
  // Finish opens the model's files and points modelRequest's settings at them, so it must run
  // before those settings are copied.
  s.model.Finish(s.modelRequest);
  coverage::Request &q = s.request;
  q.model = s.model.Model().value_or(cli::DefaultModel());
  q.p1812 = s.modelRequest.p1812;
  q.itm = s.modelRequest.itm;
  q.n0 = s.modelRequest.n0;
  // Registered as read so that CheckDistinct can refuse an output that overwrites one of them.
  for (const auto &[option, file] : s.model.Files())
    s.files.Read(option, file);
  // The locations band exists only in P.1812's results. This covers an explicit model and the
  // default alike.
  if (s.outputs.pngBand == "locations" && q.model != path::Model::P1812)
    throw UsageError("--png-band=locations draws P.1812's locations covered: "
                     "not with --model " +
                     std::string(path::Name(q.model)));
}

// Parses the command line; returns the exit code when the run ends here.
// Throws UsageError.
std::optional<int> ParseCommandLine(int argc, char **argv, Settings &s) {
  // The order matters. Figures are read before the antennas are checked against them; sites come
  // after the tx pattern has set the default gain; all files are registered before CheckDistinct.
  CLI::App app;
  Parsed p;
  DeclareOptions(app, p, s);
  cli::ParseArguments(app, argc, argv);
  if (p.help) {
    const std::string error = cli::PrintText(cli::CoverageHelpText());
    return error.empty() ? 0 : cli::CoverageFailure(error);
  }
  s.figureGiven = p.figures.Read(s.defaults.budget);
  s.antennas.Finish();
  // Only command-line figures are checked here. A gain figure beside the pattern that gives it is
  // refused.
  for (const auto &[option, figure] : s.antennas.GainsGiven())
    if (s.figureGiven[figure])
      throw UsageError(std::string(option) + " gives the " +
                       cli::kFigures[figure].title + ": leave out --" +
                       cli::kFigures[figure].option);
  // The assignment is the condition: with a tx pattern, the default budget takes the pattern's
  // peak gain.
  if ((s.defaults.antenna = s.antennas.Tx()))
    s.defaults.budget.txGainDb = s.defaults.antenna->PeakGainDbi();
  ReadSites(p, s);
  ReadModel(s);
  s.outputs.Check(!s.request.dems.empty());
  for (const std::string &dem : s.request.dems)
    s.files.Read("--dem", dem);
  if (!s.sitesFile.empty())
    s.files.Read("--sites", s.sitesFile);
  for (const auto &[option, file] : s.antennas.Files())
    s.files.Read(option, file);
  s.outputs.AddTo(s.files);
  if (const std::string error = s.files.CheckDistinct(); !error.empty())
    throw UsageError(error);
  return std::nullopt;
}

std::vector<coverage::Placemark>
Placemarks(const std::vector<coverage::Site> &sites) {
  std::vector<coverage::Placemark> marks;
  marks.reserve(sites.size());
  for (const coverage::Site &site : sites)
    marks.push_back(coverage::MarkOf(site));
  return marks;
}

// Lock runs only if CheckWritable returned no error, and either message is reported through the
// same variable.
int Run(Settings &s, const cli::Stopwatch &clock) {
  if (std::string error = s.files.CheckWritable();
      !error.empty() || !(error = s.files.Lock()).empty())
    return cli::CoverageFailure(error);
  const coverage::Request &q = s.request;
  coverage::Map map;
  {
    // Progress is drawn only when not quiet and stderr is a terminal. The block ends its scope
    // before the notes and the summary are printed.
    cli::ProgressLine progress(!s.quiet && isatty(STDERR_FILENO) == 1, clock);
    map = coverage::Compute(
        q, [&progress](double fraction) { progress.Update(fraction); });
  }
  for (const std::string &note : map.notes)
    cli::CoverageReport(note);
  s.outputs.Write(map, q.dems, Placemarks(q.sites));
  if (!s.quiet)
    cli::CoverageReport(cli::Summary(map, clock.Seconds()));
  return 0;
}

int Main(int argc, char **argv) {
  // Started first, so the summary's time includes parsing and file checks.
  const cli::Stopwatch clock;
  cli::ReportGdalAs("coverage");
  // Figures read as in the plain calculation, whatever the locale.
  rtl::SetDecimalSeparator('.');
  Settings s;
  try {
    if (const std::optional<int> code = ParseCommandLine(argc, argv, s))
      return *code;
    return Run(s, clock);
  } catch (const UsageError &e) {
    return UsageFailure(e.what());
  } catch (const base::Error &e) {
    return cli::ReportError(e, UsageFailure, cli::CoverageFailure);
  }
}

} // namespace

// Nothing may unwind into the caller.
extern "C" __attribute__((visibility("default"))) int
linkbudget_coverage_main(int argc, char **argv) {
  // Installed before any work, so a signal arriving during parsing is also covered.
  base::temporaries::EndCleanlyOnSignals();
  try {
    // "merge" as the first argument hands off to MergeMain with argv shifted, so "merge" becomes
    // its argv[0].
    if (argc > 1 && std::strcmp(argv[1], "merge") == 0)
      return cli::MergeMain(argc - 1, argv + 1);
    return Main(argc, argv);
  } catch (const std::exception &e) {
    return cli::CoverageFailure(e.what());
  }
}
