#include "Antenna.h"

#include "antenna/Measure.h"
#include "base/Error.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace path {

namespace {

std::string Number(double value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.10g", value);
  return n > 0 && n < int(sizeof text) ? text : "?";
}

} // namespace

Antenna::Antenna(std::shared_ptr<const antenna::Pattern> pattern,
                 std::string name, double azimuthDeg, double tiltDeg)
    : pattern_(std::move(pattern)), name_(std::move(name)),
      azimuthDeg_(azimuthDeg), tiltDeg_(tiltDeg), gain_(*pattern_, tiltDeg),
      peakGainDbi_(antenna::Measure(*pattern_).peakGainDbi) {
  if (!(azimuthDeg >= 0 && azimuthDeg <= 360))
    throw base::Error("antenna azimuth " + Number(azimuthDeg) +
                      " is outside 0..360");
  if (!(tiltDeg >= -kMaxTiltDeg && tiltDeg <= kMaxTiltDeg))
    throw base::Error("antenna tilt " + Number(tiltDeg) +
                      " is outside -90..90");
}

Antenna::Toward Antenna::Look(double azimuthDeg, double elevationDeg) const {
  const double off = azimuthDeg - azimuthDeg_;
  const antenna::Gain::Direction d = gain_.InAntennaFrame(off, elevationDeg);
  return {d.azimuthDeg, d.elevationDeg, gain_.AttenuationDb(off, elevationDeg),
          gain_.GainDbi(off, elevationDeg)};
}

std::shared_ptr<const antenna::Pattern>
PatternFiles::Read(const std::string &file) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  const std::string key = error ? file : absolute.lexically_normal().string();
  auto &pattern = read_[key];
  if (!pattern)
    pattern =
        std::make_shared<const antenna::Pattern>(antenna::ReadPattern(file));
  return pattern;
}

} // namespace path
