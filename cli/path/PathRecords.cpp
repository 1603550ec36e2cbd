#include "PathRecords.h"

#include "base/Error.h"
#include "cli/common/Fields.h"
#include "cli/common/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <system_error>

namespace cli {

namespace {

// A printed figure: a number to so many decimals, or a word.
struct Cell {
  double number;
  int decimals;
  const char *word;      // not null: the cell is this word
  std::string text = {}; // with isText: the cell is this text
  bool isText = false;
};

// The model's figures are printed for P.1812 and the ITM; with today's
// diffraction they are missing, as every figure that cannot be worked out.
bool Modelled(const path::Result &r) {
  return r.model != path::Model::Diffraction;
}

// Either mode of the ITM.
bool Itm(const path::Result &r) {
  return r.model == path::Model::Itm || r.model == path::Model::ItmArea;
}

// The ITM's area mode reads no terrain: the profile's figures are missing.
bool Profiled(const path::Result &r) { return r.model != path::Model::ItmArea; }

// A figure of the model's, or missing.
Cell ModelFigure(const path::Result &r, double path::ModelFigures::*figure) {
  return Cell{Modelled(r) ? r.figures.*figure : NAN, 2, nullptr};
}

// The ITM's warnings in words, "; " between them.
std::string WarningWords(unsigned warnings) {
  std::string words;
  for (const std::string &w : propagation::itm::WarningTexts(warnings))
    words += (words.empty() ? "" : "; ") + w;
  return words;
}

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
       return Profiled(r) ? Cell{0, 0, path::Name(r.clearance)}
                          : Cell{NAN, 0, nullptr};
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
       return Profiled(r) ? Cell{0, 0, propagation::Name(r.diffractionModel)}
                          : Cell{NAN, 0, nullptr};
     }},
    // diffraction_db's terms; those plain Bullington has not are empty.
    {"bullington_db",
     [](const path::Result &r) {
       return Cell{r.diffraction.bullingtonDb, 2, nullptr};
     }},
    {"smooth_bullington_db",
     [](const path::Result &r) {
       return Cell{r.diffractionModel ==
                           propagation::DiffractionModel::DeltaBullington
                       ? r.diffraction.smoothBullingtonDb
                       : NAN,
                   2, nullptr};
     }},
    {"spherical_db",
     [](const path::Result &r) {
       return Cell{r.diffractionModel ==
                           propagation::DiffractionModel::DeltaBullington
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
       return Cell{Profiled(r) ? static_cast<double>(r.samples) : NAN, 0,
                   nullptr};
     }},
    {"step_m",
     [](const path::Result &r) {
       return Cell{r.stepM, 2, nullptr};
     }},
    {"obstacle_count",
     [](const path::Result &r) {
       return Cell{Profiled(r) ? static_cast<double>(r.obstacles.size()) : NAN,
                   0, nullptr};
     }},
    // The model's own figures (path/Model.h); path_loss_db is its basic
    // loss, and diffraction_db stays today's diffraction beside it.
    {"model",
     [](const path::Result &r) {
       return Cell{0, 0, Name(r.model)};
     }},
    {"time_percent",
     [](const path::Result &r) {
       return ModelFigure(r, &path::ModelFigures::timePercent);
     }},
    {"location_percent",
     [](const path::Result &r) {
       return ModelFigure(r, &path::ModelFigures::locationPercent);
     }},
    {"basic_loss_db",
     [](const path::Result &r) {
       return ModelFigure(r, &path::ModelFigures::basicLossDb);
     }},
    {"field_strength_dbuvm",
     [](const path::Result &r) {
       return ModelFigure(r, &path::ModelFigures::fieldStrengthDbuvm);
     }},
    {"field_strength_eirp_dbuvm",
     [](const path::Result &r) {
       return ModelFigure(r, &path::ModelFigures::fieldStrengthEirpDbuvm);
     }},
    {"los_db",
     [](const path::Result &r) {
       return ModelFigure(r, &path::ModelFigures::losDb);
     }},
    {"model_diffraction_db",
     [](const path::Result &r) {
       return ModelFigure(r, &path::ModelFigures::diffractionDb);
     }},
    {"troposcatter_db",
     [](const path::Result &r) {
       return ModelFigure(r, &path::ModelFigures::troposcatterDb);
     }},
    {"ducting_db",
     [](const path::Result &r) {
       return ModelFigure(r, &path::ModelFigures::ductingDb);
     }},
    {"location_variability_db",
     [](const path::Result &r) {
       return ModelFigure(r, &path::ModelFigures::locationVariabilityDb);
     }},
    {"dominant",
     [](const path::Result &r) {
       return r.model == path::Model::P1812
                  ? Cell{0, 0, Name(r.figures.dominant)}
                  : Cell{NAN, 0, nullptr};
     }},
    {"propagation_mode",
     [](const path::Result &r) {
       return Itm(r) ? Cell{0, 0, Name(r.figures.propagationMode)}
                     : Cell{NAN, 0, nullptr};
     }},
    {"itm_warnings",
     [](const path::Result &r) {
       return Cell{Itm(r) ? static_cast<double>(r.figures.itmWarnings) : NAN, 0,
                   nullptr};
     }},
    {"warnings",
     [](const path::Result &r) {
       return Itm(r) ? Cell{0, 0, nullptr, WarningWords(r.figures.itmWarnings),
                            true}
                     : Cell{NAN, 0, nullptr};
     }},
};

