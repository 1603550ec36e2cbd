#pragma once

#include "Antenna.h"
#include "Model.h"
#include "Terrain.h"
#include "planning/Planning.h"
#include "propagation/DeltaBullington.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace path {

struct Site {
  double lat = 0; // WGS84 degrees
  double lon = 0;
};

// The six figures of the link budget.
struct Budget {
  double txPowerDbm = 0;
  double rxSensitivityDbm = 0;
  double frequencyMHz = 0;
  double environmentLossDb = 0;
  double txGainDb = 0;
  double rxGainDb = 0;
};

// What a request may ask for: beyond these the figures stop meaning
// anything (a k-factor of 1e-300 bends the earth into a wall; antennas
// 1e308 m up see past any terrain).
constexpr double kMaxAntennaHeightM = 10'000;
constexpr double kMinKFactor = 0.1;
constexpr double kMaxKFactor = 100;

struct Request {
  Site from, to;
  double txHeightM = 10; // antennas above the ground, 0 to 10 km
  double rxHeightM = 10;
  double kFactor = 4.0 / 3; // kMinKFactor to kMaxKFactor
  double clearance = 0.6;   // fraction of the first Fresnel zone kept clear
  double stepM = 0;         // 0: path/CellStep.h's rule
  // The fewest samples, ends included, a given step must leave along the
  // path (kMinSamples where a person gives the step); 0: no rule.
  std::size_t minSamples = 0;
  Budget budget;
  double fadeMarginDb = 10;
  bool keepProfile = false;
  propagation::DiffractionSettings diffraction; // its polarisation is shared
  // The model the loss comes from (Model.h) and each model's settings; N0
  // (N-units) is both models' one field, unset: the model's own default.
  Model model = Model::Diffraction;
  P1812Settings p1812;
  ItmSettings itm;
  std::optional<double> n0;
  // Directional antennas (Antenna.h), owned by the caller; none: the
  // budget's gain in every direction. With one, its gain toward the other
  // end replaces the budget's gain figure at that end.
  const Antenna *txAntenna = nullptr, *rxAntenna = nullptr;
};

struct Sample {
  double distanceM, lat, lon;
  double groundM;    // above sea level
  double bulgeM;     // earth bulge at this point
  double losM;       // line of sight above sea level
  double fresnelM;   // first Fresnel zone radius
  double clearanceM; // line of sight over ground plus bulge
};

// The line of sight between the antenna tops (m above sea level) and the
// wavelength (m) whose Fresnel zone it must keep clear.
struct SightLine {
  double txTopM, rxTopM, wavelengthM;
};

// The line of sight, the earth's bulge over a sphere of effectiveRadiusM
// and the first Fresnel zone at d1 metres of a path `total` long, over
// ground `groundM` high at (lat, lon): what the path and a map's cells rate
// their clearance by.
Sample SampleAt(double d1, double total, double lat, double lon, double groundM,
                const SightLine &sight, double effectiveRadiusM);

// The samples along a path, each worked out when it is read from the
// ground heights the path was rated over: a long profile costs no memory
// beyond those, and a writer can print each sample as it comes.
class Profile {
public:
  Profile() = default;
  // Ground heights (m above sea level) at distances from the transmitter
  // (m, the last the path's length) and their coordinates; the antenna
  // tops above sea level, the wavelength and the effective earth radius.
  Profile(std::vector<double> distanceM, std::vector<double> lat,
          std::vector<double> lon, std::vector<double> groundM, double txTopM,
          double rxTopM, double wavelengthM, double earthRadiusM);

  std::size_t size() const { return distance_.size(); }
  bool empty() const { return distance_.empty(); }
  Sample operator[](std::size_t i) const;
  Sample front() const { return (*this)[0]; }
  Sample back() const { return (*this)[size() - 1]; }

  // Random access, each sample by value.
  class Iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Sample;
    using difference_type = std::ptrdiff_t;
    using reference = Sample;
    struct pointer {
      Sample sample;
      const Sample *operator->() const { return &sample; }
    };

