#include "PathRecords.h"

#include "cli/common/Fields.h"
#include "cli/common/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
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
// Empty for a value that is not finite.
std::string_view Fixed(double value, int decimals, NumberBuffer &buffer) {
  if (decimals == 2)
    return Fixed2(value, buffer);
  if (!std::isfinite(value))
    return {};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                    std::chars_format::fixed, decimals);
  if (ec != std::errc())
    return {};
  std::string_view printed(buffer.data(),
                           static_cast<std::size_t>(end - buffer.data()));
  // "-0" and "0" would read as different results.
  if (printed.size() > 1 && printed[0] == '-' &&
      printed.find_first_not_of("0.", 1) == std::string_view::npos)
    printed.remove_prefix(1);
  return printed;
}

// A figure in text, where "-" stands for one that cannot be worked out.
std::string Shown(double value, int decimals) {
  NumberBuffer buffer;
  const std::string_view text = Fixed(value, decimals, buffer);
  return text.empty() ? "-" : std::string(text);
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

void PutPadded(Output &out, std::string_view text, int width) {
  for (auto pad = width - static_cast<int>(text.size()); pad > 0; --pad)
    out.Put(' ');
  out.Put(text);
}

// A summary figure in JSON: its number as CSV prints it, so that both
// formats agree to the last digit, a word, or null.
void PutJsonCell(Output &out, const Cell &cell) {
  NumberBuffer buffer;
  if (cell.word)
    PutJsonString(out, cell.word);
  else
    PutJsonNumber(out, Fixed(cell.number, cell.decimals, buffer));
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

void PutSampleHeader(Output &out, PathFormat format) {
  switch (format) {
  case PathFormat::Text:
    for (const TextColumn &c : kTextSample) {
      PutPadded(out, c.name, c.width);
      out.Put(&c == &kTextSample[std::size(kTextSample) - 1] ? '\n' : ' ');
    }
    break;
  case PathFormat::Csv:
    for (const SampleColumn &c : kSample) {
      if (&c != kSample)
        out.Put(',');
      out.Put(c.name);
    }
    break;
  case PathFormat::Json: // each sample names its fields
    break;
  }
}

void PutSample(Output &out, PathFormat format, const path::Sample &s) {
  NumberBuffer buffer;
  switch (format) {
  case PathFormat::Text:
    for (const TextColumn &c : kTextSample) {
      const std::string_view text = Fixed(s.*c.field, c.decimals, buffer);
      PutPadded(out, text.empty() ? "-" : text, c.width);
      out.Put(&c == &kTextSample[std::size(kTextSample) - 1] ? '\n' : ' ');
    }
    break;
  case PathFormat::Csv:
    for (const SampleColumn &c : kSample) {
      if (&c != kSample)
        out.Put(',');
      out.Put(Fixed(s.*c.field, c.decimals, buffer));
    }
    break;
  case PathFormat::Json:
    for (const SampleColumn &c : kSample) {
      out.Put(&c == kSample ? "{\"" : ",\"");
      out.Put(c.name);
      out.Put("\":");
      PutJsonNumber(out, Fixed(s.*c.field, c.decimals, buffer));
    }
    out.Put('}');
    break;
  }
}

void PathWriter::Begin(std::vector<std::string> passedOn) {
  passedOn_ = std::move(passedOn);
  if (format_ != PathFormat::Csv)
    return;
  if (batch_) {
    out_.Put("line,");
    for (const std::string &name : passedOn_) {
      PutCsv(out_, name);
      out_.Put(',');
    }
  }
  if (profile_) {
    PutSampleHeader(out_, format_);
    out_.Put(',');
  } else {
    for (const SummaryColumn &c : kSummary) {
      out_.Put(c.name);
      out_.Put(',');
    }
  }
  out_.Put("status,error\n");
  out_.Flush();
}

std::string PathWriter::WriteError() const {
  return std::string("error writing standard output: ") +
         std::strerror(out_.Errno());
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
  out_.Flush();
}

void PathWriter::Text(const PathRecord &record) {
  const path::Result *r = record.result;
  if (batch_) {
    out_.Put("line ");
    out_.Put(std::to_string(record.line));
    out_.Put('\n');
  }
  if (!r) {
    // A single path's failure goes to standard error alone.
    if (batch_) {
      out_.Put("error: ");
      out_.Put(EscapedLine(record.error));
      out_.Put('\n');
    }
    return;
  }
  const auto line = [this](const char *name, const std::string &value) {
    out_.Put(name);
    for (std::size_t pad = std::strlen(name); pad < 18; ++pad)
      out_.Put(' ');
    out_.Put(value);
    out_.Put('\n');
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
    PutSampleHeader(out_, PathFormat::Text);
    for (const path::Sample &s : r->profile)
      PutSample(out_, PathFormat::Text, s);
  }
}

// The line and the columns passed on, each followed by a comma.
void PathWriter::CsvLead(const PathRecord &record) {
  if (!batch_)
    return;
  out_.Put(std::to_string(record.line));
  out_.Put(',');
  for (std::size_t i = 0; i < passedOn_.size(); ++i) {
    PutCsv(out_, ValidUtf8(i < record.passedOn.size() ? record.passedOn[i]
                                                      : std::string_view(),
                           repaired_));
    out_.Put(',');
  }
}

void PathWriter::Csv(const PathRecord &record) {
  const path::Result *r = record.result;
  const auto tail = [this, r, &record] {
    if (r) {
      out_.Put("ok,\n");
    } else {
      out_.Put("error,");
      PutCsv(out_, ValidUtf8(record.error, repaired_));
      out_.Put('\n');
    }
  };
  if (!profile_) {
    CsvLead(record);
    NumberBuffer buffer;
    for (const SummaryColumn &c : kSummary) {
      if (r) {
        const Cell cell = c.get(*r);
        out_.Put(cell.word ? std::string_view(cell.word)
                           : Fixed(cell.number, cell.decimals, buffer));
      }
      out_.Put(',');
    }
    tail();
  } else if (!r) {
    CsvLead(record);
    out_.Put(std::string(std::size(kSample), ','));
    tail();
  } else {
    for (const path::Sample &s : r->profile) {
      CsvLead(record);
      PutSample(out_, PathFormat::Csv, s);
      out_.Put(',');
      tail();
    }
  }
}

void PathWriter::Json(const PathRecord &record) {
  char next = '{'; // before each key
  const auto key = [this, &next](std::string_view name) {
    out_.Put(next);
    next = ',';
    PutJsonString(out_, name);
    out_.Put(':');
  };
  if (batch_) {
    key("line");
    out_.Put(std::to_string(record.line));
    for (std::size_t i = 0; i < passedOn_.size(); ++i) {
      key(passedOn_[i]);
      PutJsonString(out_,
                    ValidUtf8(i < record.passedOn.size() ? record.passedOn[i]
                                                         : std::string_view(),
                              repaired_));
    }
  }
  const path::Result *r = record.result;
  for (const SummaryColumn &c : kSummary) {
    key(c.name);
    if (r)
      PutJsonCell(out_, c.get(*r));
    else
      out_.Put("null");
  }
  key("status");
  out_.Put(r ? "\"ok\"" : "\"error\"");
  key("error");
  if (r)
    out_.Put("null");
  else
    PutJsonString(out_, ValidUtf8(record.error, repaired_));
  if (r && profile_) {
    key("profile");
    out_.Put('[');
    bool first = true;
    for (const path::Sample &s : r->profile) {
      if (!first)
        out_.Put(',');
      first = false;
      PutSample(out_, PathFormat::Json, s);
    }
    out_.Put(']');
  }
  out_.Put("}\n");
}

} // namespace cli
