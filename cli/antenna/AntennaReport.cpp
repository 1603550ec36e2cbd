#include "AntennaReport.h"

#include "cli/common/Text.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

namespace cli {

namespace {

// To 0.01 without trailing zeros: 1845, 19.09, 5.
std::string Short(double value) {
  std::string text = Fixed2(value);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
      text.pop_back();
  }
  return text;
}

std::string Unit(const std::optional<double> &value, const char *unit) {
  return value ? Short(*value) + unit : std::string();
}

std::string Beamwidth(const std::optional<double> &width) {
  return width ? Short(*width) + " deg" : std::string("none (omni)");
}

// One row a figure: the label, and the value ("" leaves the row out).
std::vector<std::pair<std::string, std::string>>
Rows(const std::string &file, const antenna::Pattern &p,
     const antenna::Measured &m) {
  std::vector<std::pair<std::string, std::string>> rows = {
      {"file", file},
      {"name", p.name},
      {"make", p.make},
      {"frequency", Unit(p.frequencyMhz, " MHz")},
      {"polarization", p.polarization},
      {"gain", p.gainDbi ? Short(*p.gainDbi) + " dBi"
                         : std::string("not given: 0 dBi taken")},
      {"electrical tilt", Unit(p.electricalTiltDeg, " deg")},
      {"tilt", p.tiltKind},
      {"stated h width", Unit(p.hWidthDeg, " deg")},
      {"stated v width", Unit(p.vWidthDeg, " deg")},
      {"stated F/B", Unit(p.frontToBackDb, " dB")}};
  std::string comment = p.comment;
  for (std::size_t at = 0; (at = comment.find('\n', at)) != std::string::npos;)
    comment.replace(at, 1, "; ");
  rows.emplace_back("comment", comment);
  for (const auto &[keyword, value] : p.other)
    rows.emplace_back(keyword, value.empty() ? "(no value)" : value);
  rows.emplace_back("measured", "");
  rows.emplace_back("peak gain", Short(m.peakGainDbi) + " dBi");
  rows.emplace_back("h beam width", Beamwidth(m.hBeamwidthDeg));
  rows.emplace_back("v beam width", Beamwidth(m.vBeamwidthDeg));
  rows.emplace_back("front-to-back", Short(m.frontToBackDb) + " dB");
  rows.emplace_back("beam tilt", Short(m.beamTiltDeg) + " deg below the "
                                                        "horizon");
  return rows;
}

nlohmann::json Number(const std::optional<double> &value) {
  return value ? nlohmann::json(AsPrinted2(*value)) : nlohmann::json();
}

} // namespace

std::string AntennaText(const std::string &file, const antenna::Pattern &p,
                        const antenna::Measured &m) {
  std::string text;
  for (const auto &[label, value] : Rows(file, p, m)) {
    if (label == "measured") {
      text += "measured from the cuts:\n";
      continue;
    }
    if (value.empty())
      continue;
    // The file's words, on one line whatever they hold.
    std::string row = label;
    row.resize(std::max<std::size_t>(row.size() + 1, 16), ' ');
    text += row + EscapedLine(value) + "\n";
  }
  return text;
}

std::string AntennaJson(const std::string &file, const antenna::Pattern &p,
                        const antenna::Measured &m) {
  nlohmann::json other = nlohmann::json::object();
  for (const auto &[keyword, value] : p.other)
    other[keyword] = value;
  const nlohmann::json j = {
      {"file", file},
      {"name", p.name},
      {"make", p.make},
      {"frequency_mhz", Number(p.frequencyMhz)},
      {"polarization", p.polarization},
      {"gain_dbi", Number(p.gainDbi)},
      {"electrical_tilt_deg", Number(p.electricalTiltDeg)},
      {"tilt", p.tiltKind},
      {"h_width_deg", Number(p.hWidthDeg)},
      {"v_width_deg", Number(p.vWidthDeg)},
      {"front_to_back_db", Number(p.frontToBackDb)},
      {"comment", p.comment},
      {"other", other},
      {"measured",
       {{"peak_gain_dbi", AsPrinted2(m.peakGainDbi)},
        {"h_beamwidth_deg", Number(m.hBeamwidthDeg)},
        {"v_beamwidth_deg", Number(m.vBeamwidthDeg)},
        {"front_to_back_db", AsPrinted2(m.frontToBackDb)},
        {"beam_tilt_deg", AsPrinted2(m.beamTiltDeg)}}}};
  // Bytes that are not UTF-8 are replaced, not thrown about.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string AntennaSummary(const antenna::Measured &m) {
  std::string text = "peak " + Short(m.peakGainDbi) +
                     " dBi, half-power "
                     "beam ";
  text += m.hBeamwidthDeg ? Short(*m.hBeamwidthDeg) + " deg" : "omni";
  text += " by " + (m.vBeamwidthDeg ? Short(*m.vBeamwidthDeg) + " deg"
                                    : std::string("omni"));
  text += ", front-to-back " + Short(m.frontToBackDb) + " dB, beam tilt " +
          Short(m.beamTiltDeg) + " deg down; rings in dB relative to the peak";
  return text;
}

} // namespace cli
