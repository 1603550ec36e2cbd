// linkbudget-cli path: whether a link between two sites works over the
// terrain. Built into the module linkbudget-path, which the command line
// loads only for this subcommand, so that GDAL stays out of every other run.

#include "PathFiles.h"
#include "PathHelp.h"
#include "PathRecords.h"
#include "ProfileFile.h"
#include "base/Error.h"
#include "base/OutputSet.h"
#include "base/Temporaries.h"
#include "cli/common/Arguments.h"
#include "cli/common/Figures.h"
#include "cli/common/GdalReport.h"
#include "cli/common/Input.h"
#include "cli/common/Modules.h"
#include "cli/common/Program.h"
#include "cli/common/TerrainOptions.h"
#include "cli/common/Text.h"
#include "cli/plot/Plot.h"
#include "cli/plot/ProfilePlot.h"
#include "path/Kml.h"
#include "path/Path.h"
#include "rtl/Convert.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace {

using cli::UsageError;

// Every message names the subcommand after the program's name.
void Report(const std::string &message) { cli::Report("path: " + message); }

int UsageFailure(const std::string &message) {
  return cli::SubcommandUsageFailure("path", message);
}

int Failure(const std::string &message) {
  Report(message);
  return 1;
}

struct Settings {
  path::Request request;
  std::array<bool, cli::kFigureCount> figureGiven{};
  std::vector<std::string> dems;
  cli::PathFormat format = cli::PathFormat::Text;
  bool batch = false;
  std::string plot, kml, name;
  std::string profileIn; // a profile in place of the DEM and the geodesic
  bool sitesGiven = false;
  bool profileOnOutput = false; // --profile: the samples in the records
  std::string profileFile;      // --profile=FILE: the samples' own file
  base::OutputSet files;        // read and written, checked as a whole
  cli::ModelOptions models;
  cli::AntennaOptions antennas;
};

// What the command line gives before it is checked as a whole.
struct Parsed {
  bool help = false;
  std::string from, to, format = "text";
  cli::FigureOptions figures;
};

void DeclareSiteOptions(CLI::App &app, Parsed &p, Settings &s) {
  path::Request &q = s.request;
  app.add_option("--from", p.from, "transmitter site")->check(cli::SiteCheck());
  app.add_option("--to", p.to, "receiver site")->check(cli::SiteCheck());
  cli::AddNumber(app, "--tx-height", q.txHeightM, "transmit antenna height",
                 cli::HeightCheck());
  cli::AddNumber(app, "--rx-height", q.rxHeightM, "receive antenna height",
                 cli::HeightCheck());
  app.add_option("--dem", s.dems, "elevation raster")->allow_extra_args(false);
  cli::AddKFactor(app, q.kFactor);
  cli::AddNumber(app, "--clearance", q.clearance, "Fresnel zone fraction",
                 cli::Within(0, 1, "from 0 to 1"));
  cli::AddNumber(app, "--step", q.stepM, "metres between samples",
                 cli::Within(1, path::kMaxPathM, "from 1 to 1000000 m"));
  app.add_option("--profile-in", s.profileIn, "profile CSV");
}

// "--profile=FILE" is taken out before CLI11 sees the arguments: as an
// option with an optional value, CLI11 would take the figure after a bare
// "--profile" for its file. Throws UsageError.
std::vector<std::string> TakeProfileFile(int argc, char **argv, Settings &s) {
  std::vector<std::string> args;
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    options = options && arg != "--";
    if (!options || i == 0 || arg.rfind("--profile=", 0) != 0) {
      args.push_back(arg);
      continue;
    }
    if (!s.profileFile.empty())
      throw UsageError("--profile: give one file");
    s.profileFile = arg.substr(std::strlen("--profile="));
    if (s.profileFile.empty())
      throw UsageError("--profile: empty value");
    if (cli::SamplesFormatOf(s.profileFile) == cli::SamplesFormat::Unknown)
      throw UsageError("--profile: the file name must end in .csv, .jsonl "
                       "or .json");
  }
  return args;
}

