#pragma once

// The ITS Irregular Terrain Model (Longley-Rice), version 1.2.2 of the
// algorithm, written from G. A. Hufford, "The ITS Irregular Terrain Model,
// version 1.2.2: The Algorithm" (NTIA/ITS, 1995), cited below as [Alg] with
// its section and equation numbers, and from NTIA's documentation of the
// reference implementation for the inputs' limits, the warning flags and the
// return codes (the codes are kept as ItmError::code so that a caller can
// compare them with NTIA's).
//
// Two modes share one model:
//   point-to-point: from a terrain profile of equal steps, the horizons, the
//     effective heights and the terrain irregularity come from the profile
//     (ItmTerrain.h, [Alg] section 3);
//   area: from the terrain irregularity delta h, the siting of each end and
//     the distance ([Alg] section 3, area prediction).
// Both then compute the reference attenuation over the line-of-sight,
// diffraction and troposcatter ranges (ItmReference.h, [Alg] section 4) and
// its variability in time, location and situation (ItmVariability.h, [Alg]
// section 5). The loss is the free-space loss plus that attenuation.
//
// Accuracy (tests/test_itm.cpp, on NTIA's data): NTIA's published cases and
// the reference driver's reports to their printed digits; on the generated
// set of 287 results and 44 errors, the same error codes, warnings, modes
// and intermediate values (horizons, effective heights, delta h, N_s,
// free-space loss to 1e-9), and the loss within 0.0008 dB. Where 1.2.2's
// listing rounds a constant of the published forms (ground permittivity,
// Vogler's smooth-earth terms, the clutter and two-ray weights, the two-ray
// phase, decibels written as 4.343 ln, troposcatter's F(theta d) and
// Delta H0), NTIA's figures follow the unrounded form, and so does this
// code: the rounded constants cost up to 0.05 dB (ItmReference.cpp and
// Itm.cpp say which, where).

