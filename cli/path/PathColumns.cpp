#include "PathColumns.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>

namespace cli {

namespace {

// The ITM's warnings in words, "; " between them.
std::string WarningWords(unsigned warnings) {
  std::string words;
  for (const std::string &w : propagation::itm::WarningTexts(warnings))
    words += (words.empty() ? "" : "; ") + w;
  return words;
}

constexpr SummaryColumn Figure(const char *name, double path::Result::*figure,
                               int decimals = 2) {
  return {name, figure, nullptr, decimals, nullptr};
}

constexpr SummaryColumn ModelColumn(const char *name,
                                    double path::ModelFigures::*figure) {
  return {name, nullptr, figure, 2, nullptr};
}

constexpr SummaryColumn Worked(const char *name,
                               Cell (*worked)(const path::Result &)) {
  return {name, nullptr, nullptr, 0, worked};
}

} // namespace

Cell SummaryColumn::At(const path::Result &r) const {
  if (worked)
    return worked(r);
  if (modelFigure)
    return Cell{Modelled(r) ? r.figures.*modelFigure : NAN, decimals, nullptr};
  return Cell{r.*figure, decimals, nullptr};
}

namespace {

constexpr SummaryColumn kSummary[] = {
    Figure("distance_m", &path::Result::distanceM),
    Figure("azimuth_deg", &path::Result::azimuthDeg),
    Figure("back_azimuth_deg", &path::Result::backAzimuthDeg),
    Figure("tx_ground_m", &path::Result::txGroundM),
    Figure("rx_ground_m", &path::Result::rxGroundM),
    Figure("worst_distance_m", &path::Result::worstDistanceM),
    Figure("worst_clearance_m", &path::Result::worstClearanceM),
    Figure("worst_clearance_ratio", &path::Result::worstClearanceRatio, 3),
    Worked("clearance_verdict",
           [](const path::Result &r) {
             return Profiled(r) ? Cell{0, 0, path::Name(r.clearance)}
                                : Cell{NAN, 0, nullptr};
           }),
    Figure("diffraction_db", &path::Result::diffractionDb),
    Figure("free_space_loss_db", &path::Result::freeSpaceLossDb),
    Figure("path_loss_db", &path::Result::pathLossDb),
    Figure("received_dbm", &path::Result::receivedDbm),
    Figure("margin_db", &path::Result::marginDb),
    Worked("verdict",
           [](const path::Result &r) {
             return Cell{0, 0, planning::VerdictName(r.verdict)};
           }),
    Figure("raise_both_m", &path::Result::raiseBothM),
    Worked("diffraction_model",
           [](const path::Result &r) {
             return Profiled(r)
                        ? Cell{0, 0, propagation::Name(r.diffractionModel)}
                        : Cell{NAN, 0, nullptr};
           }),
    // diffraction_db's terms; those plain Bullington has not are empty.
    Worked("bullington_db",
           [](const path::Result &r) {
             return Cell{r.diffraction.bullingtonDb, 2, nullptr};
           }),
    Worked("smooth_bullington_db",
           [](const path::Result &r) {
             return Cell{r.diffractionModel ==
                                 propagation::DiffractionModel::DeltaBullington
                             ? r.diffraction.smoothBullingtonDb
                             : NAN,
                         2, nullptr};
           }),
    Worked("spherical_db",
           [](const path::Result &r) {
             return Cell{r.diffractionModel ==
                                 propagation::DiffractionModel::DeltaBullington
                             ? r.diffraction.sphericalDb
                             : NAN,
                         2, nullptr};
           }),
    Figure("raise_tx_m", &path::Result::raiseTxM),
    Figure("raise_rx_m", &path::Result::raiseRxM),
    Figure("least_clearance_m", &path::Result::leastClearanceM),
    Figure("least_clearance_distance_m",
           &path::Result::leastClearanceDistanceM),
    Figure("tx_elevation_deg", &path::Result::txElevationDeg, 3),
    Figure("rx_elevation_deg", &path::Result::rxElevationDeg, 3),
    Worked("samples",
           [](const path::Result &r) {
             return Cell{Profiled(r) ? static_cast<double>(r.samples) : NAN, 0,
                         nullptr};
           }),
    Figure("step_m", &path::Result::stepM),
    Worked("obstacle_count",
           [](const path::Result &r) {
             return Cell{Profiled(r) ? static_cast<double>(r.obstacles.size())
                                     : NAN,
                         0, nullptr};
           }),
    // The model's own figures (path/Model.h); path_loss_db is its basic
    // loss, and diffraction_db stays today's diffraction beside it.
    Worked("model",
           [](const path::Result &r) {
             return Cell{0, 0, Name(r.model)};
           }),
    ModelColumn("time_percent", &path::ModelFigures::timePercent),
    ModelColumn("location_percent", &path::ModelFigures::locationPercent),
    ModelColumn("basic_loss_db", &path::ModelFigures::basicLossDb),
    ModelColumn("field_strength_dbuvm",
                &path::ModelFigures::fieldStrengthDbuvm),
    ModelColumn("field_strength_eirp_dbuvm",
                &path::ModelFigures::fieldStrengthEirpDbuvm),
    ModelColumn("los_db", &path::ModelFigures::losDb),
    ModelColumn("model_diffraction_db", &path::ModelFigures::diffractionDb),
    ModelColumn("troposcatter_db", &path::ModelFigures::troposcatterDb),
    ModelColumn("ducting_db", &path::ModelFigures::ductingDb),
    ModelColumn("location_variability_db",
                &path::ModelFigures::locationVariabilityDb),
    Worked("dominant",
           [](const path::Result &r) {
             return r.model == path::Model::P1812
                        ? Cell{0, 0, Name(r.figures.dominant)}
                        : Cell{NAN, 0, nullptr};
           }),
    Worked("propagation_mode",
           [](const path::Result &r) {
             return Itm(r) ? Cell{0, 0, Name(r.figures.propagationMode)}
                           : Cell{NAN, 0, nullptr};
           }),
    Worked("itm_warnings",
           [](const path::Result &r) {
             return Cell{Itm(r) ? static_cast<double>(r.figures.itmWarnings)
                                : NAN,
                         0, nullptr};
           }),
    Worked("warnings",
           [](const path::Result &r) {
             return Itm(r) ? Cell{0, 0, nullptr,
                                  WarningWords(r.figures.itmWarnings), true}
                           : Cell{NAN, 0, nullptr};
           }),
    // Each end's antenna pattern toward the other end (empty without
    // one): the angles off its boresight and its attenuation there; then
    // the EIRP toward the receiver, with or without one.
    Worked("tx_off_azimuth_deg",
           [](const path::Result &r) {
             return Cell{r.txPointing.offAzimuthDeg, 2, nullptr};
           }),
    Worked("tx_off_elevation_deg",
           [](const path::Result &r) {
             return Cell{r.txPointing.offElevationDeg, 3, nullptr};
           }),
    Worked("tx_pattern_db",
           [](const path::Result &r) {
             return Cell{r.txPointing.attenuationDb, 2, nullptr};
           }),
    Worked("rx_off_azimuth_deg",
           [](const path::Result &r) {
             return Cell{r.rxPointing.offAzimuthDeg, 2, nullptr};
           }),
    Worked("rx_off_elevation_deg",
           [](const path::Result &r) {
             return Cell{r.rxPointing.offElevationDeg, 3, nullptr};
           }),
    Worked("rx_pattern_db",
           [](const path::Result &r) {
             return Cell{r.rxPointing.attenuationDb, 2, nullptr};
           }),
    Figure("eirp_dbm", &path::Result::eirpDbm),
};

} // namespace

const SummaryColumn *SummaryColumns::begin() { return std::begin(kSummary); }

const SummaryColumn *SummaryColumns::end() { return std::end(kSummary); }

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

std::string Shown(double value, int decimals) {
  NumberBuffer buffer;
  const std::string_view text = Fixed(value, decimals, buffer);
  return text.empty() ? "-" : std::string(text);
}

void PutPadded(Output &out, std::string_view text, int width) {
  for (auto pad = width - static_cast<int>(text.size()); pad > 0; --pad)
    out.Put(' ');
  out.Put(text);
}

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

bool IsPathRecordName(const std::string &name) {
  for (const char *taken : {"line", "status", "error", "profile"})
    if (name == taken)
      return true;
  for (const SummaryColumn &c : SummaryColumns())
    if (name == c.name)
      return true;
  for (const SampleColumn &c : kSample)
    if (name == c.name)
      return true;
  return false;
}

} // namespace cli
