// linkbudget-cli path: whether a link between two sites works over the
// terrain. Built into the module linkbudget-path, which the command line
// loads only for this subcommand, so that GDAL stays out of every other run.

#include "Figures.h"
#include "Input.h"
#include "Modules.h"
#include "PathRecords.h"
#include "Plot.h"
#include "ProfilePlot.h"
#include "path/Error.h"
#include "path/Kml.h"
#include "path/Path.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace {

constexpr const char *kName = "linkbudget-cli";

const char kDescription[] =
    "Whether a radio link between two sites works: the terrain between them "
    "bent by the earth's curvature, the clearance of the first Fresnel zone, "
    "the diffraction loss (Bullington), the margin left, and how much higher "
    "both masts must be.";

const char kFooter[] = R"(
Sites are WGS84 degrees; heights are antennas above the ground. Without
--dem the ground is a smooth earth at 0 m. A sample no DEM has a value for
fails the path, naming its distance and coordinates.

--batch reads CSV from standard input with a header: from_lat, from_lon,
to_lat, to_lon are required; tx_height, rx_height and the six figures
(tx_power or tx-power, ...) are optional and override the command line;
every column is copied to the output with the input's line number, so
results join back. A failed link is an error record and the run goes on.

Output keys (CSV columns, JSON keys): distance_m, azimuth_deg,
back_azimuth_deg, tx_ground_m, rx_ground_m, worst_distance_m,
worst_clearance_m, worst_clearance_ratio, clearance_verdict (clear,
marginal, obstructed), diffraction_db, free_space_loss_db, path_loss_db,
received_dbm, margin_db, verdict (clear, marginal, fails against
--fade-margin), raise_both_m, status (ok, error), error. --profile adds the
samples: distance_m, lat, lon, ground_m, bulge_m, los_m, fresnel_m,
clearance_m (a 'profile' array in JSON; in CSV the sample rows replace the
summary row).

Exit status: 0 every path worked out, 1 a path failed (or output failed),
2 bad usage (a bad option, site, height, k-factor, step, or a DEM GDAL
cannot open).

Example:
  linkbudget-cli path --from 46.5,7.9 --to 46.6,8.1 --tx-height 20 \
    --dem srtm.vrt --plot link.svg 20 -100 2400 0 16 16)";

class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

int UsageFailure(const std::string &message) {
  std::fprintf(stderr,
               "%s: path: %s\nTry '%s path --help' for more information.\n",
               kName, message.c_str(), kName);
  return 2;
}

int Failure(const std::string &message) {
  std::fprintf(stderr, "%s: path: %s\n", kName, message.c_str());
  return 1;
}