void DeclareOptions(CLI::App &app, Parsed &p, Settings &s) {
  app.set_help_flag();
  app.add_flag("--help", p.help, "display the help")->disable_flag_override();
  DeclareSiteOptions(app, p, s);
  cli::DeclareDiffractionOptions(app, s.request.diffraction);
  s.models.Declare(app, s.request);
  s.antennas.Declare(app, true);
  p.figures.Declare(app);
  cli::AddNumber(app, "--fade-margin", s.request.fadeMarginDb,
                 "margin asked for",
                 cli::Within(-1000, 1000, "from -1000 to 1000 dB"));
  app.add_option("--format", p.format, "text, csv or json")
      ->check(CLI::Validator(
          [](std::string &name) -> std::string {
            return name == "text" || name == "csv" || name == "json"
                       ? ""
                       : "'" + name + "' is not one of text, csv, json";
          },
          ""));
  app.add_flag("--profile", s.profileOnOutput, "add the samples")
      ->disable_flag_override();
  app.add_option("--plot", s.plot, "FILE.svg or FILE.png")
      ->check(CLI::Validator(
          [](std::string &file) {
            return cli::PlotTypeOf(file) == cli::PlotType::Unknown
                       ? std::string("the file name must end in .svg or .png")
                       : std::string();
          },
          ""));
  app.add_option("--kml", s.kml, "FILE.kml or FILE.kmz")
      ->check(CLI::Validator(
          [](std::string &file) {
            return path::IsKmlName(file)
                       ? std::string()
                       : std::string("the file name must end in .kml or .kmz");
          },
          ""));
  app.add_option("--name", s.name, "the link's name in the plot and KML");
  app.add_flag("--batch", s.batch, "links from standard input")
      ->disable_flag_override();
}

int PrintHelp() {
  const std::string error = cli::PrintText(cli::PathHelpText());
  return error.empty() ? 0 : Failure(error);
}

// A given profile stands for the DEM, the step and, for all but the
// azimuths and the KML, the sites.
void CheckProfileIn(const Parsed &p, const Settings &s) {
  if (s.batch)
    throw UsageError("--profile-in gives one path: not with --batch");
  if (!s.dems.empty() || s.request.stepM != 0)
    throw UsageError("--profile-in gives the ground and its samples: no "
                     "--dem or --step");
  if (p.from.empty() != p.to.empty())
    throw UsageError("with --profile-in give both --from and --to, or "
                     "neither");
  if (p.from.empty() && !s.kml.empty())
    throw UsageError("--kml needs --from and --to to place the path");
}

// A pattern gives its end's gain, counted once: the figure beside it is
// refused, and not missing.
void CheckAntennaGains(Settings &s) {
  for (const auto &[option, figure] : s.antennas.GainsGiven()) {
    if (s.figureGiven[figure])
      throw UsageError(std::string(option) + " gives the " +
                       cli::kFigures[figure].title + ": leave out --" +
                       cli::kFigures[figure].option +
                       " (the figures by name, not by position)");
    s.figureGiven[figure] = true;
  }
  s.request.txAntenna = s.antennas.Tx().get();
  s.request.rxAntenna = s.antennas.Rx().get();
}

// Sites: on the command line for one path, in the input for a batch.
void ReadSites(const Parsed &p, Settings &s) {
  if (!s.profileIn.empty())
    CheckProfileIn(p, s);
  if (s.batch) {
    if (!p.from.empty() || !p.to.empty())
      throw UsageError("--batch reads the sites from standard input: give "
                       "no --from or --to");
    if (!s.plot.empty() || !s.kml.empty() || !s.name.empty())
      throw UsageError(
          "--plot, --kml and --name are for one path: not with --batch");
    return;
  }
  if (s.profileIn.empty() && (p.from.empty() || p.to.empty()))
    throw UsageError("give both --from and --to (or --batch)");
  s.sitesGiven = !p.from.empty();
  if (s.sitesGiven) {
    cli::ParseSite(p.from, s.request.from);
    cli::ParseSite(p.to, s.request.to);
  }
  const std::string missing = cli::MissingFigures(s.figureGiven);
  if (!missing.empty())
    throw UsageError("missing figures: " + missing);
}

