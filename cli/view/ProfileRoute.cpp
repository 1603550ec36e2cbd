/*
 * Answers a map viewer's profile query by running the path computation and returning the path
 * command's JSON record with an HTTP status. AnswerProfile checks for DEMs first. ReadRequest
 * merges the map's metadata with the query and parses both through a CLI11 app declared like the
 * path command. ComputePath then runs on a Terrain over the map's DEMs, and Record writes the
 * result through a PathWriter into memory. Every failure becomes a JSON object with an "error"
 * key: 404 without DEMs, 400 for bad input, 422 for other computation errors, 500 for write
 * failures.
 */
#include "ProfileRoute.h"

#include "Query.h"
#include "cli/common/Program.h"
#include "cli/common/TerrainOptions.h"
#include "cli/path/PathRecords.h"
#include "base/Error.h"
#include "path/Path.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

namespace view {

namespace {

// The metadata key that gives an option's value, as the coverage run had
// it; "per site" values stand for nothing here.
constexpr std::pair<const char *, const char *> kFromMetadata[] = {
    {"k_factor", "k-factor"},
    {"tx_height_m", "tx-height"},
    {"rx_height_m", "rx-height"},
    {"model", "diffraction"},
    {"sea_fraction", "sea-fraction"},
    {"polarization", "polarization"},
    {"fade_margin_db", "fade-margin"},
    {"frequency_mhz", "frequency"},
    {"step_m", "step"},
};

// The message goes through nlohmann::json, so any quotes or control characters in it are escaped
// in the body.
ProfileAnswer Error(int status, const std::string &message) {
  return {status, nlohmann::json{{"error", message}}.dump()};
}

// The options of "linkbudget-cli path" that one path takes, declared with
// its checks.
void Declare(CLI::App &app, path::Request &q, std::string &from,
             std::string &to, cli::FigureOptions &figures) {
  app.add_option("--from", from, "transmitter site")
      ->check(cli::SiteCheck())
      ->required();
  app.add_option("--to", to, "receiver site")
      ->check(cli::SiteCheck())
      ->required();
  cli::AddNumber(app, "--tx-height", q.txHeightM, "transmit antenna height",
                 cli::HeightCheck());
  cli::AddNumber(app, "--rx-height", q.rxHeightM, "receive antenna height",
                 cli::HeightCheck());
  cli::AddKFactor(app, q.kFactor);
  cli::AddNumber(app, "--clearance", q.clearance, "Fresnel zone fraction",
                 cli::Within(0, 1, "from 0 to 1"));
  cli::AddNumber(app, "--step", q.stepM, "metres between samples",
                 cli::Within(1, path::kMaxPathM, "from 1 to 1000000 m"));
  cli::DeclareDiffractionOptions(app, q.diffraction);
  figures.Declare(app);
  cli::AddNumber(app, "--fade-margin", q.fadeMarginDb, "margin asked for",
                 cli::Within(-1000, 1000, "from -1000 to 1000 dB"));
}

// The query over the map's metadata into the request; returns "" or the
// message the command line would give.
std::string ReadRequest(const ServedMap &map,
                        const std::multimap<std::string, std::string> &query,
                        path::Request &q) {
  std::multimap<std::string, std::string> options;
  // A metadata value fills in an option only when the query does not give that option itself, so
  // the query wins. For example, metadata k_factor "1.33" with no k-factor in the query yields
  // k-factor=1.33.
  for (const auto &[key, option] : kFromMetadata) {
    const std::string *value = map.Find(key);
    if (value && *value != "per site" && query.count(option) == 0)
      options.emplace(option, *value);
  }
  // The multimap keeps every query entry, including repeated keys, for ParseQuery to judge.
  options.insert(query.begin(), query.end());
  std::string from, to;
  cli::FigureOptions figures;
  CLI::App app;
  Declare(app, q, from, to, figures);
  std::string error = ParseQuery(app, options);
  if (!error.empty())
    return error;
  // figures.Read may throw UsageError; its message becomes the answer's error rather than escaping
  // the route.
  try {
    const std::string missing = cli::MissingFigures(figures.Read(q.budget));
    if (!missing.empty())
      return "missing figures: " + missing;
  } catch (const cli::UsageError &e) {
    return e.what();
  }
  cli::ParseSite(from, q.from);
  cli::ParseSite(to, q.to);
  // These are set after parsing, outside the declared options, so no query can change them.
  q.minSamples = path::kMinSamples;
  q.keepProfile = true;
  return "";
}

// The record as the path command prints it, into memory.
ProfileAnswer Record(const ServedMap &map, const path::Request &q,
                     const path::Result &result) {
  char *text = nullptr;
  std::size_t length = 0;
  // The POSIX memory stream grows a malloc'd buffer whose pointer and length are final only after
  // fclose, hence the close before the string is built and the free after it.
  std::FILE *out = open_memstream(&text, &length);
  if (!out)
    return Error(500, "out of memory");
  std::string error;
  {
    // The writer lives in its own block, so it is destroyed before the stream is closed.
    cli::PathWriter writer(out, cli::PathFormat::Json, true, false);
    writer.SetTerrain(map.Dems());
    cli::PathRecord record;
    record.request = &q;
    record.result = &result;
    writer.Begin();
    writer.Write(record);
    if (!writer.Ok())
      error = writer.WriteError();
  }
  std::fclose(out);
  std::string json(text, length);
  std::free(text);
  // The error is checked only after the buffer is freed, so a failed write does not leak it.
  if (!error.empty())
    return Error(500, error);
  return {200, json};
}

} // namespace

ProfileAnswer
AnswerProfile(const ServedMap &map,
              const std::multimap<std::string, std::string> &query) {
  // Checked before the query is read, so a map without DEMs answers 404 whatever the query holds.
  if (map.Dems().empty())
    return Error(404, "no DEM: give --dem to draw profiles");
  path::Request q;
  const std::string error = ReadRequest(map, query, q);
  if (!error.empty())
    return Error(400, error);
  path::Result result;
  try {
    path::Terrain terrain(map.Dems());
    result = path::ComputePath(q, terrain);
  } catch (const base::Error &e) {
    // A Request cause is the caller's fault, like a bad query, so it gets 400; any other cause
    // gets 422.
    return Error(e.cause() == base::Error::Cause::Request ? 400 : 422,
                 e.what());
  }
  return Record(map, q, result);
}

} // namespace view