// A decimal number with "." whatever the locale, all of the text.
std::optional<double> Number(const std::string &text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return std::nullopt;
  const std::size_t last = text.find_last_not_of(' ') + 1;
  const char *begin = text.data() + first, *end = text.data() + last;
  if (*begin == '+')
    ++begin;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// "LAT,LON" in range, or why not.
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

const CLI::Validator kSite(
    [](std::string &text) {
      path::Site site;
      return ParseSite(text, site);
    },
    "");

// "4/3" as well as decimals, for the k-factor.
const CLI::Validator kFraction(
    [](std::string &text) {
      const std::size_t slash = text.find('/');
      if (slash == std::string::npos)
        return std::string();
      const std::optional<double> top = Number(text.substr(0, slash));
      const std::optional<double> bottom = Number(text.substr(slash + 1));
      if (!top || !bottom || *bottom == 0)
        return "'" + text + "' is not a number or a fraction";
      text = std::to_string(*top / *bottom);
      return std::string();
    },
    "");

struct Settings {
  path::Request request;
  std::array<bool, 6> figureGiven{};
  std::vector<std::string> dems;
  cli::PathFormat format = cli::PathFormat::Text;
  bool batch = false;
  std::string plot, kml;
};

double &FigureOf(path::Budget &budget, std::size_t i) {
  double *figures[] = {&budget.txPowerDbm,   &budget.rxSensitivityDbm,
                       &budget.frequencyMHz, &budget.environmentLossDb,
                       &budget.txGainDb,     &budget.rxGainDb};
  return *figures[i];
}

// Parses the command line; returns the exit code when the run ends here.
std::optional<int> ParseCommandLine(int argc, char **argv, Settings &s) {
  CLI::App app(kDescription, std::string(kName) + " path");
  app.footer(kFooter);
  app.get_formatter()->column_width(34);
  path::Request &q = s.request;
  std::string from, to;
  app.add_option("--from", from, "transmitter site, WGS84 degrees")
      ->type_name("LAT,LON")
      ->check(kSite);
  app.add_option("--to", to, "receiver site, WGS84 degrees")
      ->type_name("LAT,LON")
      ->check(kSite);
  app.add_option("--tx-height", q.txHeightM,
                 "transmit antenna above the ground, m (default 10)")
      ->type_name("M")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--rx-height", q.rxHeightM,
                 "receive antenna above the ground, m (default 10)")
      ->type_name("M")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--dem", s.dems,
                 "elevation raster GDAL opens (GeoTIFF, .hgt, VRT, any "
                 "CRS); give several, the first with a value wins")
      ->type_name("FILE")
      ->allow_extra_args(false);
  app.add_option("--k-factor", q.kFactor,
                 "effective earth radius factor, e.g. 4/3 (default) or 1.33")
      ->type_name("K")
      ->transform(kFraction)
      ->check(CLI::PositiveNumber);
  app.add_option("--clearance", q.clearance,
                 "fraction of the first Fresnel zone that must stay clear "
                 "(default 0.6)")
      ->type_name("FRACTION")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--step", q.stepM,
                 "metres between samples (default: the DEM's pixel along "
                 "the path, 30 without a DEM)")
      ->type_name("METRES")
      ->check(CLI::Range(1.0, path::kMaxPathM));

  const char *shortForms[6] = {"-p", "-s", "-f", "-e", nullptr, nullptr};
  const char *descriptions[6] = {"transmit power, dBm",
                                 "receive sensitivity, dBm",
                                 "frequency, MHz",
                                 "environment loss, dB (added to the level)",
                                 "transmit antenna gain, dB",
                                 "receive antenna gain, dB"};
  std::array<CLI::Option *, 6> named{};
  for (std::size_t i = 0; i < 6; ++i) {
    std::string name = std::string("--") + cli::kFigures[i].option;
    if (shortForms[i])
      name = std::string(shortForms[i]) + "," + name;
    named[i] = app.add_option(name, FigureOf(q.budget, i), descriptions[i])
                   ->type_name("NUMBER");
  }
  std::vector<double> positional;
  app.add_option("figures", positional,
                 "the six figures by position: TX RX FREQ ENV GTX GRX")
      ->type_name("");
  app.add_option("--fade-margin", q.fadeMarginDb,
                 "margin the verdict asks for, dB (default 10)")
      ->type_name("DB");
  std::string format = "text";
  app.add_option("--format", format, "text (default), csv or json")
      ->check(CLI::IsMember({"text", "csv", "json"}));
  app.add_flag("--profile", q.keepProfile, "add the samples along the path");
  app.add_option("--plot", s.plot, "draw the profile into FILE.svg or FILE.png")
      ->type_name("FILE")
      ->check(CLI::Validator(
          [](std::string &file) {
            return cli::PlotTypeOf(file) == cli::PlotType::Unknown
                       ? std::string("the file name must end in .svg or .png")
                       : std::string();
          },
          ""));
  app.add_option("--kml", s.kml, "write the path and both sites as KML")
      ->type_name("FILE.kml");
  app.add_flag("--batch", s.batch,
               "read links as CSV from standard input (see below)");

  // CLI11 would read "-.5" as the short option "-."; "-0.5" it reads as
  // the number it is. argv[0] is "path", which CLI11 skips.
  std::vector<std::string> args;
  for (int i = argc - 1; i >= 1; --i) {
    std::string arg = argv[i];
    if (arg.size() > 2 && arg[0] == '-' && arg[1] == '.' &&
        std::isdigit(static_cast<unsigned char>(arg[2])))
      arg.insert(1, "0");
    args.push_back(std::move(arg));
  }
  try {
    app.parse(args); // reversed, as CLI11 takes a vector
  } catch (const CLI::CallForHelp &) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError &e) {
    return UsageFailure(e.what());
  }
  s.format = format == "csv"    ? cli::PathFormat::Csv
             : format == "json" ? cli::PathFormat::Json
                                : cli::PathFormat::Text;

  // Figures: by position or by name, not both.
  bool anyNamed = false;
  for (std::size_t i = 0; i < 6; ++i) {
    s.figureGiven[i] = named[i]->count() != 0;
    anyNamed = anyNamed || s.figureGiven[i];
  }
  if (!positional.empty()) {
    if (anyNamed)
      throw UsageError("give the figures by position or by name, not both");
    if (positional.size() != 6)
      throw UsageError("expected 6 figures (TX RX FREQ ENV GTX GRX), got " +
                       std::to_string(positional.size()));
    for (std::size_t i = 0; i < 6; ++i) {
      FigureOf(q.budget, i) = positional[i];
      s.figureGiven[i] = true;
    }
  }

  // Sites: on the command line for one path, in the input for a batch.
  if (s.batch) {
    if (!from.empty() || !to.empty())
      throw UsageError("--batch reads the sites from standard input: give "
                       "no --from or --to");
    if (!s.plot.empty() || !s.kml.empty())
      throw UsageError("--plot and --kml draw one path: not with --batch");
    return std::nullopt;
  }
  if (from.empty() || to.empty())
    throw UsageError("give both --from and --to (or --batch)");
  ParseSite(from, q.from);
  ParseSite(to, q.to);
  std::string missing;
  for (std::size_t i = 0; i < 6; ++i)
    if (!s.figureGiven[i])
      missing += std::string(missing.empty() ? "--" : ", --") +
                 cli::kFigures[i].option;
  if (!missing.empty())
    throw UsageError("missing figures: " + missing);
  return std::nullopt;
}