// The ITM's area mode reads no terrain and makes no profile: what would
// give or draw one is refused rather than ignored.
void CheckArea(const Settings &s) {
  if (s.models.Model() != path::Model::ItmArea)
    return;
  for (const auto &[given, option] :
       {std::pair{!s.dems.empty(), "--dem"},
        {!s.profileIn.empty(), "--profile-in"},
        {s.request.stepM != 0, "--step"},
        {s.profileOnOutput || !s.profileFile.empty(), "--profile"},
        {!s.plot.empty(), "--plot"},
        {!s.kml.empty(), "--kml"}})
    if (given)
      throw UsageError(std::string(option) +
                       ": the ITM area mode takes no terrain profile (give "
                       "--terrain-irregularity)");
  // A pattern is read at the elevation of the line of sight, which needs
  // the ground at both ends.
  if (const auto patterns = s.antennas.GainsGiven(); !patterns.empty())
    throw UsageError(std::string(patterns.front().first) +
                     ": the ITM area mode has no terrain to give the "
                     "elevation a pattern is read at (give --" +
                     cli::kFigures[patterns.front().second].option + ")");
}

// Parses the command line; returns the exit code when the run ends here.
// Throws UsageError.
std::optional<int> ParseCommandLine(int argc, char **argv, Settings &s) {
  CLI::App app;
  Parsed p;
  DeclareOptions(app, p, s);
  std::vector<std::string> split = TakeProfileFile(argc, argv, s);
  std::vector<char *> splitArgv;
  splitArgv.reserve(split.size());
  for (std::string &arg : split)
    splitArgv.push_back(arg.data());
  cli::ParseArguments(app, static_cast<int>(splitArgv.size()),
                      splitArgv.data());
  if (p.help)
    return PrintHelp();
  s.format = p.format == "csv"    ? cli::PathFormat::Csv
             : p.format == "json" ? cli::PathFormat::Json
                                  : cli::PathFormat::Text;
  // Figures: by position or by name; in a batch, the columns may give the
  // rest.
  s.figureGiven = p.figures.Read(s.request.budget);
  s.antennas.Finish();
  CheckAntennaGains(s);
  ReadSites(p, s);
  s.models.Finish(s.request);
  CheckArea(s);
  s.request.minSamples = path::kMinSamples;
  if (s.profileOnOutput && !s.profileFile.empty())
    throw UsageError("give --profile or --profile=FILE, not both");
  s.request.keepProfile = s.profileOnOutput || !s.profileFile.empty();
  for (const std::string &dem : s.dems)
    s.files.Read("--dem", dem);
  if (!s.profileIn.empty())
    s.files.Read("--profile-in", s.profileIn);
  for (const auto &[option, file] : s.models.Files())
    s.files.Read(option, file);
  for (const auto &[option, file] : s.antennas.Files())
    s.files.Read(option, file);
  for (const auto &[option, file] :
       {std::pair<const char *, const std::string &>{"--profile",
                                                     s.profileFile},
        {"--plot", s.plot},
        {"--kml", s.kml}})
    if (!file.empty())
      s.files.Write(option, file);
  if (const std::string error = s.files.CheckDistinct(); !error.empty())
    throw UsageError(error);
  return std::nullopt;
}

// The terrain as the text names it: the DEMs, the given profile, or none
// for a smooth earth.
std::vector<std::string> TerrainLines(const Settings &s) {
  return s.profileIn.empty()
             ? s.dems
             : std::vector<std::string>{"profile " + s.profileIn};
}