    Iterator(const Profile &profile, std::size_t i)
        : profile_(&profile), i_(i) {}
    Sample operator*() const { return (*profile_)[i_]; }
    pointer operator->() const { return {**this}; }
    Sample operator[](difference_type n) const { return *(*this + n); }
    Iterator &operator+=(difference_type n) {
      i_ = static_cast<std::size_t>(static_cast<difference_type>(i_) + n);
      return *this;
    }
    Iterator &operator-=(difference_type n) { return *this += -n; }
    Iterator &operator++() { return *this += 1; }
    Iterator &operator--() { return *this -= 1; }
    Iterator operator++(int) {
      const Iterator before = *this;
      ++*this;
      return before;
    }
    Iterator operator--(int) {
      const Iterator before = *this;
      --*this;
      return before;
    }
    Iterator operator+(difference_type n) const { return Iterator(*this) += n; }
    Iterator operator-(difference_type n) const { return Iterator(*this) -= n; }
    difference_type operator-(const Iterator &other) const {
      return static_cast<difference_type>(i_) -
             static_cast<difference_type>(other.i_);
    }
    bool operator==(const Iterator &other) const { return i_ == other.i_; }
    bool operator!=(const Iterator &other) const { return i_ != other.i_; }
    bool operator<(const Iterator &other) const { return i_ < other.i_; }
    bool operator>(const Iterator &other) const { return i_ > other.i_; }
    bool operator<=(const Iterator &other) const { return i_ <= other.i_; }
    bool operator>=(const Iterator &other) const { return i_ >= other.i_; }

  private:
    const Profile *profile_;
    std::size_t i_;
  };
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, size()}; }

private:
  std::vector<double> distance_, lat_, lon_, ground_;
  double txTopM_ = 0, rxTopM_ = 0, wavelengthM_ = 0, earthRadiusM_ = 0;
};

// A directional antenna toward the other end (Antenna::Toward); NaN
// without a pattern.
struct Pointing {
  double offAzimuthDeg = NAN, offElevationDeg = NAN;
  double attenuationDb = NAN;
};

enum class Clearance { Clear, Marginal, Obstructed };
const char *Name(Clearance clearance);

// A run of neighbouring interior samples whose clearance is below the
// requested fraction of the first Fresnel zone, told by its worst sample.
struct Obstacle {
  double startM, endM; // the first and last sample of the run
  double distanceM, lat, lon;
  double groundM;
  double clearanceM, clearanceRatio; // to the first Fresnel radius
};

struct Result {
  double distanceM = 0;
  double azimuthDeg = 0;     // at the transmitter towards the receiver
  double backAzimuthDeg = 0; // at the receiver towards the transmitter
  double txGroundM = 0, rxGroundM = 0;
  // The line of sight at each antenna, above (+) or below (-) its
  // horizontal, over a sphere of radius k * 6371 km.
  double txElevationDeg = 0, rxElevationDeg = 0;
  std::size_t samples = 0; // both ends included
  double stepM = 0;        // between samples; the last one may be shorter
  // The worst point: the least ratio of clearance to the Fresnel radius.
  double worstDistanceM = 0, worstClearanceM = 0, worstClearanceRatio = 0;
  double leastClearanceM = 0, leastClearanceDistanceM = 0; // in metres
  Clearance clearance = Clearance::Clear;
  std::vector<Obstacle> obstacles; // along the path; none when clear
  double diffractionDb = 0;
  propagation::DiffractionModel diffractionModel =
      propagation::DiffractionModel::DeltaBullington;
  propagation::DiffractionParts diffraction; // diffractionDb's terms
  double freeSpaceLossDb = 0, pathLossDb = 0;
  double receivedDbm = 0, marginDb = 0;
  planning::Verdict verdict = planning::Verdict::Unknown;
  // The least raise that gives the requested clearance, up to the next
  // centimetre: of both masts alike, of the transmitter's alone, of the
  // receiver's alone.
  double raiseBothM = 0, raiseTxM = 0, raiseRxM = 0;
  Profile profile; // with Request::keepProfile
  // The model used. With P.1812 or the ITM, pathLossDb is its basic loss
  // Lb and the received level, margin and verdict follow from it;
  // diffractionDb and diffraction stay today's diffraction for comparison.
  Model model = Model::Diffraction;
  ModelFigures figures; // with P.1812 or the ITM
  // Each end's antenna toward the other, and the transmitter's EIRP
  // toward the receiver: its power and its gain there.
  Pointing txPointing, rxPointing;
  double eirpDbm = 0;
};