// A figure of a sample or an obstacle: its name and decimals in the records.
template <typename T> struct FieldColumn {
  const char *name;
  double T::*field;
  int decimals;
};
using ObstacleColumn = FieldColumn<path::Obstacle>;
using SampleColumn = FieldColumn<path::Sample>;

// An obstacle in JSON, its members in this order.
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
  if (cell.isText)
    PutJsonString(out, cell.text);
  else if (cell.word)
    PutJsonString(out, cell.word);
  else
    PutJsonNumber(out, Fixed(cell.number, cell.decimals, buffer));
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
  Line(text, "diffraction model", propagation::Title(r.diffractionModel));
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

// P.1812's or the ITM's figures, a line each; nothing with today's
// diffraction, whose text stays as it was. The mechanism's line says at
// what percentages the figures hold.
void ModelLines(std::string &text, const path::Request *q,
                const path::Result &r) {
  if (!Modelled(r))
    return;
  const path::ModelFigures &f = r.figures;
  const bool itm = Itm(r);
  std::string held = Setting(f.timePercent) + " % time, " +
                     Setting(f.locationPercent) + " % locations";
  if (itm && q)
    held +=
        ", " + Setting(q->itm.variability.situationPercent) + " % situations";
  Line(text, "model",
       !itm                              ? "ITU-R P.1812-6"
       : r.model == path::Model::ItmArea ? "ITM (Longley-Rice) area mode"
                                         : "ITM (Longley-Rice) point to point");
  Line(text, "mechanism",
       itm ? std::string(Name(f.propagationMode)) + "; " + held
           : std::string(Name(f.dominant)) + " dominates; " + held);
  Line(text, "basic loss", Shown(f.basicLossDb, 2) + " dB");
  if (!itm) {
    Line(text, "terms",
         "line of sight " + Shown(f.losDb, 2) + ", diffraction " +
             Shown(f.diffractionDb, 2) + " dB,");
    Line(text, "",
         "troposcatter " + Shown(f.troposcatterDb, 2) + ", ducting " +
             Shown(f.ductingDb, 2) + " dB");
    Line(text, "location term", Shown(f.locationVariabilityDb, 2) + " dB");
  }
  Line(text, "field strength",
       Shown(f.fieldStrengthDbuvm, 2) + " dBuV/m for 1 kW ERP, " +
           Shown(f.fieldStrengthEirpDbuvm, 2) + " for the EIRP");
  if (itm) {
    const std::vector<std::string> words =
        propagation::itm::WarningTexts(f.itmWarnings);
    Line(text, "ITM warnings",
         words.empty() ? "none"
                       : "code " + std::to_string(f.itmWarnings) +
                             ", a result outside the validated ranges:");
    for (const std::string &w : words)
      text += "  " + w + "\n";
  }
}

