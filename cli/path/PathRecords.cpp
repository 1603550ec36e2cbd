#include "PathRecords.h"

#include "cli/common/Text.h"
#include "path/Error.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <strings.h>
#include <system_error>

namespace cli {

namespace {

// A printed figure: a number to so many decimals, or a word.
struct Cell {
  double number;
  int decimals;
  const char *word; // not null: the cell is this word
};

struct SummaryColumn {
  const char *name;
  Cell (*get)(const path::Result &);
};

// The summary of a path, in column order; JSON keys are the same names.
const SummaryColumn kSummary[] = {
    {"distance_m",
     [](const path::Result &r) {
       return Cell{r.distanceM, 2, nullptr};
     }},
    {"azimuth_deg",
     [](const path::Result &r) {
       return Cell{r.azimuthDeg, 2, nullptr};
     }},
    {"back_azimuth_deg",
     [](const path::Result &r) {
       return Cell{r.backAzimuthDeg, 2, nullptr};
     }},
    {"tx_ground_m",
     [](const path::Result &r) {
       return Cell{r.txGroundM, 2, nullptr};
     }},
    {"rx_ground_m",
     [](const path::Result &r) {
       return Cell{r.rxGroundM, 2, nullptr};
     }},
    {"worst_distance_m",
     [](const path::Result &r) {
       return Cell{r.worstDistanceM, 2, nullptr};
     }},
    {"worst_clearance_m",
     [](const path::Result &r) {
       return Cell{r.worstClearanceM, 2, nullptr};
     }},
    {"worst_clearance_ratio",
     [](const path::Result &r) {
       return Cell{r.worstClearanceRatio, 3, nullptr};
     }},
    {"clearance_verdict",
     [](const path::Result &r) {
       return Cell{0, 0, path::Name(r.clearance)};
     }},
    {"diffraction_db",
     [](const path::Result &r) {
       return Cell{r.diffractionDb, 2, nullptr};
     }},
    {"free_space_loss_db",
     [](const path::Result &r) {
       return Cell{r.freeSpaceLossDb, 2, nullptr};
     }},
    {"path_loss_db",
     [](const path::Result &r) {
       return Cell{r.pathLossDb, 2, nullptr};
     }},
    {"received_dbm",
     [](const path::Result &r) {
       return Cell{r.receivedDbm, 2, nullptr};
     }},
    {"margin_db",
     [](const path::Result &r) {
       return Cell{r.marginDb, 2, nullptr};
     }},
    {"verdict",
     [](const path::Result &r) {
       return Cell{0, 0, planning::VerdictName(r.verdict)};
     }},
    {"raise_both_m",
     [](const path::Result &r) {
       return Cell{r.raiseBothM, 2, nullptr};
     }},
    {"diffraction_model",
     [](const path::Result &r) {
       return Cell{0, 0, path::Name(r.diffractionModel)};
     }},
    // diffraction_db's terms; those plain Bullington has not are empty.
    {"bullington_db",
     [](const path::Result &r) {
       return Cell{r.diffraction.bullingtonDb, 2, nullptr};
     }},
    {"smooth_bullington_db",
     [](const path::Result &r) {
       return Cell{r.diffractionModel == path::DiffractionModel::DeltaBullington
                       ? r.diffraction.smoothBullingtonDb
                       : NAN,
                   2, nullptr};
     }},
    {"spherical_db",
     [](const path::Result &r) {
       return Cell{r.diffractionModel == path::DiffractionModel::DeltaBullington
                       ? r.diffraction.sphericalDb
                       : NAN,
                   2, nullptr};
     }},
    {"raise_tx_m",
     [](const path::Result &r) {
       return Cell{r.raiseTxM, 2, nullptr};
     }},
    {"raise_rx_m",
     [](const path::Result &r) {
       return Cell{r.raiseRxM, 2, nullptr};
     }},
    {"least_clearance_m",
     [](const path::Result &r) {
       return Cell{r.leastClearanceM, 2, nullptr};
     }},
    {"least_clearance_distance_m",
     [](const path::Result &r) {
       return Cell{r.leastClearanceDistanceM, 2, nullptr};
     }},
    {"tx_elevation_deg",
     [](const path::Result &r) {
       return Cell{r.txElevationDeg, 3, nullptr};
     }},
    {"rx_elevation_deg",
     [](const path::Result &r) {
       return Cell{r.rxElevationDeg, 3, nullptr};
     }},
    {"samples",
     [](const path::Result &r) {
       return Cell{static_cast<double>(r.samples), 0, nullptr};
     }},
    {"step_m",
     [](const path::Result &r) {
       return Cell{r.stepM, 2, nullptr};
     }},
    {"obstacle_count",
     [](const path::Result &r) {
       return Cell{static_cast<double>(r.obstacles.size()), 0, nullptr};
     }},
};

// An obstacle in JSON, its members in this order.
struct ObstacleColumn {
  const char *name;
  double path::Obstacle::*field;
  int decimals;
};

const ObstacleColumn kObstacle[] = {
    {"start_m", &path::Obstacle::startM, 2},
    {"end_m", &path::Obstacle::endM, 2},
    {"distance_m", &path::Obstacle::distanceM, 2},
    {"lat", &path::Obstacle::lat, 7},
    {"lon", &path::Obstacle::lon, 7},
    {"ground_m", &path::Obstacle::groundM, 2},
    {"clearance_m", &path::Obstacle::clearanceM, 2},
    {"clearance_ratio", &path::Obstacle::clearanceRatio, 3},
};

struct SampleColumn {
  const char *name;
  double path::Sample::*field;
  int decimals;
};

const SampleColumn kSample[] = {
    {"distance_m", &path::Sample::distanceM, 2},
    {"lat", &path::Sample::lat, 7},
    {"lon", &path::Sample::lon, 7},
    {"ground_m", &path::Sample::groundM, 2},
    {"bulge_m", &path::Sample::bulgeM, 2},
    {"los_m", &path::Sample::losM, 2},
    {"fresnel_m", &path::Sample::fresnelM, 2},
    {"clearance_m", &path::Sample::clearanceM, 2},
};

// As the main records print their figures (Text.h's Fixed2), to as many
// decimals as the figure needs: lat and lon 7, the clearance ratio 3.
// "" for a value that is not finite.
std::string Fixed(double value, int decimals) {
  if (decimals == 2)
    return Fixed2(value);
  if (!std::isfinite(value))
    return "";
  char text[std::numeric_limits<double>::max_exponent10 + 16];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value,
                                       std::chars_format::fixed, decimals);
  if (ec != std::errc())
    return "";
  std::string printed(text, end);
  // "-0" and "0" would read as different results.
  if (printed.size() > 1 && printed[0] == '-' &&
      printed.find_first_not_of("0.", 1) == std::string::npos)
    printed.erase(0, 1);
  return printed;
}

// A figure in text, where "-" stands for one that cannot be worked out.
std::string Shown(double value, int decimals) {
  const std::string text = Fixed(value, decimals);
  return text.empty() ? "-" : text;
}

// The JSON number of a figure as CSV prints it, so both formats agree to
// the last digit; null when it cannot be printed.
nlohmann::ordered_json JsonNumber(double value, int decimals) {
  const std::string text = Fixed(value, decimals);
  double number = 0;
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, number);
  if (text.empty() || ec != std::errc() || ptr != end)
    return nullptr;
  if (decimals == 0)
    return static_cast<std::int64_t>(number);
  return number;
}