cli::ProfilePlotData PlotData(const path::Request &q, const path::Result &r) {
  cli::ProfilePlotData data;
  char title[256];
  std::snprintf(title, sizeof title,
                "Path %.2f km: clearance %s, margin %.1f dB (%s)",
                r.distanceM / 1000, path::Name(r.clearance), r.marginDb,
                path::Name(r.verdict));
  data.title = title;
  data.clearanceFraction = q.clearance;
  double worstTerrain = 0;
  for (const path::Sample &s : r.profile) {
    data.points.push_back(
        {s.distanceM / 1000, s.groundM + s.bulgeM, s.losM, s.fresnelM});
    if (s.distanceM == r.worstDistanceM)
      worstTerrain = s.groundM + s.bulgeM;
  }
  data.txGroundM = r.txGroundM;
  data.txTopM = r.txGroundM + q.txHeightM;
  data.rxGroundM = r.rxGroundM;
  data.rxTopM = r.rxGroundM + q.rxHeightM;
  data.worstKm = r.worstDistanceM / 1000;
  data.worstTerrainM = worstTerrain;
  return data;
}

int RunOne(Settings &s, path::Terrain &terrain, cli::PathWriter &writer) {
  path::Request &q = s.request;
  const bool drawing = !s.plot.empty();
  q.keepProfile = q.keepProfile || drawing;
  path::Result result;
  try {
    result = path::ComputePath(q, terrain);
  } catch (const path::Error &e) {
    if (e.cause() == path::Error::Cause::Request)
      return UsageFailure(e.what());
    if (s.format != cli::PathFormat::Text)
      writer.Write({0, {}, nullptr, e.what()});
    return Failure(e.what());
  }
  writer.Write({0, {}, &result, ""});
  int code = writer.Ok() ? 0 : Failure("standard output: write failed");
  if (drawing) {
    std::string error;
    auto *draw = cli::ModuleFunction<cli::ProfilePlotFunction>(
        cli::kPlotModule, cli::kProfilePlotSymbol, error);
    if (draw)
      draw(PlotData(q, result), s.plot, error);
    if (!error.empty())
      code = Failure(error);
  }
  if (!s.kml.empty()) {
    try {
      path::WriteKml(s.kml, q, result);
    } catch (const path::Error &e) {
      code = Failure(e.what());
    }
  }
  return code;
}

// The batch's columns: where each input of a link comes from.
struct Columns {
  std::vector<std::string> names;
  int fromLat = -1, fromLon = -1, toLat = -1, toLon = -1;
  int txHeight = -1, rxHeight = -1;
  std::array<int, 6> figure{-1, -1, -1, -1, -1, -1};
};