#include "propagation/DeltaBullington.h" // Polarization

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace propagation::itm {

// The radio climates of [Alg] section 5 (the algorithm's codes 1-7).
enum class Climate : int {
  Equatorial = 1,
  ContinentalSubtropical = 2,
  MaritimeSubtropical = 3,
  Desert = 4,
  ContinentalTemperate = 5,
  MaritimeTemperateLand = 6,
  MaritimeTemperateSea = 7,
};

// How time, location and situation variability combine ([Alg] section 5):
// single message (0), accidental (1), mobile (2), broadcast (3).
enum class VariabilityMode : int {
  SingleMessage = 0,
  Accidental = 1,
  Mobile = 2,
  Broadcast = 3,
};

struct Variability {
  VariabilityMode mode = VariabilityMode::Broadcast;
  bool noLocationVariability = false;  // the algorithm's +10
  bool noSituationVariability = false; // the algorithm's +20 (direct part)
  // Percentages, each strictly between 0 and 100.
  double timePercent = 50;
  double locationPercent = 50;
  double situationPercent = 50;
};

// The algorithm's mode code (0-3, plus 10 and/or 20); throws ItmError
// (VariabilityModeCode) for any other value.
Variability VariabilityFromCode(int mdvar);
// Reliability and confidence are time and situation with location at 50 %.
void SetReliabilityConfidence(Variability &variability, double reliability,
                              double confidence);

// What both modes take. Heights are the antennas above the ground (m).
struct Link {
  double txHeightM = 10;
  double rxHeightM = 10;
  Climate climate = Climate::ContinentalTemperate;
  double n0 = 301; // surface refractivity at sea level, N-units
  double frequencyMHz = 100;
  Polarization polarization = Polarization::Vertical;
  double permittivity = 15;     // relative; 15 and 0.005 S/m: average ground
  double conductivityS = 0.005; // S/m
  Variability variability;
};

// A profile of count heights (m above sea level) at equal steps of spacingM,
// from the transmitter (first) to the receiver (last). The heights are read,
// not copied.
struct PointToPointRequest {
  Link link;
  const double *heightsM = nullptr;
  std::size_t count = 0;
  double spacingM = 0;
};

enum class Siting : int { Random = 0, Careful = 1, VeryCareful = 2 };

struct AreaRequest {
  Link link;
  double distanceKm = 10;
  double deltaHM = 90; // terrain irregularity
  Siting txSiting = Siting::Random;
  Siting rxSiting = Siting::Random;
};

enum class PropagationMode : int {
  LineOfSight = 1,
  Diffraction = 2,
  Troposcatter = 3
};
// "line of sight", "diffraction", "troposcatter".
const char *Name(PropagationMode mode);

// The warning flags NTIA's reference sets, bit for bit: a result with
// warnings is a result, outside the ranges the model was validated for.
enum Warning : unsigned {
  kTxHeight = 0x0001,  // h_tx outside 1-1000 m
  kRxHeight = 0x0002,  // h_rx outside 1-1000 m
  kFrequency = 0x0004, // f outside 40-10,000 MHz
  kDistanceOver1000km = 0x0008,
  kDistanceOver2000km = 0x0010,
  kDistanceUnderHeights = 0x0020, // d < |h_e_tx - h_e_rx| / 0.2
  kDistanceUnder1km = 0x0040,
  kTxHorizonAngle = 0x0080, // |theta| over 0.2 rad
  kRxHorizonAngle = 0x0100,
  kTxHorizonNear = 0x0200, // under 1/10 of the smooth-earth horizon
  kRxHorizonNear = 0x0400,
  kTxHorizonFar = 0x0800, // over 3 times the smooth-earth horizon
  kRxHorizonFar = 0x1000,
  kExtremeVariability = 0x2000,  // a variability beyond |z| = 3.1
  kSurfaceRefractivity = 0x4000, // N_s under 250
};
// One text per bit that is set, lowest bit first.
std::vector<std::string> WarningTexts(unsigned warnings);

struct Result {
  double lossDb = 0;      // basic transmission loss
  double freeSpaceDb = 0; // 32.45 + 20 log10 f(MHz) + 20 log10 d(km)
  double referenceDb = 0; // A_ref: the median loss beyond free space, >= 0
  PropagationMode mode = PropagationMode::LineOfSight;
  unsigned warnings = 0;
  double distanceKm = 0;
  double horizonAngleRad[2] = {0, 0}; // theta_hzn, tx then rx
  double horizonDistanceM[2] = {0, 0};
  double effectiveHeightM[2] = {0, 0};
  double deltaHM = 0;
  double surfaceRefractivity = 0; // N_s
};

// An error of the algorithm: the inputs it refuses. code is the return code
// of NTIA's reference (1000 h_tx ... 1022), or one of ours above 1100 for
// what only a profile can get wrong.
enum class ErrorCode : int {
  TxHeight = 1000,
  RxHeight = 1001,
  Climate = 1002,
  Time = 1003,
  Location = 1004,
  Situation = 1005,
  Reliability = 1006,
  Confidence = 1007,
  SurfaceRefractivityN0 = 1008,
  Frequency = 1009,
  Polarization = 1010,
  Permittivity = 1011,
  Conductivity = 1012,
  GroundImpedance = 1013,
  VariabilityModeCode = 1014,
  EffectiveEarth = 1016,
  Distance = 1017,
  DeltaH = 1018,
  TxSiting = 1019,
  RxSiting = 1020,
  SurfaceRefractivityLow = 1021,
  SurfaceRefractivityHigh = 1022,
  ProfileTooShort = 1101,
  ProfileSpacing = 1102,
};

class ItmError : public std::invalid_argument {
public:
  ItmError(ErrorCode code, const std::string &message)
      : std::invalid_argument(message), code_(code) {}
  ErrorCode code() const { return code_; }

private:
  ErrorCode code_;
};

// Throw ItmError for inputs outside the algorithm's limits, checked in the
// order of NTIA's reference (so one bad input among several names the same
// one): heights 0.5-3000 m, climate, N_0 250-400, frequency 20-20,000 MHz,
// polarization, permittivity >= 1, conductivity > 0, situation, time,
// location (0 < p < 100); then the mode's own; a profile needs at least 3
// samples and a positive spacing.
// The checks of a link common to both modes, in the order NTIA's reference
// makes them: throws ItmError; returns the warnings the inputs alone raise.
unsigned CheckLink(const Link &link);

Result PointToPoint(const PointToPointRequest &request);
Result Area(const AreaRequest &request);

// The point-to-point mode over a profile whose costly terms (the horizons,
// the sums of its fits and of its mean) come from elsewhere: a coverage
// map's running forms along a radial. PointToPoint(request) is this over a
// scan of the request's heights; the checks and errors are the same.
class Profile; // ItmTerrain.h
Result PointToPoint(const Link &link, const Profile &profile);

} // namespace propagation::itm
