#pragma once

// The steps of Bullington's method (ITU-R P.452-16 4.2.1, eq 14-22) for one
// path, whatever finds the profile's extremes: a scan of every sample
// (Diffraction.cpp) or a map's search along a radial (coverage/Radial.cpp).
// Both call these, so that their losses agree to the last bit.
//
// Distances are in km from the transmitter, heights in m above sea level.
// A profile height hi at di is first raised by the earth's bulge over the
// chord between the ends, hi + 500 Ce di (d - di) (Ce = 1 / ae, ae = 6371 k
// km; d in km, so the bulge's 1/2 becomes 500). Then:
// - Stim, the steepest slope from the transmitter: max (raised - hts) / di;
// - Str, the slope of the line of sight: (hrs - hts) / d;
// - in sight (Stim < Str): Luc = J(vmax), vmax the largest v over the
//   raised heights;
// - beyond it: Srim, the steepest slope from the receiver,
//   max (raised - hrs) / (d - di); the rays cross at Dbp = (hrs - hts +
//   Srim d) / (Stim + Srim), and Luc = J(vb) with vb the v of that point;
// - Lb = Luc + (1 - exp(-Luc / 6)) (10 + 0.02 d) (eq 22).

#include "base/Constants.h"

#include <cmath>

namespace propagation {

// Ce, the effective earth's curvature in 1/km, for a k-factor.
inline double EarthCurvaturePerKm(double kFactor) {
  return 1 / (kFactor * base::kEarthRadiusKm);
}

class BullingtonPath {
public:
  // The path's length, the antennas above sea level, the wavelength in m
  // and Ce (EarthCurvaturePerKm).
  BullingtonPath(double totalKm, double htsM, double hrsM, double wavelengthM,
                 double curvaturePerKm)
      : total_(totalKm), hts_(htsM), hrs_(hrsM), wavelength_(wavelengthM),
        ce_(curvaturePerKm), str_((hrsM - htsM) / totalKm) {}

  // A height at dKm raised by the earth's bulge over the chord.
  double Raised(double heightM, double dKm) const {
    return heightM + 500 * ce_ * dKm * (total_ - dKm);
  }
  // The slope from the transmitter to a raised point (Stim's terms).
  double TxSlope(double raisedM, double dKm) const {
    return (raisedM - hts_) / dKm;
  }
  // The slope from the receiver to a raised point (Srim's terms).
  double RxSlope(double raisedM, double dKm) const {
    return (raisedM - hrs_) / (total_ - dKm);
  }
  // The diffraction parameter v of a raised point; inline, since a scan
  // works it out at every sample.
  double Nu(double raisedM, double dKm) const {
    return (raisedM - (hts_ * (total_ - dKm) + hrs_ * dKm) / total_) *
           std::sqrt(0.002 * total_ / (wavelength_ * dKm * (total_ - dKm)));
  }
  // Stim < Str: no point rises above the line of sight.
  bool InSight(double stim) const { return stim < str_; }
  // Lb in dB with the path in sight, from the largest v.
  double InSightDb(double vmax) const;
  // Lb in dB with the path beyond sight, from Stim and Srim.
  double BeyondSightDb(double stim, double srim) const;

private:
  double total_, hts_, hrs_, wavelength_, ce_;
  double str_; // the slope of the line of sight
};

} // namespace propagation