// The same as JSON text: shortest, with ".0" on a whole number as the
// summary's numbers are written; "null" when it cannot be printed.
std::string JsonNumberText(double value, int decimals) {
  const std::string text = Fixed(value, decimals);
  double number = 0;
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, number);
  if (text.empty() || ec != std::errc() || ptr != end)
    return "null";
  char shortest[64];
  const auto [last, error] =
      std::to_chars(shortest, shortest + sizeof shortest, number);
  if (error != std::errc())
    return "null";
  std::string printed(shortest, last);
  if (printed.find_first_of(".e") == std::string::npos)
    printed += ".0";
  return printed;
}

std::string CsvField(std::string text) {
  ReplaceBrokenUtf8(text);
  if (text.find_first_of(",\"\r\n") == std::string::npos)
    return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CellText(const Cell &cell) {
  return cell.word ? cell.word : Fixed(cell.number, cell.decimals);
}

std::string Utf8(std::string text) {
  ReplaceBrokenUtf8(text);
  return text;
}

std::string JsonString(const std::string &text) {
  return nlohmann::json(Utf8(text)).dump();
}

// The text table of samples: columns of fixed width, so that a row fits
// 80 columns where tabs would not; lat and lon to about a metre.
struct TextColumn {
  const char *name;
  double path::Sample::*field;
  int decimals, width;
};

const TextColumn kTextSample[] = {
    {"distance_m", &path::Sample::distanceM, 2, 10},
    {"lat", &path::Sample::lat, 5, 9},
    {"lon", &path::Sample::lon, 5, 10},
    {"ground_m", &path::Sample::groundM, 2, 8},
    {"bulge_m", &path::Sample::bulgeM, 2, 7},
    {"los_m", &path::Sample::losM, 2, 8},
    {"fresnel_m", &path::Sample::fresnelM, 2, 9},
    {"clearance_m", &path::Sample::clearanceM, 2, 11},
};

std::string Padded(const std::string &text, int width) {
  const auto size = static_cast<int>(text.size());
  return std::string(static_cast<std::size_t>(std::max(width - size, 0)), ' ') +
         text;
}

enum class SampleStyle { Text, Csv, Json };

// One sample: a row of the text table; a CSV row after `lead` (fields
// ending in a comma) and before `tail`; a JSON object whose members follow
// `lead` (members ending in a comma), then `tail`. Every sample anywhere is
// written here.
void AppendSample(std::string &out, SampleStyle style, const std::string &lead,
                  const path::Sample &s, const char *tail) {
  switch (style) {
  case SampleStyle::Text:
    for (const TextColumn &c : kTextSample)
      out += Padded(Shown(s.*c.field, c.decimals), c.width) +
             (&c == &kTextSample[std::size(kTextSample) - 1] ? "\n" : " ");
    return;
  case SampleStyle::Csv:
    out += lead;
    for (const SampleColumn &c : kSample)
      out += Fixed(s.*c.field, c.decimals) + ",";
    out.pop_back();
    out += tail;
    return;
  case SampleStyle::Json:
    out += "{" + lead;
    for (const SampleColumn &c : kSample)
      out += std::string("\"") + c.name +
             "\":" + JsonNumberText(s.*c.field, c.decimals) + ",";
    out.back() = '}';
    out += tail;
    return;
  }
}

// What leads each row of a batch's records: the input's line and columns.
std::string CsvLead(const PathRecord &record) {
  std::string lead = std::to_string(record.line) + ",";
  for (const auto &column : record.columns)
    lead += CsvField(column.second) + ",";
  return lead;
}

std::string JsonLead(const PathRecord &record) {
  std::string lead = "\"line\":" + std::to_string(record.line) + ",";
  for (const auto &column : record.columns)
    lead += JsonString(column.first) + ":" + JsonString(column.second) + ",";
  return lead;
}

std::string CsvHeader(const PathRecord &record, bool batch) {
  std::string header;
  if (batch) {
    header += "line,";
    for (const auto &column : record.columns)
      header += CsvField(column.first) + ",";
  }
  return header;
}

// A number in text as the echo shows a setting: as given, to 4 figures.
std::string Setting(double value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.4g", value);
  return n > 0 && n < int(sizeof text) ? text : "?";
}

// The fade-margin verdict in words that cannot be read as the clearance's.
std::string FadeMarginText(planning::Verdict verdict) {
  switch (verdict) {
  case planning::Verdict::Clear:
    return "met";
  case planning::Verdict::Marginal:
    return "not met (marginal: the margin is 0 dB or more)";
  case planning::Verdict::Fails:
    return "not met (fails: the margin is below 0 dB)";
  case planning::Verdict::Unknown:
    break;
  }
  return "unknown";
}

// How many obstacles the text lists, the worst first.
constexpr std::size_t kTextObstacles = 3;

} // namespace