int RunOne(Settings &s, path::Terrain &terrain, cli::PathWriter &writer,
           cli::SamplesFile *profile) {
  path::Request &q = s.request;
  const bool drawing = !s.plot.empty();
  q.keepProfile = q.keepProfile || drawing;
  q.model = s.models.Model().value_or(cli::DefaultModel());
  // A given profile's own zones and clutter, for P.1812.
  const path::GivenProfile given =
      s.profileIn.empty() ? path::GivenProfile()
                          : cli::ReadProfileFile(s.profileIn, &q.p1812);
  if (!s.profileIn.empty() && !s.sitesGiven && q.model == path::Model::P1812)
    throw UsageError("P.1812 needs the path centre's latitude: with "
                     "--profile-in give --from and --to (or --model "
                     "diffraction)");
  path::Result result;
  cli::PathRecord record;
  record.request = &q;
  try {
    result = s.profileIn.empty()
                 ? path::ComputePath(q, terrain)
                 : path::ComputePathAlong(q, given, s.sitesGiven);
  } catch (const base::Error &e) {
    return cli::ReportError(e, UsageFailure, [&](const std::string &message) {
      record.error = message;
      if (s.format != cli::PathFormat::Text) {
        writer.Begin();
        writer.Write(record);
      }
      return Failure(message);
    });
  }
  record.result = &result;
  writer.Begin();
  writer.Write(record);
  int code = writer.Ok() ? 0 : Failure(writer.WriteError());
  if (profile) {
    try {
      profile->Begin();
      profile->Write(record);
      profile->Commit();
    } catch (const base::Error &e) {
      code = Failure(std::string("--profile: ") + e.what());
    }
  }
  if (drawing) {
    std::string error;
    auto *draw = cli::ModuleFunction<cli::ProfilePlotFunction>(
        cli::kPlotModule, cli::kProfilePlotSymbol, error);
    if (draw)
      cli::DrawPlot(*draw, cli::ProfilePlotOf(q, result, s.name), s.plot,
                    error);
    if (!error.empty())
      code = Failure("--plot: " + error);
  }
  if (!s.kml.empty()) {
    try {
      path::WriteKml(s.kml, q, result,
                     cli::KmlTextOf(record, TerrainLines(s), s.name));
    } catch (const base::Error &e) {
      code = Failure(std::string("--kml: ") + e.what());
    }
  }
  return code;
}

// The batch's columns: where each input of a link comes from.
struct Columns {
  std::vector<std::string> names;    // as the header gives them, in UTF-8
  std::vector<std::size_t> passedOn; // the named columns
  // Those of passedOn (by their index there) no input is read from.
  std::vector<std::size_t> heading;
  int fromLat = -1, fromLon = -1, toLat = -1, toLon = -1;
  int txHeight = -1, rxHeight = -1;
  std::array<int, cli::kFigureCount> figure{-1, -1, -1, -1, -1, -1};
};

// A header name as it is matched: in any case, '-' as '_'.
std::string Key(const std::string &name) {
  std::string key;
  for (const char c : name)
    key += c == '-'
               ? '_'
               : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// The slot a header name fills, or nullptr for a column only passed on.
int *SlotOf(Columns &c, const std::string &name) {
  const std::string key = Key(name);
  const std::pair<const char *, int *> known[] = {
      {"from_lat", &c.fromLat},   {"from_lon", &c.fromLon},
      {"to_lat", &c.toLat},       {"to_lon", &c.toLon},
      {"tx_height", &c.txHeight}, {"rx_height", &c.rxHeight}};
  for (const auto &[column, slot] : known)
    if (key == column)
      return slot;
  if (const int figure = cli::FigureIndex(key); figure >= 0)
    return &c.figure[static_cast<std::size_t>(figure)];
  return nullptr;
}

Columns ReadHeader(const cli::SplitLine &split, const Settings &s) {
  Columns c;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < split.fields.size(); ++i) {
    std::string name = split.fields[i];
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    cli::ReplaceBrokenUtf8(name);
    // A column without a name is not passed on, as in the plain batch.
    if (!name.empty()) {
      int *slot = SlotOf(c, name);
      if ((slot && *slot >= 0) || !seen.insert(name).second)
        throw UsageError("batch header: " + name + " is named twice");
      if (cli::IsPathRecordName(name))
        throw UsageError("batch header: column " + name +
                         " would pass on under the name of a result");
      if (slot)
        *slot = static_cast<int>(i);
      else
        c.heading.push_back(c.passedOn.size());
      c.passedOn.push_back(i);
    }
    c.names.push_back(std::move(name));
  }
  for (const auto &[name, slot] :
       {std::pair<const char *, int>{"from_lat", c.fromLat},
        {"from_lon", c.fromLon},
        {"to_lat", c.toLat},
        {"to_lon", c.toLon}})
    if (slot < 0)
      throw UsageError(std::string("batch header: no column ") + name);
  for (std::size_t i = 0; i < cli::kFigureCount; ++i)
    if (c.figure[i] < 0 && !s.figureGiven[i])
      throw UsageError(std::string("batch: no column and no option for ") +
                       cli::kFigures[i].option);
  for (const auto &[option, figure] : s.antennas.GainsGiven())
    if (c.figure[figure] >= 0)
      throw UsageError(std::string("batch header: ") + option + " gives the " +
                       cli::kFigures[figure].title + ": no column " +
                       c.names[std::size_t(c.figure[figure])]);
  return c;
}

