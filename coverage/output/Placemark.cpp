#include "Placemark.h"

#include <charconv>

namespace coverage {

namespace {

// The shortest text that reads back as the same double.
std::string Number(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "?";
}

} // namespace

Placemark MarkOf(const Site &site) {
  const path::Budget &b = site.budget;
  const struct {
    const char *name;
    double value;
    const char *unit;
  } figures[] = {{"tx_height", site.txHeightM, "m"},
                 {"tx_power", b.txPowerDbm, "dBm"},
                 {"rx_sensitivity", b.rxSensitivityDbm, "dBm"},
                 {"frequency", b.frequencyMHz, "MHz"},
                 {"environment_loss", b.environmentLossDb, "dB"},
                 {"tx_gain", b.txGainDb, "dB"},
                 {"rx_gain", b.rxGainDb, "dB"}};
  std::string description;
  for (const auto &figure : figures)
    description.append(figure.name)
        .append(" ")
        .append(Number(figure.value))
        .append(" ")
        .append(figure.unit)
        .append("\n");
  return {site.id, site.position.lat, site.position.lon, description};
}

} // namespace coverage