bool IsPathRecordName(const std::string &name) {
  for (const char *taken : {"line", "status", "error", "profile", "obstacles"})
    if (name == taken)
      return true;
  for (const SummaryColumn &c : kSummary)
    if (name == c.name)
      return true;
  for (const SampleColumn &c : kSample)
    if (name == c.name)
      return true;
  return false;
}

void PathWriter::Put(const std::string &text) {
  if (ok_ && std::fwrite(text.data(), 1, text.size(), out_) != text.size())
    Fail();
}

void PathWriter::Fail() {
  if (ok_)
    errno_ = errno != 0 ? errno : EIO;
  ok_ = false;
}

std::string PathWriter::WriteError() const {
  return std::string("error writing standard output: ") + std::strerror(errno_);
}

void PathWriter::Write(const PathRecord &record) {
  switch (format_) {
  case PathFormat::Text:
    Text(record);
    break;
  case PathFormat::Csv:
    Csv(record);
    break;
  case PathFormat::Json:
    Json(record);
    break;
  }
  if (std::fflush(out_) != 0)
    Fail();
}

namespace {

// A line of the text: its name in a column of 18, then the value.
void Line(std::string &text, const char *name, const std::string &value) {
  text += name;
  text.append(18 - std::strlen(name), ' ');
  text += value + "\n";
}

// What the figures depend on, a line each.
void Echo(std::string &text, const path::Request *q, const path::Result &r,
          const std::vector<std::string> &terrain) {
  if (q) {
    Line(text, "frequency", Setting(q->budget.frequencyMHz) + " MHz");
    Line(text, "antenna heights",
         Shown(q->txHeightM, 2) + " m at TX, " + Shown(q->rxHeightM, 2) +
             " m at RX");
    Line(text, "k-factor", Setting(q->kFactor));
    Line(text, "clearance asked",
         Setting(q->clearance) + " of the first Fresnel zone");
  }
  Line(text, "samples",
       std::to_string(r.samples) + ", every " + Shown(r.stepM, 2) + " m");
  if (terrain.empty())
    Line(text, "terrain", "smooth earth at 0 m");
  for (std::size_t i = 0; i < terrain.size(); ++i)
    Line(text, i == 0 ? "terrain" : "", EscapedLine(terrain[i]));
  Line(text, "diffraction model", path::Title(r.diffractionModel));
}

// How many obstacles there are, and the worst few (by their clearance
// ratio) a line each.
void Obstacles(std::string &text, const path::Result &r) {
  const std::size_t count = r.obstacles.size();
  if (count == 0) {
    Line(text, "obstacles", "none");
    return;
  }
  std::vector<const path::Obstacle *> worst;
  worst.reserve(count);
  for (const path::Obstacle &o : r.obstacles)
    worst.push_back(&o);
  const std::size_t shown = std::min(count, kTextObstacles);
  std::partial_sort(worst.begin(), worst.begin() + std::ptrdiff_t(shown),
                    worst.end(), [](const auto *a, const auto *b) {
                      return a->clearanceRatio < b->clearanceRatio;
                    });
  Line(text, "obstacles",
       std::to_string(count) +
           (count > shown ? ", the worst " + std::to_string(shown) + ":"
                          : ", the worst first:"));
  for (std::size_t i = 0; i < shown; ++i) {
    const path::Obstacle &o = *worst[i];
    text += "  at " + Shown(o.distanceM, 2) + " m (" + Shown(o.lat, 5) + "," +
            Shown(o.lon, 5) + "), ground " + Shown(o.groundM, 2) +
            " m, clearance " + Shown(o.clearanceM, 2) + " m\n";
  }
}

} // namespace

