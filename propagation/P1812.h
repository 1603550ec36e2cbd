#pragma once

// Recommendation ITU-R P.1812-6, "A path-specific propagation prediction
// method for point-to-area terrestrial services in the frequency range
// 30 MHz to 6 000 MHz" (Annex 1): the basic transmission loss not exceeded
// for p % of the time and pL % of locations over a terrain profile, and the
// field strength for 1 kW ERP.
//
//   Lb = max(Lb0p, Lbc + Lloc)                                    (eq 69)
//
// Lbc (eq 63) blends line of sight with multipath and focusing (Lb0p,
// Lb0b, eq 8-11), diffraction at p % (delta-Bullington, eq 12-43), ducting
// and layer reflection (Lba, eq 46-56) and troposcatter (Lbs, eq 44-45) by
// the interpolation factors Fi, Fj, Fk (eq 40, 57, 58); Lloc is the
// location term -Q^-1(pL/100) sigmaL (section 4.7). The path analysis is
// P1812Path.h; the diffraction is DeltaBullington.h, called with P.1812's
// effective radii, wavelength and profile (terrain plus representative
// clutter, eq 1), the same method as P.452-16's section 4.2.
//
// Accuracy: within 0.001 dB (0.001 m for heights, 1e-6 for ratios) of every
// final and intermediate figure of the ITU's 63 validation cases, all
// checked by tests/test_p1812.cpp (P1812Validation), which prints the worst
// error of each.

#include "propagation/DeltaBullington.h"
#include "propagation/P1812Path.h"

#include "base/Constants.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace propagation {

// An input outside the method's range: the message says which and the
// range, in plain words a command line can print.
class P1812RangeError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// The shortest path the method takes, in km.
constexpr double kP1812MinDistanceKm = 0.25;

struct P1812Request {
  // The profile from transmitter to receiver, one entry per sample, all of
  // the same length (at least 3): distance (km), terrain height above sea
  // level (m), representative clutter height (m, Table 2; 0 for none) and
  // radio-climatic zone. The clutter of the two end samples is not part of
  // the path: the terminals stand on the ground (eq 1).
  std::vector<double> distanceKm, heightM, clutterM;
  std::vector<RadioZone> zone;

  double frequencyGHz = 1;     // 0.03 to 6
  double timePercent = 50;     // p, 1 to 50
  double locationPercent = 50; // pL, 1 to 99
  // sigmaL in dB; unset: section 4.7's (0.024 f + 0.52) wa^0.28 (f in
  // GHz) with wa below.
  std::optional<double> locationSigmaDb;
  double locationAreaM = 100; // wa: the side of the area the locations span

  double centreLatitudeDeg = 0; // phi, from PathCentreLatitude (eq 4)
  double deltaN = 45; // average radio-refractivity lapse rate, N-units/km
  double n0 = 325;    // sea-level surface refractivity, N-units
  double txHeightM = 10, rxHeightM = 10; // htg, hrg above ground
  Polarization polarization = Polarization::Vertical;
  // Distances of the terminals from the coast (dct, dcr; eq 50): they only
  // count within 5 km over a path mostly at sea. Unset: along the path, from
  // its zones (ZoneLengths).
  std::optional<double> coastDistanceTxKm, coastDistanceRxKm;
  // The wavelength's c: exact by default; the ITU's figures use 2.998e8.
  double speedOfLight = base::kSpeedOfLight;
};

struct P1812Result {
  // Geometry.
  double distanceKm = 0;        // d
  double htsM = 0, hrsM = 0;    // antennas above sea level
  ZoneLengths zones;            // dtm, dlm, omega
  Horizons horizons;            // dlt, dlr, theta_t, theta_r, theta
  SmoothSurface surface;        // hst, hsr, hte, hre, hm
  double hstdM = 0, hsrdM = 0;  // eq 89: the diffraction's surface
  double htcM = 0, hrcM = 0;    // eq 37: antennas above it
  double beta0Percent = 0;      // eq 5
  double aeKm = 0, abetaKm = 0; // eq 7a, 7b
  // Line of sight.
  double lbfsDb = 0, lb0pDb = 0, lb0bDb = 0; // eq 8, 10, 11
  // Diffraction: the parts at the median radius, then at p %.
  double lbullaDb = 0, lbullsDb = 0, ldsphDb = 0; // eq 21, 27
  double ld50Db = 0, ldbDb = 0, ldpDb = 0;        // eq 39, 41
  double lbd50Db = 0, lbdDb = 0;                  // eq 42, 43
  double fi = 0;                                  // eq 40
  // Troposcatter and ducting.
  double lbsDb = 0; // eq 44
  double lbaDb = 0; // eq 46
  // Their combination.
  double fj = 0, fk = 0;                    // eq 57, 58
  double lminb0pDb = 0, lminbapDb = 0;      // eq 59, 60
  double lbdaDb = 0, lbamDb = 0, lbcDb = 0; // eq 61, 62, 63
  // Locations.
  double sigmaLDb = 0; // the sigmaL used
  double llocDb = 0;   // -Q^-1(pL/100) sigmaL
  // The answer.
  double lbDb = 0;    // eq 69
  double epDbuvm = 0; // eq 70: dB(uV/m) for 1 kW ERP
};

// The whole method. Throws P1812RangeError for a frequency outside
// 30 MHz-6 GHz, p outside 1-50, pL outside 1-99, sigmaL < 0, Delta-N
// outside 0-150 or N0 outside 200-500 N-units, antenna heights outside
// 0-3000 m (exclusive of 0), a profile of fewer than 3 samples, of columns
// of unequal length, not increasing in distance, or shorter than 0.25 km.
P1812Result P1812Loss(const P1812Request &request);

// P1812Loss in steps, for a caller that analyses its paths its own way (a
// map's radials, incrementally) and runs the rest through the same
// formulas. The request's profile columns are not read; its settings are
// not checked (P1812Loss's checks).
//
// Eq 7: the effective earth radius factors, at the median and at beta0 %.
inline double P1812MedianK(double deltaN) { return 157 / (157 - deltaN); }
constexpr double kP1812BetaK = 3;
// Eq 5, 7a, 7b: beta0 and the two radii, from out.zones and the request's
// latitude and Delta-N.
void P1812Climate(const P1812Request &request, P1812Result &out);
// Eq 8-11, 37, 40-63, 69-70 and section 4.7: every figure that follows from
// out's distanceKm, htsM, hrsM, zones, horizons, surface, beta0Percent and
// aeKm, and the delta-Bullington loss at the median radius (d50, its parts
// as far as known) and at beta0 %'s (ldBetaDb).
void P1812FromGeometry(const P1812Request &request, const DiffractionParts &d50,
                       double ldBetaDb, P1812Result &out);
// Section 4.7's sigmaL: the request's, or its own from f and wa.
double P1812LocationSigmaDb(const P1812Request &request);

} // namespace propagation
