#include "PathRecords.h"

#include "cli/common/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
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
  return number;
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

} // namespace

bool IsPathRecordName(const std::string &name) {
  for (const char *taken : {"line", "status", "error", "profile"})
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

void PathWriter::Text(const PathRecord &record) {
  const path::Result *r = record.result;
  std::string text;
  if (batch_)
    text = "line " + std::to_string(record.line) + "\n";
  if (!r) {
    // A single path's failure goes to standard error alone.
    if (batch_)
      Put(text + "error: " + EscapedLine(record.error) + "\n");
    return;
  }
  const auto line = [&text](const char *name, const std::string &value) {
    text += name;
    text.append(18 - std::string(name).size(), ' ');
    text += value + "\n";
  };
  line("distance", Shown(r->distanceM, 2) + " m");
  line("azimuth", Shown(r->azimuthDeg, 2) + " deg (back " +
                      Shown(r->backAzimuthDeg, 2) + " deg)");
  line("ground", Shown(r->txGroundM, 2) + " m at TX, " +
                     Shown(r->rxGroundM, 2) + " m at RX");
  line("clearance", std::string(path::Name(r->clearance)) + ": least " +
                        Shown(r->worstClearanceRatio, 3) +
                        " of the first Fresnel zone");
  line("least clearance", Shown(r->worstClearanceM, 2) + " m at " +
                              Shown(r->worstDistanceM, 2) + " m");
  line("diffraction", Shown(r->diffractionDb, 2) + " dB (" +
                          path::Title(r->diffractionModel) + ")");
  line("path loss", Shown(r->pathLossDb, 2) + " dB (free space " +
                        Shown(r->freeSpaceLossDb, 2) + " dB)");
  line("received", Shown(r->receivedDbm, 2) + " dBm, margin " +
                       Shown(r->marginDb, 2) +
                       " dB: " + planning::VerdictName(r->verdict));
  line("raise both masts", Shown(r->raiseBothM, 2) + " m");
  if (profile_) {
    for (const TextColumn &c : kTextSample)
      text += Padded(c.name, c.width) + (&c == &kTextSample[7] ? "\n" : " ");
    for (const path::Sample &s : r->profile)
      for (const TextColumn &c : kTextSample)
        text += Padded(Shown(s.*c.field, c.decimals), c.width) +
                (&c == &kTextSample[7] ? "\n" : " ");
  }
  Put(text);
}

void PathWriter::Csv(const PathRecord &record) {
  std::string row;
  if (!headerWritten_) {
    headerWritten_ = true;
    if (batch_) {
      row += "line,";
      for (const auto &column : record.columns)
        row += CsvField(column.first) + ",";
    }
    if (profile_)
      for (const SampleColumn &c : kSample)
        row += std::string(c.name) + ",";
    else
      for (const SummaryColumn &c : kSummary)
        row += std::string(c.name) + ",";
    row += "status,error\n";
  }
  std::string lead;
  if (batch_) {
    lead = std::to_string(record.line) + ",";
    for (const auto &column : record.columns)
      lead += CsvField(column.second) + ",";
  }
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
    for (const path::Sample &s : r->profile) {
      row += lead;
      for (const SampleColumn &c : kSample)
        row += Fixed(s.*c.field, c.decimals) + ",";
      row += tail;
    }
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
  if (r && profile_) {
    nlohmann::ordered_json samples = nlohmann::ordered_json::array();
    for (const path::Sample &s : r->profile) {
      nlohmann::ordered_json sample;
      for (const SampleColumn &c : kSample)
        sample[c.name] = JsonNumber(s.*c.field, c.decimals);
      samples.push_back(std::move(sample));
    }
    object["profile"] = std::move(samples);
  }
  Put(object.dump() + "\n");
}

} // namespace cli