// Longest path a request may ask for, in metres.
constexpr double kMaxPathM = 1'000'000;

// The frequencies a path is worked out for: those ITU-R P.452's
// diffraction is defined for, 0.1 to 50 GHz.
constexpr double kMinFrequencyMHz = 100;
constexpr double kMaxFrequencyMHz = 50'000;

// The angle of the line of sight to the horizontal, in degrees, at an
// antenna `fromTopM` above sea level towards one `toTopM` high,
// `distanceM` away along a sphere of radius `radiusM`: negative below the
// horizontal. An infinite radius is a plane.
double ElevationDeg(double fromTopM, double toTopM, double distanceM,
                    double radiusM);

// The same line of sight as a vector in the antenna's vertical plane: how
// far it runs ahead and how far up (negative down), of no set length;
// ElevationDeg is its angle. A map's cells take a pattern along it.
struct SightVector {
  double along, up;
};
SightVector LineOfSight(double fromTopM, double toTopM, double distanceM,
                        double radiusM);

// The fewest samples, ends included, a step a person gives should leave
// along a path: fewer leave the terrain between the sites unseen.
constexpr std::size_t kMinSamples = 10;

// Checks the request alone (coordinates, heights, k, clearance, figures,
// each within its range, and no antenna under Model::ItmArea, which has no
// elevation to point it); throws base::Error with the reason.
void Validate(const Request &request);

// The level the budget's figures give at the receiver over a path that
// loses pathLossDb.
double ReceivedDbm(const Budget &budget, double pathLossDb);

// The path's profile, clearance, diffraction and budget over the terrain;
// every figure of the result is finite, but under Model::ItmArea, which
// reads no terrain and leaves the terrain's figures NaN. Throws base::Error for
// a bad request, a path over 1,000 km, a step below 1 m or one that leaves
// fewer than Request::minSamples (naming the largest that leaves that many), a
// sample no raster has a height for (naming its distance and coordinates), and
// figures too large for a double (Cause::Result).
Result ComputePath(const Request &request, Terrain &terrain);

// A profile given in place of the DEM and the geodesic: distances from the
// transmitter (m), strictly increasing from 0, the ground above sea level
// (m), and each sample's coordinates, or none.
struct GivenProfile {
  std::vector<double> distanceM, groundM;
  std::vector<double> lat, lon; // empty, or one per sample
};

// What keeps a sample from following a given profile's samples so far:
// the first at 0 m, each farther than the one before and no farther than
// kMaxPathM, a finite height, coordinates (NaN when none) on the globe.
// A reader says it in its own terms (a file names its line).
enum class SampleFault {
  None,
  FirstNotAtZero,
  NotIncreasing,
  BeyondLongestPath,
  HeightNotFinite,
  LatitudeOutside,
  LongitudeOutside
};
SampleFault CheckGivenSample(const GivenProfile &before, double distanceM,
                             double groundM, double lat = NAN,
                             double lon = NAN);

// The same along a given profile of at least 3 samples. The request's
// sites give the azimuths when sitesKnown; without them the azimuths are
// NaN. Throws base::Error for a bad request or profile, and for an
// antenna without the sites to point it.
Result ComputePathAlong(const Request &request, const GivenProfile &profile,
                        bool sitesKnown);

} // namespace path
