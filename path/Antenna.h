#pragma once

// A directional antenna at one end of a path: its pattern
// (antenna/Pattern.h), the azimuth its boresight points to and its
// mechanical downtilt. Toward the other end it has the pattern's own peak
// gain less the pattern's attenuation in that direction (antenna/Gain.h,
// its default way of joining the cuts). That gain stands in place of the
// budget's gain figure at its end, so the gain is counted once: a figure
// given beside a pattern is not used.
//
// The direction toward the other end is the path's own: the geodesic
// azimuth at the antenna and the elevation of the line of sight over the
// curved earth (path::ElevationDeg), which a coverage map's cell takes
// from the same function. tests/test_coverage.cpp checks the attenuation
// applied to chosen cells against the pattern's at their azimuth and
// elevation.

#include "antenna/Gain.h"
#include "antenna/Pattern.h"

#include <map>
#include <memory>
#include <string>

namespace path {

// The mechanical downtilt an antenna takes, degrees (positive down).
constexpr double kMaxTiltDeg = 90;

class Antenna {
public:
  // `name` is how the records name the pattern (its file). Throws
  // base::Error for an azimuth outside 0..360 or a tilt outside -90..90.
  Antenna(std::shared_ptr<const antenna::Pattern> pattern, std::string name,
          double azimuthDeg, double tiltDeg = 0);

  const std::string &Name() const { return name_; }
  double AzimuthDeg() const { return azimuthDeg_; }
  double TiltDeg() const { return tiltDeg_; }
  const antenna::Pattern &Pattern() const { return *pattern_; }
  const std::shared_ptr<const antenna::Pattern> &SharedPattern() const {
    return pattern_;
  }
  // The pattern's peak gain in dBi, measured from its cuts.
  double PeakGainDbi() const { return peakGainDbi_; }

  // The antenna toward a geodesic azimuth (degrees clockwise from north)
  // and an elevation (degrees above the horizontal).
  struct Toward {
    // Off the tilted boresight, in the antenna's own frame: the azimuth
    // (-180 to 180, clockwise) and the elevation (negative below).
    double offAzimuthDeg, offElevationDeg;
    double attenuationDb; // below the peak
    double gainDbi;       // the peak less the attenuation
  };
  Toward Look(double azimuthDeg, double elevationDeg) const;

  // Look's gain alone: what a map asks for every cell, its elevation given
  // as the line of sight's vector (along, up), which path::LineOfSight
  // gives and path::ElevationDeg takes the angle of.
  double GainDbi(double azimuthDeg, double along, double up) const {
    return gain_.GainDbi(azimuthDeg - azimuthDeg_, along, up);
  }

private:
  std::shared_ptr<const antenna::Pattern> pattern_;
  std::string name_;
  double azimuthDeg_, tiltDeg_;
  antenna::Gain gain_;
  double peakGainDbi_;
};

// Patterns read once per file, so that the sectors of a site that name
// one file share one pattern.
class PatternFiles {
public:
  // The pattern of the file, read on its first call; one file named two
  // ways (relative, absolute) is read once. Throws antenna::PatternError.
  std::shared_ptr<const antenna::Pattern> Read(const std::string &file);

private:
  std::map<std::string, std::shared_ptr<const antenna::Pattern>> read_;
};

} // namespace path