// One link of a batch: the request from its fields over the command line's.
// Throws base::Error.
path::Request LinkRequest(const Columns &c, const std::vector<std::string> &f,
                          const path::Request &defaults,
                          const std::optional<path::Model> &model) {
  path::Request q = defaults;
  const auto field = [&](int column) -> const std::string & {
    return f[static_cast<std::size_t>(column)];
  };
  const auto take = [&](int column, double &into) {
    if (column < 0)
      return;
    const std::optional<double> value = cli::Number(field(column));
    if (!value)
      throw base::Error(c.names[static_cast<std::size_t>(column)] + ": '" +
                        field(column) + "' is not a number");
    into = *value;
  };
  take(c.fromLat, q.from.lat);
  take(c.fromLon, q.from.lon);
  take(c.toLat, q.to.lat);
  take(c.toLon, q.to.lon);
  take(c.txHeight, q.txHeightM);
  take(c.rxHeight, q.rxHeightM);
  for (std::size_t i = 0; i < cli::kFigureCount; ++i) {
    if (c.figure[i] < 0)
      continue;
    try {
      cli::FigureOf(q.budget, i) = cli::ReadFigure(i, field(c.figure[i]));
    } catch (const UsageError &e) {
      throw base::Error(e.what());
    }
  }
  // By the link's own frequency when no model is asked for.
  q.model = model.value_or(cli::DefaultModel());
  return q;
}

// The reason a line has the wrong number of fields, naming the separator
// it used, as the plain batch does.
std::string FieldCountError(const cli::SplitLine &split, std::size_t wanted) {
  const std::string separator = split.separator;
  return "expected " + std::to_string(wanted) + " " +
         (separator.empty() ? "fields separated by tabs or commas"
                            : separator + "-separated fields") +
         ", got " + std::to_string(split.fields.size());
}

std::vector<std::string> PassedOnNames(const Columns &c) {
  std::vector<std::string> names;
  for (const std::size_t i : c.passedOn)
    names.push_back(c.names[i]);
  return names;
}

// The record of a line before its link is worked out: the values passed on
// (views of the split line's fields).
void StartRecord(const Columns &c, const cli::SplitLine &split, long number,
                 cli::PathRecord &record) {
  record.line = number;
  record.request = nullptr;
  record.result = nullptr;
  record.error.clear();
  record.passedOn.clear();
  for (const std::size_t i : c.passedOn)
    record.passedOn.emplace_back(i < split.fields.size()
                                     ? std::string_view(split.fields[i])
                                     : std::string_view());
}

// The link of a batch line into `request` and `result`, the record
// pointing at them; false, with the reason in the record, when it fails.
bool WorkOutLink(const Columns &columns, const cli::SplitLine &split,
                 bool tooLong, const Settings &s, path::Terrain &terrain,
                 path::Request &request, path::Result &result,
                 cli::PathRecord &record) {
  try {
    if (tooLong)
      throw base::Error("line longer than " +
                        std::to_string(cli::kMaxLineBytes) + " bytes");
    if (split.fields.size() != columns.names.size())
      throw base::Error(FieldCountError(split, columns.names.size()));
    request = LinkRequest(columns, split.fields, s.request, s.models.Model());
    record.request = &request;
    result = path::ComputePath(request, terrain);
    record.result = &result;
  } catch (const base::Error &e) {
    record.error = e.what();
    return false;
  }
  return true;
}