void PathWriter::Text(const PathRecord &record) {
  const path::Result *r = record.result;
  std::string text;
  if (batch_) {
    text = "line " + std::to_string(record.line);
    for (const std::size_t i : heading_)
      if (i < record.columns.size() && !record.columns[i].first.empty())
        text += "  " + EscapedLine(record.columns[i].first) + "=" +
                EscapedLine(record.columns[i].second);
    text += "\n";
  }
  if (!r) {
    // A single path's failure goes to standard error alone.
    if (batch_)
      Put(text + "error: " + EscapedLine(record.error) + "\n");
    return;
  }
  Echo(text, record.request, *r, dems_);
  Line(text, "distance", Shown(r->distanceM, 2) + " m");
  Line(text, "azimuth",
       Shown(r->azimuthDeg, 2) + " deg (back " + Shown(r->backAzimuthDeg, 2) +
           " deg)");
  Line(text, "elevation",
       Shown(r->txElevationDeg, 3) + " deg at TX, " +
           Shown(r->rxElevationDeg, 3) + " deg at RX");
  Line(text, "ground",
       Shown(r->txGroundM, 2) + " m at TX, " + Shown(r->rxGroundM, 2) +
           " m at RX");
  Line(text, "Fresnel clearance",
       std::string(path::Name(r->clearance)) + ": " +
           Shown(r->worstClearanceRatio, 3) +
           " of the first zone at the worst point");
  Line(text, "worst point",
       "at " + Shown(r->worstDistanceM, 2) + " m, clearance " +
           Shown(r->worstClearanceM, 2) + " m");
  Line(text, "least clearance",
       Shown(r->leastClearanceM, 2) + " m at " +
           Shown(r->leastClearanceDistanceM, 2) + " m");
  Obstacles(text, *r);
  Line(text, "diffraction",
       Shown(r->diffractionDb, 2) + " dB (" + path::Title(r->diffractionModel) +
           ")");
  Line(text, "path loss",
       Shown(r->pathLossDb, 2) + " dB (free space " +
           Shown(r->freeSpaceLossDb, 2) + " dB)");
  Line(text, "received",
       Shown(r->receivedDbm, 2) + " dBm, margin " + Shown(r->marginDb, 2) +
           " dB");
  if (const path::Request *q = record.request)
    Line(text, "fade margin",
         Shown(q->fadeMarginDb, 2) + " dB: " + FadeMarginText(r->verdict));
  Line(text, "raise both masts", Shown(r->raiseBothM, 2) + " m");
  Line(text, "raise TX alone", Shown(r->raiseTxM, 2) + " m");
  Line(text, "raise RX alone", Shown(r->raiseRxM, 2) + " m");
  if (profile_) {
    for (const TextColumn &c : kTextSample)
      text += Padded(c.name, c.width) +
              (&c == &kTextSample[std::size(kTextSample) - 1] ? "\n" : " ");
    for (const path::Sample &s : r->profile)
      AppendSample(text, SampleStyle::Text, "", s, "");
  }
  Put(text);
}