// The area mode's text: what it depends on, the distance and the budget;
// no terrain.
void AreaText(std::string &text, const path::Request *q,
              const path::Result &r) {
  if (q) {
    static constexpr const char *kSiting[] = {"random", "careful",
                                              "very careful"};
    Line(text, "frequency", Setting(q->budget.frequencyMHz) + " MHz");
    Line(text, "antenna heights",
         Shown(q->txHeightM, 2) + " m at TX, " + Shown(q->rxHeightM, 2) +
             " m at RX");
    Line(text, "terrain",
         "irregularity " + Setting(q->itm.terrainIrregularityM) +
             " m; siting " + kSiting[static_cast<int>(q->itm.txSiting)] +
             " at TX, " + kSiting[static_cast<int>(q->itm.rxSiting)] +
             " at RX");
  }
  Line(text, "distance", Shown(r.distanceM, 2) + " m");
  Line(text, "azimuth",
       Shown(r.azimuthDeg, 2) + " deg (back " + Shown(r.backAzimuthDeg, 2) +
           " deg)");
  Line(text, "path loss",
       Shown(r.pathLossDb, 2) + " dB (free space " +
           Shown(r.freeSpaceLossDb, 2) + " dB)");
  ModelLines(text, q, r);
  Line(text, "received",
       Shown(r.receivedDbm, 2) + " dBm, margin " + Shown(r.marginDb, 2) +
           " dB");
  if (q)
    Line(text, "fade margin",
         Shown(q->fadeMarginDb, 2) + " dB: " + FadeMarginText(r.verdict));
}

// An object's figures as JSON members, separated by commas.
template <typename T, std::size_t N>
void PutJsonMembers(Output &out, const T &object,
                    const FieldColumn<T> (&columns)[N]) {
  NumberBuffer buffer;
  for (const FieldColumn<T> &c : columns) {
    out.Put(&c == columns ? "\"" : ",\"");
    out.Put(c.name);
    out.Put("\":");
    PutJsonNumber(out, Fixed(object.*c.field, c.decimals, buffer));
  }
}

// What leads a batch's row or JSON object: the input's line and the values
// passed on, in CSV as fields and in JSON as members, each followed by a
// comma.
void PutLead(Output &out, PathFormat format, const PathRecord &record,
             const std::vector<std::string> &names, std::string &repaired) {
  const bool json = format == PathFormat::Json;
  if (json)
    out.Put("\"line\":");
  out.Put(std::to_string(record.line));
  out.Put(',');
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view value = ValidUtf8(
        i < record.passedOn.size() ? record.passedOn[i] : std::string_view(),
        repaired);
    if (json) {
      PutJsonString(out, names[i]);
      out.Put(':');
      PutJsonString(out, value);
    } else {
      PutCsv(out, value);
    }
    out.Put(',');
  }
}

} // namespace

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
    out.Put('{');
    PutJsonMembers(out, s, kSample);
    out.Put('}');
    break;
  }
}

void PathWriter::Begin(std::vector<std::string> passedOn,
                       std::vector<std::size_t> heading) {
  passedOn_ = std::move(passedOn);
  heading_ = std::move(heading);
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
  std::string text;
  if (batch_) {
    text = "line " + std::to_string(record.line);
    for (const std::size_t i : heading_)
      if (i < passedOn_.size() && i < record.passedOn.size())
        text += "  " + EscapedLine(passedOn_[i]) + "=" +
                EscapedLine(std::string(record.passedOn[i]));
    text += "\n";
  }
  if (!r) {
    // A single path's failure goes to standard error alone.
    if (batch_)
      out_.Put(text + "error: " + EscapedLine(record.error) + "\n");
    return;
  }
  if (!Profiled(*r)) {
    AreaText(text, record.request, *r);
    out_.Put(text);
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
       Shown(r->diffractionDb, 2) + " dB (" +
           propagation::Title(r->diffractionModel) + ")");
  Line(text, "path loss",
       Shown(r->pathLossDb, 2) + " dB (free space " +
           Shown(r->freeSpaceLossDb, 2) + " dB)");
  ModelLines(text, record.request, *r);
  Line(text, "received",
       Shown(r->receivedDbm, 2) + " dBm, margin " + Shown(r->marginDb, 2) +
           " dB");
  if (const path::Request *q = record.request)
    Line(text, "fade margin",
         Shown(q->fadeMarginDb, 2) + " dB: " + FadeMarginText(r->verdict));
  Line(text, "raise both masts", Shown(r->raiseBothM, 2) + " m");
  Line(text, "raise TX alone", Shown(r->raiseTxM, 2) + " m");
  Line(text, "raise RX alone", Shown(r->raiseRxM, 2) + " m");
  out_.Put(text);
  if (profile_) {
    PutSampleHeader(out_, PathFormat::Text);
    for (const path::Sample &s : r->profile)
      PutSample(out_, PathFormat::Text, s);
  }
}

