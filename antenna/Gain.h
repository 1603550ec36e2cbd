#pragma once

// The attenuation of a pattern toward any direction, from its two cuts
// (Pattern.h), with the antenna tilted down mechanically.
//
// Directions are given as the caller sees them: the azimuth off the
// antenna's boresight azimuth, clockwise seen from above, and the elevation
// above the horizontal (negative below). Between the whole degrees of a cut
// the attenuation is interpolated linearly; 359 and 0 are neighbours.
//
// Mechanical tilt: a downtilt t (positive down) turns the antenna about its
// horizontal axis across the boresight (the axis to its right). Worked as
// vectors: with x ahead along the boresight azimuth, y to the right and z
// up, the direction (azimuth a, elevation e) is
//   d = (cos e cos a, cos e sin a, sin e);
// the tilted antenna's own axes are x' = (cos t, 0, -sin t) (its boresight,
// t below the horizon), y' = y, z' = (sin t, 0, cos t), and the direction
// in them is d' = (d.x', d.y', d.z'), read back as an azimuth and an
// elevation on the antenna's cuts. So 90 degrees off the boresight nothing
// changes (d' = d), ahead the beam moves down by t, and behind the antenna
// the pattern moves up by t. An electrical tilt is already in the vertical
// cut and needs nothing here.
//
// Two ways of joining the cuts (the cuts give the attenuation only in
// their own planes):
// - Sum: A(a, e) = A_H(a) + A_V(-e), the vertical cut read on its front
//   half whatever the azimuth: the plain sum of the planning tools. Exact
//   in the two planes through the boresight ahead; elsewhere a rough
//   estimate, and behind the antenna it reads the front of the vertical
//   cut (looking up behind a downtilted sector it adds the front's upper
//   side lobes, not the back half's).
// - HorizontalProjection (the default): the horizontal projection
//   interpolation (HPI), as published in the antenna-pattern chapter of
//   the WinProp user guide (Altair, "Horizontal Projection Interpolation
//   (HPI) Algorithm", equation (1)), written for attenuations:
//     A(a, d) = A_H(a) + (1 - |a|/180) (A_V(d) - A_H(0))
//                      + (|a|/180) (A_V(180 - d) - A_H(180)),
//   a in -180..180, d = -e the angle below the horizon. It holds both
//   cuts exactly (at a = 0 it is A_V(d), at a = 180 the vertical cut's back
//   half, on the horizontal plane A_H(a) when the cuts agree where they
//   cross) and carries the vertical cut's shape, front and back, to every
//   azimuth, so a downtilt shows all around the beam and not only ahead.
//   The guide recommends it over bilinear interpolation for tilted
//   antennas.
// Neither gives less attenuation than the cuts' own least (the peak).
//
// A lookup allocates nothing: a map may call it for every cell
// (bench/antenna_bench.cpp: tens of nanoseconds). tests/test_antenna.cpp
// checks both methods against a pattern whose cuts are known in closed
// form: in and off the cuts' planes, between whole degrees, across 359/0,
// and with electrical and mechanical tilt.

#include "Pattern.h"

#include <array>

namespace antenna {

enum class Method { HorizontalProjection, Sum };
constexpr Method kDefaultMethod = Method::HorizontalProjection;

class Gain {
public:
  explicit Gain(const Pattern &pattern, double mechanicalTiltDeg = 0,
                Method method = kDefaultMethod);

  // In dB below the pattern's peak, toward (azimuth off the boresight,
  // elevation), both in degrees.
  double AttenuationDb(double offBoresightDeg, double elevationDeg) const;

  // The pattern's gain in dBi toward the direction: the file's gain less
  // the attenuation of the cuts there.
  double GainDbi(double offBoresightDeg, double elevationDeg) const {
    return fileGainDbi_ - CutAttenuation(offBoresightDeg, elevationDeg);
  }

  // The same toward an elevation given by a vector in the vertical plane,
  // (along, up), of any length: a map's line of sight to each cell, whose
  // angle a tilted antenna need not work out only to take its sine and
  // cosine again.
  double GainDbi(double offBoresightDeg, double along, double up) const;

  // The direction in the tilted antenna's own frame, where the cuts are
  // read: the azimuth off its boresight (-180 to 180) and the elevation
  // above its boresight's plane (d' of the mechanical tilt above).
  struct Direction {
    double azimuthDeg, elevationDeg;
  };
  Direction InAntennaFrame(double offBoresightDeg, double elevationDeg) const;

private:
  using Table = std::array<double, 361>; // [360] repeats [0]
  // Relative to the file's gain, which the cuts are given against.
  double CutAttenuation(double offBoresightDeg, double elevationDeg) const;
  // Toward a direction in the tilted antenna's own frame.
  double FrameAttenuation(double azimuthDeg, double belowDeg) const;
  // The direction (azimuth a, elevation e) given by cos e and sin e, in
  // the tilted antenna's frame.
  Direction Tilt(double offBoresightDeg, double cosE, double sinE) const;
  static double At(const Table &cut, double degrees);

  Table h_{}, v_{};
  double least_ = 0; // the cuts' least attenuation: the peak
  double fileGainDbi_ = 0;
  double cosTilt_ = 1, sinTilt_ = 0;
  bool tilted_ = false;
  Method method_;
};

} // namespace antenna
