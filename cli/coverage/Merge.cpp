// linkbudget-cli coverage merge: the shards' partial maps into the map of
// the whole run, and its picture, KMZ and contours.

#include "Merge.h"

#include "CoverageHelp.h"
#include "Messages.h"
#include "Outputs.h"
#include "Progress.h"
#include "base/Error.h"
#include "base/OutputSet.h"
#include "cli/common/Arguments.h"
#include "cli/common/GdalReport.h"
#include "cli/common/Program.h"
#include "coverage/output/Kmz.h"
#include "coverage/output/Merge.h"
#include "coverage/Sites.h"

#include <CLI/CLI.hpp>
#include <optional>

namespace cli {

namespace {

// Routes the message through the shared coverage reporter with "coverage merge" as the command, so
// a usage error points at the merge's help and not the run's; the result is exit status 2.
int MergeUsageFailure(const std::string &message) {
  return CoverageUsageFailure(message, "coverage merge");
}

// Everything the merge's command line gives. files collects every path read (the partials, the
// DEMs, the sites file) and every path written, so that one check can refuse any overlap before
// any work starts.
struct MergeSettings {
  std::vector<std::string> parts, dems;
  std::string sitesFile;
  CoverageOutputs outputs;
  base::OutputSet files; // read and written, checked as a whole
  bool quiet = false;
};

// Parses the command line; returns the exit code when the run ends here.
// Throws UsageError.
std::optional<int> ParseCommandLine(int argc, char **argv, MergeSettings &s) {
  CLI::App app;
  bool help = false;
  // Called with no arguments, this removes CLI11's built-in help flag, so the --help declared next
  // sets the bool and prints this command's own text instead of CLI11's generated one.
  app.set_help_flag();
  app.add_flag("--help", help, "display the help")->disable_flag_override();
  app.add_option("parts", s.parts, "the partial maps");
  s.outputs.Declare(app);
  // With extra arguments disallowed, each --dem takes exactly one value, and a positional name
  // after it counts as a partial, not as a DEM.
  app.add_option("--dem", s.dems, "the run's rasters")->allow_extra_args(false);
  app.add_option("--sites", s.sitesFile, "the run's sites file");
  app.add_flag("--quiet", s.quiet, "no summary")->disable_flag_override();
  ParseArguments(app, argc, argv);
  if (help) {
    const std::string error = PrintText(MergeHelpText());
    return error.empty() ? 0 : CoverageFailure(error);
  }
  if (s.parts.empty())
    throw UsageError("give the partial maps to merge");
  if (!s.dems.empty() && !s.outputs.hillshade)
    throw UsageError("--dem is for --hillshade");
  if (!s.sitesFile.empty() && s.outputs.kmz.empty())
    throw UsageError("--sites places the KMZ's sites: give --kmz too");
  // DEMs are passed in so that --hillshade without --dem is refused, since the merge has no other
  // terrain to shade.
  s.outputs.Check(!s.dems.empty());
  // Reads are registered before the outputs are added, so CheckDistinct can refuse an output that
  // is also a partial, a DEM or the sites file with status 2.
  for (const std::string &part : s.parts)
    s.files.Read("a partial map", part);
  for (const std::string &dem : s.dems)
    s.files.Read("--dem", dem);
  if (!s.sitesFile.empty())
    s.files.Read("--sites", s.sitesFile);
  s.outputs.AddTo(s.files);
  if (const std::string error = s.files.CheckDistinct(); !error.empty())
    throw UsageError(error);
  return std::nullopt;
}

// The sites file's sites, none without one.
// Throws base::Error (cause Request).
coverage::SitesFile ReadSites(const std::string &file) {
  if (file.empty())
    return {};
  return coverage::ReadSites(file, coverage::Site());
}

// The sites as placemarks, once they are found to be the map's. Throws
// base::Error (cause Request).
std::vector<coverage::Placemark> Placemarks(const coverage::SitesFile &sites,
                                            const coverage::Map &map,
                                            const std::string &file) {
  std::vector<coverage::Placemark> marks;
  if (sites.sites.empty())
    return marks;
  for (const coverage::Site &site :
       coverage::MapSites(map, sites, "--sites: " + file))
    marks.push_back(coverage::MarkOf(site));
  return marks;
}

int Run(MergeSettings &s, const Stopwatch &clock) {
  // Writability comes first, then the locks; the second check runs only if the first returned no
  // error. Either failure ends with 1 before any partial is read.
  if (std::string error = s.files.CheckWritable();
      !error.empty() || !(error = s.files.Lock()).empty())
    return CoverageFailure(error);
  const coverage::SitesFile sites = ReadSites(s.sitesFile);
  const coverage::Map map = coverage::MergePartials(s.parts);
  // Placemarks is evaluated before Write runs, so a sites file that does not match the map's sites
  // is refused before any output is written.
  s.outputs.Write(map, s.dems, Placemarks(sites, map, s.sitesFile));
  if (!s.quiet)
    CoverageReport(Summary(map, clock.Seconds()));
  return 0;
}

} // namespace

// The stopwatch starts before parsing, so the summary's time covers parsing, reading, merging and
// writing.
int MergeMain(int argc, char **argv) {
  const Stopwatch clock;
  ReportGdalAs("coverage");
  MergeSettings s;
  try {
    if (const std::optional<int> code = ParseCommandLine(argc, argv, s))
      return *code;
    return Run(s, clock);
  } catch (const UsageError &e) {
    return MergeUsageFailure(e.what());
  } catch (const base::Error &e) {
    return ReportError(e, MergeUsageFailure, CoverageFailure);
  }
}

} // namespace cli