void PathWriter::CsvLead(const PathRecord &record) {
  if (batch_)
    PutLead(out_, PathFormat::Csv, record, passedOn_, repaired_);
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
        if (cell.isText)
          PutCsv(out_, cell.text);
        else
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
  out_.Put('{');
  if (batch_)
    PutLead(out_, PathFormat::Json, record, passedOn_, repaired_);
  const path::Result *r = record.result;
  for (const SummaryColumn &c : kSummary) {
    PutJsonString(out_, c.name);
    out_.Put(':');
    if (r)
      PutJsonCell(out_, c.get(*r));
    else
      out_.Put("null");
    out_.Put(',');
  }
  out_.Put(r ? "\"status\":\"ok\",\"error\":null" : "\"status\":\"error\"");
  if (!r) {
    out_.Put(",\"error\":");
    PutJsonString(out_, ValidUtf8(record.error, repaired_));
  }
  out_.Put(",\"obstacles\":");
  if (!r) {
    out_.Put("null");
  } else {
    out_.Put('[');
    for (const path::Obstacle &o : r->obstacles) {
      out_.Put(&o == r->obstacles.data() ? "{" : ",{");
      PutJsonMembers(out_, o, kObstacle);
      out_.Put('}');
    }
    out_.Put(']');
  }
  if (r && profile_) {
    out_.Put(",\"profile\":[");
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

namespace {

base::Error OutputError(const std::string &file, int error) {
  return base::Error(file + ": " + std::strerror(error != 0 ? error : EIO),
                     base::Error::Cause::Output);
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
  out_ = std::make_unique<Output>(file_);
}

SamplesFile::~SamplesFile() {
  if (file_)
    std::fclose(file_);
}

void SamplesFile::Begin(std::vector<std::string> passedOn) {
  passedOn_ = std::move(passedOn);
  if (format_ != SamplesFormat::Csv)
    return;
  if (batch_) {
    out_->Put("line,");
    for (const std::string &name : passedOn_) {
      PutCsv(*out_, name);
      out_->Put(',');
    }
  }
  PutSampleHeader(*out_, PathFormat::Csv);
  out_->Put('\n');
}

void SamplesFile::Write(const PathRecord &record) {
  if (!record.result)
    return;
  const bool csv = format_ == SamplesFormat::Csv;
  for (const path::Sample &s : record.result->profile) {
    if (!csv)
      out_->Put('{');
    if (batch_)
      PutLead(*out_, csv ? PathFormat::Csv : PathFormat::Json, record,
              passedOn_, repaired_);
    if (csv)
      PutSample(*out_, PathFormat::Csv, s);
    else
      PutJsonMembers(*out_, s, kSample);
    out_->Put(csv ? "\n" : "}\n");
    if (out_->Failed())
      throw OutputError(output_.Target(), out_->Errno());
  }
}

void SamplesFile::Commit() {
  std::FILE *file = file_;
  file_ = nullptr;
  errno = 0;
  const bool flushed = out_->Flush() && !std::ferror(file);
  const int error = out_->Failed() ? out_->Errno() : errno;
  if (std::fclose(file) != 0 || !flushed)
    throw OutputError(output_.Target(), flushed ? errno : error);
  output_.Commit();
}

} // namespace cli