void PathWriter::Csv(const PathRecord &record) {
  std::string row;
  if (!headerWritten_) {
    headerWritten_ = true;
    row += CsvHeader(record, batch_);
    if (profile_)
      for (const SampleColumn &c : kSample)
        row += std::string(c.name) + ",";
    else
      for (const SummaryColumn &c : kSummary)
        row += std::string(c.name) + ",";
    row += "status,error\n";
  }
  const std::string lead = batch_ ? CsvLead(record) : "";
  const path::Result *r = record.result;
  const std::string tail =
      r ? std::string("ok,\n") : "error," + CsvField(record.error) + "\n";
  if (!profile_) {
    row += lead;
    for (const SummaryColumn &c : kSummary)
      row += (r ? CellText(c.get(*r)) : "") + ",";
    row += tail;
  } else if (!r) {
    row += lead + std::string(std::size(kSample), ',') + tail;
  } else {
    const std::string okTail = "," + tail;
    for (const path::Sample &s : r->profile)
      AppendSample(row, SampleStyle::Csv, lead, s, okTail.c_str());
  }
  Put(row);
}

void PathWriter::Json(const PathRecord &record) {
  nlohmann::ordered_json object;
  if (batch_) {
    object["line"] = record.line;
    for (const auto &column : record.columns)
      object[Utf8(column.first)] = Utf8(column.second);
  }
  const path::Result *r = record.result;
  for (const SummaryColumn &c : kSummary) {
    if (!r) {
      object[c.name] = nullptr;
      continue;
    }
    const Cell cell = c.get(*r);
    if (cell.word)
      object[c.name] = cell.word;
    else
      object[c.name] = JsonNumber(cell.number, cell.decimals);
  }
  object["status"] = r ? "ok" : "error";
  if (r)
    object["error"] = nullptr;
  else
    object["error"] = Utf8(record.error);
  std::string text = object.dump();
  text.pop_back(); // the closing brace, for the arrays
  text += ",\"obstacles\":";
  if (!r) {
    text += "null";
  } else {
    text += "[";
    for (const path::Obstacle &o : r->obstacles) {
      text += "{";
      for (const ObstacleColumn &c : kObstacle)
        text += std::string("\"") + c.name +
                "\":" + JsonNumberText(o.*c.field, c.decimals) + ",";
      text.back() = '}';
      text += ",";
    }
    if (text.back() == ',')
      text.pop_back();
    text += "]";
  }
  if (r && profile_) {
    text += ",\"profile\":[";
    for (const path::Sample &s : r->profile)
      AppendSample(text, SampleStyle::Json, "", s, ",");
    if (text.back() == ',')
      text.pop_back();
    text += "]";
  }
  Put(text + "}\n");
}

