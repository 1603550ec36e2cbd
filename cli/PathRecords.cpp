#include "PathRecords.h"

#include <cmath>
#include <nlohmann/json.hpp>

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
       return Cell{0, 0, path::Name(r.verdict)};
     }},
    {"raise_both_m",
     [](const path::Result &r) {
       return Cell{r.raiseBothM, 2, nullptr};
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

std::string Fixed(double value, int decimals) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  if (n <= 0 || n >= int(sizeof text))
    return "nan";
  std::string s(text);
  // No "-0.00": a figure that rounds to zero has no sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
    s.erase(0, 1);
  return s;
}

nlohmann::json JsonNumber(double value, int decimals) {
  if (!std::isfinite(value))
    return nullptr;
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(value * scale) / scale;
  return rounded == 0 ? 0.0 : rounded;
}

std::string CsvField(const std::string &text) {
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

} // namespace

void PathWriter::Put(const std::string &text) {
  if (ok_ && std::fwrite(text.data(), 1, text.size(), out_) != text.size())
    ok_ = false;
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
    ok_ = false;
}

void PathWriter::Text(const PathRecord &record) {
  const path::Result *r = record.result;
  if (batch_) {
    std::string line = "line " + std::to_string(record.line) + ": ";
    if (!r) {
      Put(line + "error: " + record.error + "\n");
      return;
    }
    Put(line + Fixed(r->distanceM, 2) + " m, " + path::Name(r->clearance) +
        " (" + Fixed(r->worstClearanceRatio, 3) + " of r1), diffraction " +
        Fixed(r->diffractionDb, 2) + " dB, margin " + Fixed(r->marginDb, 2) +
        " dB " + path::Name(r->verdict) + ", raise both " +
        Fixed(r->raiseBothM, 2) + " m\n");
  } else if (r) {
    Put("distance          " + Fixed(r->distanceM, 2) + " m\n" +
        "azimuth           " + Fixed(r->azimuthDeg, 2) + " deg (back " +
        Fixed(r->backAzimuthDeg, 2) + " deg)\n" + "ground            " +
        Fixed(r->txGroundM, 2) + " m at TX, " + Fixed(r->rxGroundM, 2) +
        " m at RX\n" + "clearance         " + path::Name(r->clearance) +
        ": least " + Fixed(r->worstClearanceRatio, 3) +
        " of the first Fresnel zone, " + Fixed(r->worstClearanceM, 2) +
        " m, at " + Fixed(r->worstDistanceM, 2) + " m\n" +
        "diffraction       " + Fixed(r->diffractionDb, 2) + " dB\n" +
        "path loss         " + Fixed(r->pathLossDb, 2) + " dB (free space " +
        Fixed(r->freeSpaceLossDb, 2) + " dB)\n" + "received          " +
        Fixed(r->receivedDbm, 2) + " dBm, margin " + Fixed(r->marginDb, 2) +
        " dB: " + path::Name(r->verdict) + "\n" + "raise both masts  " +
        Fixed(r->raiseBothM, 2) + " m\n");
  }
  if (r && profile_) {
    std::string table;
    for (const SampleColumn &c : kSample)
      table += std::string(c.name) + (&c == &kSample[7] ? "\n" : "\t");
    for (const path::Sample &s : r->profile)
      for (const SampleColumn &c : kSample)
        table +=
            Fixed(s.*c.field, c.decimals) + (&c == &kSample[7] ? "\n" : "\t");
    Put(table);
  }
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
      object[column.first] = column.second;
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
  object["error"] = r ? "" : record.error;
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
  Put(object.dump(-1, ' ', false,
                  nlohmann::ordered_json::error_handler_t::replace) +
      "\n");
}

} // namespace cli