// Throws base::Error when the samples' file fails.
int RunBatch(const Settings &s, path::Terrain &terrain, cli::PathWriter &writer,
             cli::SamplesFile *profile) {
  cli::LineReader reader(stdin);
  std::string line;
  std::optional<Columns> columns;
  bool failed = false;
  cli::SplitLine split;
  cli::PathRecord record;
  for (long number = 1;; ++number) {
    const cli::LineReader::Result read = reader.Next(line);
    if (read == cli::LineReader::Result::End)
      break;
    if (read == cli::LineReader::Result::ReadError)
      return Failure(std::string("error reading standard input: ") +
                     std::strerror(reader.Errno()));
    const bool tooLong = read == cli::LineReader::Result::TooLong;
    if (number == 1)
      cli::DropByteOrderMark(line);
    if (!tooLong && cli::IsBlank(line))
      continue;
    split.fields.clear();
    if (!tooLong)
      cli::SplitFields(line, split);
    if (!columns) {
      if (tooLong)
        throw UsageError("batch header: longer than " +
                         std::to_string(cli::kMaxLineBytes) + " bytes");
      columns = ReadHeader(split, s);
      writer.Begin(PassedOnNames(*columns), columns->heading);
      if (profile)
        profile->Begin(PassedOnNames(*columns));
      continue;
    }
    StartRecord(*columns, split, number, record);
    path::Request request;
    path::Result result;
    failed = !WorkOutLink(*columns, split, tooLong, s, terrain, request, result,
                          record) ||
             failed;
    writer.Write(record);
    if (!writer.Ok())
      return Failure(writer.WriteError());
    if (profile)
      profile->Write(record);
  }
  if (!columns)
    throw UsageError("batch: no header line on standard input");
  if (profile)
    profile->Commit();
  return failed ? 1 : 0;
}

int Main(int argc, char **argv) {
  cli::ReportGdalAs("path");
  // Figures read as in the plain calculation, whatever the locale.
  rtl::SetDecimalSeparator('.');
  Settings s;
  try {
    if (const std::optional<int> code = ParseCommandLine(argc, argv, s))
      return *code;
  } catch (const UsageError &e) {
    return UsageFailure(e.what());
  }
  std::unique_ptr<path::Terrain> terrain;
  try {
    terrain = s.dems.empty() ? std::make_unique<path::Terrain>()
                             : std::make_unique<path::Terrain>(s.dems);
  } catch (const base::Error &e) {
    return UsageFailure(e.what());
  }
  for (const std::string &note : terrain->VoidNotes())
    Report(note);
  cli::PathWriter writer(stdout, s.format, s.profileOnOutput, s.batch);
  writer.SetTerrain(TerrainLines(s));
  std::optional<cli::SamplesFile> profile;
  try {
    if (std::string error = s.files.CheckWritable();
        !error.empty() || !(error = s.files.Lock()).empty())
      return Failure(error);
    if (!s.profileFile.empty())
      profile.emplace(s.profileFile, s.batch);
    cli::SamplesFile *samples = profile ? &*profile : nullptr;
    return s.batch ? RunBatch(s, *terrain, writer, samples)
                   : RunOne(s, *terrain, writer, samples);
  } catch (const UsageError &e) {
    return UsageFailure(e.what());
  } catch (const base::Error &e) {
    return Failure(std::string("--profile: ") + e.what());
  }
}

} // namespace

// Nothing may unwind into the caller.
extern "C" __attribute__((visibility("default"))) int
linkbudget_path_main(int argc, char **argv) {
  base::temporaries::EndCleanlyOnSignals();
  try {
    return Main(argc, argv);
  } catch (const std::exception &e) {
    return Failure(e.what());
  }
}
