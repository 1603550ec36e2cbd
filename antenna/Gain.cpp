#include "Gain.h"

#include <algorithm>
#include <cmath>

namespace antenna {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadians = kPi / 180;

// Into [0, 360). Within a turn either side, one exact addition does what
// fmod does (x - 360 is exact for x in [360, 720)), at a fraction of its
// cost: a map wraps several angles for every cell.
double Wrap(double degrees) {
  if (degrees >= 0 && degrees < 360)
    return degrees;
  if (degrees >= -360 && degrees < 0) {
    const double d = degrees + 360;
    return d >= 360 ? 0 : d;
  }
  if (degrees >= 360 && degrees < 720)
    return degrees - 360;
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

Gain::Direction Gain::Tilt(double offBoresightDeg, double cosE,
                           double sinE) const {
  const double a = offBoresightDeg * kRadians;
  const double x = cosE * std::cos(a), y = cosE * std::sin(a), z = sinE;
  // d' = (d.x', d.y', d.z') with the tilted axes of Gain.h.
  const double xt = x * cosTilt_ - z * sinTilt_;
  const double zt = x * sinTilt_ + z * cosTilt_;
  return {std::atan2(y, xt) / kRadians,
          std::asin(std::clamp(zt, -1.0, 1.0)) / kRadians};
}

Gain::Direction Gain::InAntennaFrame(double offBoresightDeg,
                                     double elevationDeg) const {
  if (!tilted_)
    return {std::remainder(offBoresightDeg, 360.0), elevationDeg};
  const double e = elevationDeg * kRadians;
  return Tilt(offBoresightDeg, std::cos(e), std::sin(e));
}

double Gain::CutAttenuation(double offBoresightDeg, double elevationDeg) const {
  if (!tilted_)
    return FrameAttenuation(offBoresightDeg, -elevationDeg);
  const Direction d = InAntennaFrame(offBoresightDeg, elevationDeg);
  return FrameAttenuation(d.azimuthDeg, -d.elevationDeg);
}

double Gain::GainDbi(double offBoresightDeg, double along, double up) const {
  if (!tilted_)
    return GainDbi(offBoresightDeg, std::atan2(up, along) / kRadians);
  // A line of sight's components are far from overflowing a square:
  // std::hypot's care would cost a map a tenth of a lookup.
  const double length = std::sqrt(along * along + up * up);
  const Direction d = Tilt(offBoresightDeg, along / length, up / length);
  return fileGainDbi_ - FrameAttenuation(d.azimuthDeg, -d.elevationDeg);
}

double Gain::FrameAttenuation(double azimuthDeg, double belowDeg) const {
  const double a = Wrap(azimuthDeg);
  double attenuation = At(h_, a);
  if (method_ == Method::Sum) {
    attenuation += At(v_, belowDeg);
  } else {
    // HPI, equation (1): w = |phi|/pi with phi in -pi..pi.
    const double w = std::min(a, 360 - a) / 180;
    attenuation += (1 - w) * (At(v_, belowDeg) - h_[0]) +
                   w * (At(v_, 180 - belowDeg) - h_[180]);
  }
  return std::max(attenuation, least_);
}

} // namespace antenna