namespace {

path::Error OutputError(const std::string &file, int error) {
  return path::Error(file + ": " + std::strerror(error != 0 ? error : EIO),
                     path::Error::Cause::Output);
}

} // namespace

SamplesFormat SamplesFormatOf(const std::string &file) {
  const auto endsWith = [&file](const char *suffix) {
    const std::size_t n = std::strlen(suffix);
    return file.size() > n &&
           strcasecmp(file.c_str() + file.size() - n, suffix) == 0;
  };
  if (endsWith(".csv"))
    return SamplesFormat::Csv;
  if (endsWith(".jsonl") || endsWith(".ndjson") || endsWith(".json"))
    return SamplesFormat::JsonLines;
  return SamplesFormat::Unknown;
}

SamplesFile::SamplesFile(const std::string &file, bool batch)
    : output_(file), format_(SamplesFormatOf(file)), batch_(batch) {
  file_ = std::fopen(output_.TemporaryPath().c_str(), "wbe");
  if (!file_)
    throw OutputError(file, errno);
}

SamplesFile::~SamplesFile() {
  if (file_)
    std::fclose(file_);
}

void SamplesFile::Write(const PathRecord &record) {
  std::string text;
  if (!headerWritten_ && format_ == SamplesFormat::Csv) {
    text = CsvHeader(record, batch_);
    for (const SampleColumn &c : kSample)
      text += std::string(c.name) + ",";
    text.back() = '\n';
  }
  headerWritten_ = true;
  const bool csv = format_ == SamplesFormat::Csv;
  const std::string lead = !batch_ ? ""
                           : csv   ? CsvLead(record)
                                   : JsonLead(record);
  const auto flush = [this, &text] {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
      throw OutputError(output_.Target(), errno);
    text.clear();
  };
  if (record.result)
    for (const path::Sample &s : record.result->profile) {
      AppendSample(text, csv ? SampleStyle::Csv : SampleStyle::Json, lead, s,
                   "\n");
      if (text.size() >= (std::size_t(1) << 16))
        flush();
    }
  flush();
}

void SamplesFile::Commit() {
  std::FILE *file = file_;
  file_ = nullptr;
  errno = 0;
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const int error = errno;
  if (std::fclose(file) != 0 || !flushed)
    throw OutputError(output_.Target(), flushed ? errno : error);
  output_.Commit();
}

} // namespace cli
