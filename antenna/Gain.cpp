#include "Gain.h"

#include <algorithm>
#include <cmath>

namespace antenna {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadians = kPi / 180;

// Into [0, 360).
double Wrap(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0)
    d += 360;
  return d >= 360 ? 0 : d; // -1e-18 + 360 rounds to 360
}

} // namespace

Gain::Gain(const Pattern &pattern, double mechanicalTiltDeg, Method method)
    : fileGainDbi_(pattern.gainDbi.value_or(0)), method_(method) {
  std::copy(pattern.horizontal.begin(), pattern.horizontal.end(), h_.begin());
  std::copy(pattern.vertical.begin(), pattern.vertical.end(), v_.begin());
  h_[360] = h_[0];
  v_[360] = v_[0];
  least_ = std::min(*std::min_element(h_.begin(), h_.end()),
                    *std::min_element(v_.begin(), v_.end()));
  tilted_ = mechanicalTiltDeg != 0;
  cosTilt_ = std::cos(mechanicalTiltDeg * kRadians);
  sinTilt_ = std::sin(mechanicalTiltDeg * kRadians);
}

double Gain::At(const Table &cut, double degrees) {
  const double d = Wrap(degrees);
  const auto i = static_cast<std::size_t>(d);
  const double f = d - static_cast<double>(i);
  return cut[i] + f * (cut[i + 1] - cut[i]);
}

double Gain::AttenuationDb(double offBoresightDeg, double elevationDeg) const {
  return CutAttenuation(offBoresightDeg, elevationDeg) - least_;
}

Gain::Direction Gain::InAntennaFrame(double offBoresightDeg,
                                     double elevationDeg) const {
  if (!tilted_)
    return {std::remainder(offBoresightDeg, 360.0), elevationDeg};
  const double a = offBoresightDeg * kRadians, e = elevationDeg * kRadians;
  const double x = std::cos(e) * std::cos(a), y = std::cos(e) * std::sin(a),
               z = std::sin(e);
  // d' = (d.x', d.y', d.z') with the tilted axes of Gain.h.
  const double xt = x * cosTilt_ - z * sinTilt_;
  const double zt = x * sinTilt_ + z * cosTilt_;
  return {std::atan2(y, xt) / kRadians,
          std::asin(std::clamp(zt, -1.0, 1.0)) / kRadians};
}

double Gain::CutAttenuation(double offBoresightDeg, double elevationDeg) const {
  double azimuth = offBoresightDeg, below = -elevationDeg;
  if (tilted_) {
    const Direction d = InAntennaFrame(offBoresightDeg, elevationDeg);
    azimuth = d.azimuthDeg;
    below = -d.elevationDeg;
  }
  const double a = Wrap(azimuth);
  double attenuation = At(h_, a);
  if (method_ == Method::Sum) {
    attenuation += At(v_, below);
  } else {
    // HPI, equation (1): w = |phi|/pi with phi in -pi..pi.
    const double w = std::min(a, 360 - a) / 180;
    attenuation +=
        (1 - w) * (At(v_, below) - h_[0]) + w * (At(v_, 180 - below) - h_[180]);
  }
  return std::max(attenuation, least_);
}

} // namespace antenna