Columns ReadHeader(const std::string &line, const Settings &s) {
  Columns c;
  const std::map<std::string, int *> known = {
      {"from_lat", &c.fromLat},   {"from_lon", &c.fromLon},
      {"to_lat", &c.toLat},       {"to_lon", &c.toLon},
      {"tx_height", &c.txHeight}, {"tx-height", &c.txHeight},
      {"rx_height", &c.rxHeight}, {"rx-height", &c.rxHeight}};
  cli::SplitLine split;
  cli::SplitFields(line, split);
  c.names = std::move(split.fields);
  for (std::size_t i = 0; i < c.names.size(); ++i) {
    std::string &name = c.names[i];
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    int *slot = nullptr;
    if (const auto found = known.find(name); found != known.end())
      slot = found->second;
    else if (const int figure = cli::FigureIndex(name); figure >= 0)
      slot = &c.figure[static_cast<std::size_t>(figure)];
    if (!slot)
      continue;
    if (*slot >= 0)
      throw UsageError("batch header: " + name + " is named twice");
    *slot = static_cast<int>(i);
  }
  for (const auto &[name, slot] :
       {std::pair<const char *, int>{"from_lat", c.fromLat},
        {"from_lon", c.fromLon},
        {"to_lat", c.toLat},
        {"to_lon", c.toLon}})
    if (slot < 0)
      throw UsageError(std::string("batch header: no column ") + name);
  for (std::size_t i = 0; i < 6; ++i)
    if (c.figure[i] < 0 && !s.figureGiven[i])
      throw UsageError(std::string("batch: no column and no option for ") +
                       cli::kFigures[i].option);
  return c;
}

// One link of a batch: the request from its fields over the command line's.
path::Request LinkRequest(const Columns &c, const std::vector<std::string> &f,
                          const path::Request &defaults) {
  path::Request q = defaults;
  const auto take = [&](int column, double &into) {
    if (column < 0)
      return;
    const std::string &text = f[static_cast<std::size_t>(column)];
    const std::optional<double> value = Number(text);
    if (!value)
      throw path::Error(c.names[static_cast<std::size_t>(column)] + ": '" +
                        text + "' is not a number");
    into = *value;
  };
  take(c.fromLat, q.from.lat);
  take(c.fromLon, q.from.lon);
  take(c.toLat, q.to.lat);
  take(c.toLon, q.to.lon);
  take(c.txHeight, q.txHeightM);
  take(c.rxHeight, q.rxHeightM);
  for (std::size_t i = 0; i < 6; ++i)
    take(c.figure[i], FigureOf(q.budget, i));
  return q;
}

int RunBatch(const Settings &s, path::Terrain &terrain,
             cli::PathWriter &writer) {
  cli::LineReader reader(stdin);
  std::string line;
  std::optional<Columns> columns;
  long number = 0;
  bool failed = false;
  for (;;) {
    const cli::LineReader::Result read = reader.Next(line);
    if (read == cli::LineReader::Result::End)
      break;
    if (read == cli::LineReader::Result::ReadError)
      return Failure(std::string("standard input: ") +
                     std::strerror(reader.Errno()));
    ++number;
    if (!columns) {
      if (read == cli::LineReader::Result::TooLong)
        throw UsageError("batch header: longer than " +
                         std::to_string(cli::kMaxLineBytes) + " bytes");
      columns = ReadHeader(line, s);
      continue;
    }
    cli::PathRecord record;
    record.line = number;
    std::vector<std::string> fields;
    if (read == cli::LineReader::Result::Line) {
      if (cli::IsBlank(line))
        continue;
      cli::SplitLine split;
      cli::SplitFields(line, split);
      fields = std::move(split.fields);
    }
    for (std::size_t i = 0; i < columns->names.size(); ++i)
      record.columns.emplace_back(columns->names[i],
                                  i < fields.size() ? fields[i] : "");
    path::Result result;
    try {
      if (read == cli::LineReader::Result::TooLong)
        throw path::Error("line longer than " +
                          std::to_string(cli::kMaxLineBytes) + " bytes");
      if (fields.size() != columns->names.size())
        throw path::Error("expected " + std::to_string(columns->names.size()) +
                          " fields, got " + std::to_string(fields.size()));
      result =
          path::ComputePath(LinkRequest(*columns, fields, s.request), terrain);
      record.result = &result;
    } catch (const path::Error &e) {
      record.error = e.what();
      failed = true;
    }
    writer.Write(record);
    if (!writer.Ok())
      return Failure("standard output: write failed");
  }
  if (!columns)
    throw UsageError("batch: no header line on standard input");
  return failed ? 1 : 0;
}

int Main(int argc, char **argv) {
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
  } catch (const path::Error &e) {
    return UsageFailure(e.what());
  }
  cli::PathWriter writer(stdout, s.format, s.request.keepProfile, s.batch);
  try {
    return s.batch ? RunBatch(s, *terrain, writer)
                   : RunOne(s, *terrain, writer);
  } catch (const UsageError &e) {
    return UsageFailure(e.what());
  }
}

} // namespace

// Nothing may unwind into the caller.
extern "C" __attribute__((visibility("default"))) int
linkbudget_path_main(int argc, char **argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception &e) {
    return Failure(e.what());
  }
}
