#include "Path.h"

#include "CellStep.h"
#include "base/Constants.h"
#include "base/Error.h"
#include "propagation/Diffraction.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace path {

using base::Error;

namespace {

std::string Number(double value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.10g", value);
  return n > 0 && n < int(sizeof text) ? text : "?";
}

void CheckSite(const Site &site, const char *which) {
  if (!(site.lat >= -90 && site.lat <= 90))
    throw Error(std::string(which) + " latitude " + Number(site.lat) +
                " is outside -90..90");
  if (!(site.lon >= -180 && site.lon <= 180))
    throw Error(std::string(which) + " longitude " + Number(site.lon) +
                " is outside -180..180");
}

double Degrees360(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0)
    d += 360;
  return d >= 360 ? 0 : d;
}

} // namespace

const char *Name(Clearance clearance) {
  switch (clearance) {
  case Clearance::Clear:
    return "clear";
  case Clearance::Marginal:
    return "marginal";
  case Clearance::Obstructed:
    return "obstructed";
  }
  return "";
}

SightVector LineOfSight(double fromTopM, double toTopM, double distanceM,
                        double radiusM) {
  if (std::isinf(radiusM))
    return {distanceM, toTopM - fromTopM};
  // The other top seen from this one, in this one's horizontal frame:
  // (R + h2) (sin t, cos t) - (0, R + h1), with R (1 - cos t) written as
  // 2 R sin^2(t/2) so that a short path loses no digits, and cos t and
  // sin t from the half angle's sine and cosine.
  const double t = distanceM / radiusM;
  double half, halfCos;
  if (t <= 0.05) {
    // Up to 0.05 rad (400 km over a 4/3 earth, beyond any map's radius)
    // the series to x^7 and x^8 of half the angle leave out under 1e-18 of
    // each: the library's values to rounding, at a tenth of their cost,
    // which a map pays for every cell of a directional antenna.
    const double x = t / 2, x2 = x * x;
    half = x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42)));
    halfCos = 1 - x2 / 2 * (1 - x2 / 12 * (1 - x2 / 30 * (1 - x2 / 56)));
  } else {
    half = std::sin(t / 2);
    halfCos = std::cos(t / 2);
  }
  const double up =
      toTopM * (1 - 2 * half * half) - fromTopM - 2 * radiusM * half * half;
  const double along = (radiusM + toTopM) * 2 * half * halfCos;
  return {along, up};
}

double ElevationDeg(double fromTopM, double toTopM, double distanceM,
                    double radiusM) {
  const SightVector s = LineOfSight(fromTopM, toTopM, distanceM, radiusM);
  return std::atan2(s.up, s.along) * 180 / base::kPi;
}

void Validate(const Request &q) {
  CheckSite(q.from, "transmitter");
  CheckSite(q.to, "receiver");
  for (const auto &[height, which] :
       {std::pair{q.txHeightM, "transmitter"}, {q.rxHeightM, "receiver"}})
    if (!(height >= 0 && height <= kMaxAntennaHeightM))
      throw Error(std::string(which) + " height " + Number(height) +
                  " m is outside 0.." + Number(kMaxAntennaHeightM) + " m");
  if (!(q.kFactor >= kMinKFactor && q.kFactor <= kMaxKFactor))
    throw Error("k-factor " + Number(q.kFactor) + " is outside " +
                Number(kMinKFactor) + ".." + Number(kMaxKFactor));
  if (!(q.clearance >= 0) || !std::isfinite(q.clearance))
    throw Error("clearance fraction " + Number(q.clearance) + " is negative");
  if (q.stepM != 0 && !(q.stepM >= 1))
    throw Error("step " + Number(q.stepM) + " m is below 1 m");
  if (q.model != Model::Diffraction)
    ValidateModel(q.model, q.budget.frequencyMHz, q.n0, q.p1812);
  else if (!(q.budget.frequencyMHz >= kMinFrequencyMHz &&
             q.budget.frequencyMHz <= kMaxFrequencyMHz))
    throw Error("frequency " + Number(q.budget.frequencyMHz) +
                " MHz is outside " + Number(kMinFrequencyMHz) + ".." +
                Number(kMaxFrequencyMHz) + " MHz");
  const double sea = q.diffraction.seaFraction;
  if (!(sea >= 0 && sea <= 1))
    throw Error("sea fraction " + Number(sea) + " is outside 0..1");
  // A pattern's gain depends on the elevation, which the area mode, with
  // no terrain and no ground heights, cannot give: any angle assumed would
  // be wrong by degrees near a tilted antenna.
  if (q.model == Model::ItmArea && (q.txAntenna || q.rxAntenna))
    throw Error("a directional antenna needs the terrain to point it: the "
                "ITM's area mode has none");
}

namespace {

// The geodesic from the transmitter to the receiver.
GeographicLib::GeodesicLine PathLine(const Request &q) {
  const GeographicLib::Geodesic &geodesic = GeographicLib::Geodesic::WGS84();
  const GeographicLib::GeodesicLine line =
      geodesic.InverseLine(q.from.lat, q.from.lon, q.to.lat, q.to.lon);
  const double total = line.Distance();
  if (!(total > 0))
    throw Error("the transmitter and the receiver are the same point");
  if (total > kMaxPathM)
    throw Error("the path is " + Number(std::round(total / 1000)) +
                " km long; at most 1000 km");
  return line;
}

// Samples at 0, s, 2s, ... below the length, and at the length.
double SampleCount(double step, double total) {
  return std::ceil(total / step) + 1;
}

// Metres to the centimetre, as the records print them.
std::string Metres(double value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.2f", value);
  return n > 0 && n < int(sizeof text) ? text : "?";
}

// A step that leaves `least` samples along the path, or the reason it does
// not, naming the largest step to 0.01 m that does.
void CheckSampleCount(double step, double total, std::size_t least) {
  const auto wanted = static_cast<double>(least);
  const double count = SampleCount(step, total);
  if (count >= wanted)
    return;
  // The count falls as the step grows: step down from the bound where it
  // would be wanted - 1.
  double hundredths = std::floor(total / (wanted - 2) * 100);
  while (hundredths >= 100 && SampleCount(hundredths / 100, total) < wanted)
    --hundredths;
  throw Error("step " + Number(step) + " m leaves " + Number(count) +
              " samples along the " + Metres(total) + " m path; " +
              (hundredths >= 100
                   ? "the largest step that leaves " + Number(wanted) + " is " +
                         Metres(hundredths / 100) + " m"
                   : "no step of 1 m or more leaves " + Number(wanted) +
                         " on a path this short"));
}

// The request's step, else the default rule of CellStep.h: the first DEM's
// pixel at the transmitter (the smooth earth's lattice without a DEM),
// which is the coverage map's step for the cell at the path's end.
double SampleStep(const Request &q, const GeographicLib::GeodesicLine &line,
                  const Terrain &terrain) {
  const double total = line.Distance();
  if (q.stepM != 0) {
    if (!(q.stepM < total))
      throw Error("step " + Number(q.stepM) +
                  " m is not below the path length " + Number(total) + " m");
    if (q.minSamples > 0)
      CheckSampleCount(q.stepM, total, q.minSamples);
    return q.stepM;
  }
  double step;
  if (terrain.Smooth()) {
    step = CellStepMetres(CellSidesMetres(true, 1, kSmoothCellArcsec / 3600,
                                          kSmoothCellArcsec / 3600, q.from.lat,
                                          q.from.lon));
  } else {
    const Terrain::Georeference g = terrain.FirstGeoreference();
    const std::array<double, 6> &gt = g.geoTransform;
    step = CellStepMetres(
        CellSidesMetres(g.geographic, g.metresPerUnit, std::hypot(gt[1], gt[4]),
                        std::hypot(gt[2], gt[5]), q.from.lat, q.from.lon));
  }
  // A path no longer than a step has one interior sample, halfway; no step
  // below 1 m.
  return std::max(step < total ? step : total / 2, std::min(1.0, total / 2));
}

// Points along the path and the ground's height under each.
struct GroundSamples {
  std::vector<double> distance, lat, lon, ground;
};

// The ground at 0, s, 2s, ... below the length, then at the length itself,
// with the sites' own coordinates at the ends. The ITM takes equal steps
// only: for it the step shrinks to the next that divides the length.
GroundSamples SampleGround(const Request &q,
                           const GeographicLib::GeodesicLine &line, double step,
                           Terrain &terrain) {
  const double total = line.Distance();
  const double steps = std::ceil(total / step);
  if (q.model == Model::Itm)
    step = total / steps;
  const std::size_t n = static_cast<std::size_t>(steps) + 1;
  GroundSamples g;
  g.distance.resize(n);
  g.lat.resize(n);
  g.lon.resize(n);
  g.ground.resize(n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    g.distance[i] = static_cast<double>(i) * step;
    line.Position(g.distance[i], g.lat[i], g.lon[i]);
  }
  g.distance[n - 1] = total;
  g.lat[n - 1] = q.to.lat;
  g.lon[n - 1] = q.to.lon;
  g.lat[0] = q.from.lat;
  g.lon[0] = q.from.lon;
  terrain.Heights(g.lat.data(), g.lon.data(), n, g.ground.data());
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(g.ground[i]))
      throw Error(
          (std::isnan(g.ground[i]) ? "no ground height at "
                                   : "an infinite ground height at ") +
              Number(std::round(g.distance[i])) + " m from the transmitter (" +
              Number(g.lat[i]) + "," + Number(g.lon[i]) + ")" +
              (std::isnan(g.ground[i]) ? ": no DEM has a value there" : ""),
          Error::Cause::Terrain);
  return g;
}

Sample ProfileSample(const GroundSamples &g, std::size_t i,
                     const SightLine &sight, double effectiveRadius) {
  return SampleAt(g.distance[i], g.distance.back(), g.lat[i], g.lon[i],
                  g.ground[i], sight, effectiveRadius);
}

// Up to the next centimetre, so that the raised path is clear after
// rounding and one centimetre less is not.
double RaiseToCentimetre(double need) {
  return need > 0 ? std::ceil(need * 100 + 1e-6) / 100 : 0;
}

// Grows the run of samples below the requested clearance by sample s, or
// starts one.
void AddToObstacle(const Sample &s, double ratio, bool continues,
                   std::vector<Obstacle> &obstacles) {
  if (!continues) {
    obstacles.push_back({s.distanceM, s.distanceM, s.distanceM, s.lat, s.lon,
                         s.groundM, s.clearanceM, ratio});
    return;
  }
  Obstacle &o = obstacles.back();
  o.endM = s.distanceM;
  if (ratio < o.clearanceRatio)
    o = {o.startM, o.endM,    s.distanceM,  s.lat,
         s.lon,    s.groundM, s.clearanceM, ratio};
}

// The clearance between the ends: the least ratio of clearance to the
// Fresnel radius and where it is, the least clearance, the verdict, the
// obstacles, the raises that keep the requested fraction clear and the
// elevation angles.
void RateClearance(const Request &q, const GroundSamples &g,
                   const SightLine &sight, Result &r) {
  const std::size_t n = g.distance.size();
  const double total = g.distance.back();
  const double effectiveRadius = q.kFactor * base::kEarthRadiusM;
  bool obstructed = false, inObstacle = false;
  // The raise that gives the fraction at a sample: of both masts, of the
  // transmitter's, of the receiver's.
  double needBoth = -HUGE_VAL, needTx = -HUGE_VAL, needRx = -HUGE_VAL;
  r.worstClearanceRatio = r.leastClearanceM = HUGE_VAL;
  r.samples = n;
  r.stepM = g.distance[1] - g.distance[0];
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Sample s = ProfileSample(g, i, sight, effectiveRadius);
    obstructed = obstructed || s.clearanceM < 0;
    const double ratio = s.clearanceM / s.fresnelM;
    if (ratio < r.worstClearanceRatio) {
      r.worstClearanceRatio = ratio;
      r.worstClearanceM = s.clearanceM;
      r.worstDistanceM = s.distanceM;
    }
    if (s.clearanceM < r.leastClearanceM) {
      r.leastClearanceM = s.clearanceM;
      r.leastClearanceDistanceM = s.distanceM;
    }
    const bool below = ratio < q.clearance;
    if (below)
      AddToObstacle(s, ratio, inObstacle, r.obstacles);
    inObstacle = below;
    // Raising both masts by h lifts the line of sight by h everywhere;
    // raising one lifts it by h times the share of the path to the other.
    const double need = q.clearance * s.fresnelM - s.clearanceM;
    needBoth = std::max(needBoth, need);
    needTx = std::max(needTx, need * total / (total - s.distanceM));
    needRx = std::max(needRx, need * total / s.distanceM);
  }
  r.clearance = obstructed                            ? Clearance::Obstructed
                : r.worstClearanceRatio < q.clearance ? Clearance::Marginal
                                                      : Clearance::Clear;
  r.raiseBothM = RaiseToCentimetre(needBoth);
  r.raiseTxM = RaiseToCentimetre(needTx);
  r.raiseRxM = RaiseToCentimetre(needRx);
  r.txElevationDeg =
      ElevationDeg(sight.txTopM, sight.rxTopM, total, effectiveRadius);
  r.rxElevationDeg =
      ElevationDeg(sight.rxTopM, sight.txTopM, total, effectiveRadius);
}

propagation::DiffractionParts
Diffraction(const Request &q, const GroundSamples &g, const SightLine &sight) {
  std::vector<double> km(g.distance.size());
  for (std::size_t i = 0; i < km.size(); ++i)
    km[i] = g.distance[i] / 1000;
  return propagation::DiffractionLoss(
      km.data(), g.ground.data(), km.size(), sight.txTopM, sight.rxTopM,
      q.budget.frequencyMHz / 1000, sight.wavelengthM, q.kFactor,
      q.diffraction);
}

// The budget toward the other end: each antenna's gain there in place of
// its end's figure, the angles and attenuations in the result.
Budget Point(const Request &q, Result &r) {
  Budget b = q.budget;
  const auto point = [](const Antenna *antenna, double azimuth,
                        double elevation, Pointing &pointing, double &gain) {
    if (!antenna)
      return;
    if (std::isnan(azimuth))
      throw Error("a directional antenna is pointed by the sites: give the "
                  "transmitter and the receiver");
    const Antenna::Toward t = antenna->Look(azimuth, elevation);
    pointing = {t.offAzimuthDeg, t.offElevationDeg, t.attenuationDb};
    gain = t.gainDbi;
  };
  point(q.txAntenna, r.azimuthDeg, r.txElevationDeg, r.txPointing, b.txGainDb);
  point(q.rxAntenna, r.backAzimuthDeg, r.rxElevationDeg, r.rxPointing,
        b.rxGainDb);
  r.eirpDbm = b.txPowerDbm + b.txGainDb;
  return b;
}

// The path loss against the budget's figures, and the verdict on the
// margin left.
void RateBudget(const Request &q, const Budget &b, Result &r) {
  r.freeSpaceLossDb =
      planning::FreeSpacePathLossDb(r.distanceM, b.frequencyMHz);
  r.pathLossDb = r.freeSpaceLossDb + r.diffractionDb;
  r.receivedDbm = ReceivedDbm(b, r.pathLossDb);
  r.marginDb = r.receivedDbm - b.rxSensitivityDbm;
  r.verdict = planning::Judge(r.marginDb, q.fadeMarginDb);
}

// Figures each in range can still sum beyond a double (1e308 dBm of power
// plus a gain): such a path fails, rather than print a figure as "-". (The
// azimuths are the geodesic's, or NaN where no sites are known.)
void CheckFinite(const Result &r) {
  const std::pair<const char *, double> figures[] = {
      {"distance", r.distanceM},
      {"ground at the transmitter", r.txGroundM},
      {"ground at the receiver", r.rxGroundM},
      {"distance of the worst clearance", r.worstDistanceM},
      {"worst clearance", r.worstClearanceM},
      {"worst clearance ratio", r.worstClearanceRatio},
      {"diffraction loss", r.diffractionDb},
      {"free-space loss", r.freeSpaceLossDb},
      {"path loss", r.pathLossDb},
      {"received level", r.receivedDbm},
      {"margin", r.marginDb},
      {"least clearance", r.leastClearanceM},
      {"distance of the least clearance", r.leastClearanceDistanceM},
      {"raise of both masts", r.raiseBothM},
      {"raise of the transmitter's mast", r.raiseTxM},
      {"raise of the receiver's mast", r.raiseRxM},
      {"elevation at the transmitter", r.txElevationDeg},
      {"elevation at the receiver", r.rxElevationDeg},
      {"EIRP", r.eirpDbm},
  };
  for (const auto &[name, value] : figures)
    if (!std::isfinite(value))
      throw Error(std::string(name) + " is not a finite number (" +
                      Number(value) + ")",
                  Error::Cause::Result);
}

// The link a model takes: the budget's figures once pointed (Point), so
// that its EIRP has the transmitter's gain toward the receiver.
ModelLink LinkOf(const Request &q, const Budget &b) {
  return {b.frequencyMHz,
          q.txHeightM,
          q.rxHeightM,
          b.txPowerDbm + b.txGainDb,
          q.diffraction.polarization,
          q.n0};
}

// The budget's figures from the model's loss (r.figures).
void RateFigures(const Request &q, const Budget &b, Result &r) {
  r.pathLossDb = r.figures.basicLossDb;
  r.receivedDbm = ReceivedDbm(b, r.pathLossDb);
  r.marginDb = r.receivedDbm - b.rxSensitivityDbm;
  r.verdict = planning::Judge(r.marginDb, q.fadeMarginDb);
  for (const auto &[name, value] :
       {std::pair{"basic transmission loss", r.figures.basicLossDb},
        {"field strength", r.figures.fieldStrengthDbuvm},
        {"field strength for the link's EIRP",
         r.figures.fieldStrengthEirpDbuvm}})
    if (!std::isfinite(value))
      throw Error(std::string(name) + " is not a finite number (" +
                      Number(value) + ")",
                  Error::Cause::Result);
}

// The loss of P.1812 or the ITM over the samples in place of free space plus
// diffraction, and the budget's figures from it.
void RateModel(const Request &q, const Budget &b, const GroundSamples &g,
               double centreLat, double centreLon, Result &r) {
  r.model = q.model;
  if (q.model == Model::Diffraction)
    return;
  const ModelPath path{g.distance, g.lat,     g.lon,
                       g.ground,   centreLat, centreLon};
  r.figures = q.model == Model::P1812 ? RunP1812(path, LinkOf(q, b), q.p1812)
                                      : RunItm(path, LinkOf(q, b), q.itm);
  RateFigures(q, b, r);
}

// The ITM's area mode: no samples, so every figure of the terrain is
// missing (NaN), and the loss is the mode's over the geodesic's length.
void RateArea(const Request &q, Result &r) {
  r.model = q.model;
  r.txGroundM = r.rxGroundM = r.txElevationDeg = r.rxElevationDeg = NAN;
  r.stepM = r.worstDistanceM = r.worstClearanceM = r.worstClearanceRatio = NAN;
  r.leastClearanceM = r.leastClearanceDistanceM = NAN;
  r.raiseBothM = r.raiseTxM = r.raiseRxM = NAN;
  r.diffractionDb = r.diffraction.bullingtonDb =
      r.diffraction.smoothBullingtonDb = r.diffraction.sphericalDb = NAN;
  r.freeSpaceLossDb =
      planning::FreeSpacePathLossDb(r.distanceM, q.budget.frequencyMHz);
  // Validate refuses an antenna here, so Point gives the budget's own
  // figures and the EIRP from them.
  const Budget b = Point(q, r);
  r.figures = RunItmArea(r.distanceM, LinkOf(q, b), q.itm);
  RateFigures(q, b, r);
}

// Clearance, diffraction and budget over the samples, the wavelength from
// the exact speed of light; the path centre for P.1812.
void RatePath(const Request &q, GroundSamples g, double centreLat,
              double centreLon, Result &r) {
  r.txGroundM = g.ground.front();
  r.rxGroundM = g.ground.back();
  const SightLine sight{r.txGroundM + q.txHeightM, r.rxGroundM + q.rxHeightM,
                        base::kSpeedOfLight / (q.budget.frequencyMHz * 1e6)};
  RateClearance(q, g, sight, r);
  const Budget pointed = Point(q, r);
  r.diffractionModel = q.diffraction.model;
  r.diffraction = Diffraction(q, g, sight);
  r.diffractionDb = r.diffraction.totalDb;
  RateBudget(q, pointed, r);
  RateModel(q, pointed, g, centreLat, centreLon, r);
  CheckFinite(r);
  if (q.keepProfile)
    r.profile =
        Profile(std::move(g.distance), std::move(g.lat), std::move(g.lon),
                std::move(g.ground), sight.txTopM, sight.rxTopM,
                sight.wavelengthM, q.kFactor * base::kEarthRadiusM);
}

// A given profile as samples, after the checks a file reader makes too.
GroundSamples GivenSamples(const GivenProfile &p) {
  const std::size_t n = p.distanceM.size();
  if (n < 3 || p.groundM.size() != n)
    throw Error("a profile needs at least 3 samples, each with a height");
  const bool placed = !(p.lat.empty() && p.lon.empty());
  if (placed && (p.lat.size() != n || p.lon.size() != n))
    throw Error("a profile's coordinates must be one per sample, or none");
  GivenProfile before;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string at = " at sample " + std::to_string(i + 1);
    switch (CheckGivenSample(before, p.distanceM[i], p.groundM[i],
                             placed ? p.lat[i] : NAN,
                             placed ? p.lon[i] : NAN)) {
    case SampleFault::None:
      break;
    case SampleFault::FirstNotAtZero:
      throw Error("a profile starts at 0 m");
    case SampleFault::NotIncreasing:
      throw Error("a profile's distances do not increase" + at);
    case SampleFault::BeyondLongestPath:
      throw Error("the path is " +
                  Number(std::round(p.distanceM.back() / 1000)) +
                  " km long; at most 1000 km");
    case SampleFault::HeightNotFinite:
      throw Error("a profile's height is not a number" + at);
    case SampleFault::LatitudeOutside:
      throw Error("a profile's latitude is outside -90..90" + at);
    case SampleFault::LongitudeOutside:
      throw Error("a profile's longitude is outside -180..180" + at);
    }
    before.distanceM.push_back(p.distanceM[i]);
  }
  GroundSamples g;
  g.distance = p.distanceM;
  g.ground = p.groundM;
  g.lat = p.lat.empty() ? std::vector<double>(n, NAN) : p.lat;
  g.lon = p.lon.empty() ? std::vector<double>(n, NAN) : p.lon;
  return g;
}

} // namespace

SampleFault CheckGivenSample(const GivenProfile &before, double distanceM,
                             double groundM, double lat, double lon) {
  if (before.distanceM.empty() ? distanceM != 0
                               : !(distanceM > before.distanceM.back()))
    return before.distanceM.empty() ? SampleFault::FirstNotAtZero
                                    : SampleFault::NotIncreasing;
  if (!(distanceM <= kMaxPathM))
    return SampleFault::BeyondLongestPath;
  if (!std::isfinite(groundM))
    return SampleFault::HeightNotFinite;
  if (!std::isnan(lat) && !(lat >= -90 && lat <= 90))
    return SampleFault::LatitudeOutside;
  if (!std::isnan(lon) && !(lon >= -180 && lon <= 180))
    return SampleFault::LongitudeOutside;
  return SampleFault::None;
}

Sample SampleAt(double d1, double total, double lat, double lon, double groundM,
                const SightLine &sight, double effectiveRadiusM) {
  const double d2 = total - d1;
  Sample s;
  s.distanceM = d1;
  s.lat = lat;
  s.lon = lon;
  s.groundM = groundM;
  s.bulgeM = d1 * d2 / (2 * effectiveRadiusM);
  s.losM = sight.txTopM + (sight.rxTopM - sight.txTopM) * d1 / total;
  s.fresnelM = std::sqrt(sight.wavelengthM * d1 * d2 / total);
  s.clearanceM = s.losM - (s.groundM + s.bulgeM);
  return s;
}

double ReceivedDbm(const Budget &b, double pathLossDb) {
  return b.txPowerDbm + b.txGainDb + b.rxGainDb - pathLossDb +
         b.environmentLossDb;
}

Profile::Profile(std::vector<double> distanceM, std::vector<double> lat,
                 std::vector<double> lon, std::vector<double> groundM,
                 double txTopM, double rxTopM, double wavelengthM,
                 double earthRadiusM)
    : distance_(std::move(distanceM)), lat_(std::move(lat)),
      lon_(std::move(lon)), ground_(std::move(groundM)), txTopM_(txTopM),
      rxTopM_(rxTopM), wavelengthM_(wavelengthM), earthRadiusM_(earthRadiusM) {}

Sample Profile::operator[](std::size_t i) const {
  return SampleAt(distance_[i], distance_.back(), lat_[i], lon_[i], ground_[i],
                  {txTopM_, rxTopM_, wavelengthM_}, earthRadiusM_);
}

Result ComputePath(const Request &q, Terrain &terrain) {
  Validate(q);
  const GeographicLib::GeodesicLine line = PathLine(q);
  Result r;
  r.distanceM = line.Distance();
  r.azimuthDeg = Degrees360(line.Azimuth());
  double endLat, endLon, endAzimuth;
  line.Position(r.distanceM, endLat, endLon, endAzimuth);
  r.backAzimuthDeg = Degrees360(endAzimuth + 180);

  if (q.model == Model::ItmArea) {
    RateArea(q, r);
    return r;
  }
  double centreLat, centreLon;
  line.Position(r.distanceM / 2, centreLat, centreLon);
  RatePath(q, SampleGround(q, line, SampleStep(q, line, terrain), terrain),
           centreLat, centreLon, r);
  return r;
}

Result ComputePathAlong(const Request &q, const GivenProfile &profile,
                        bool sitesKnown) {
  Validate(q);
  GroundSamples g = GivenSamples(profile);
  Result r;
  r.distanceM = g.distance.back();
  // P.1812's path centre: the geodesic's midpoint between the sites.
  double centreLat = NAN, centreLon = NAN;
  if (sitesKnown) {
    const GeographicLib::GeodesicLine line =
        GeographicLib::Geodesic::WGS84().InverseLine(q.from.lat, q.from.lon,
                                                     q.to.lat, q.to.lon);
    line.Position(line.Distance() / 2, centreLat, centreLon);
  }
  r.azimuthDeg = r.backAzimuthDeg = NAN;
  if (sitesKnown) {
    double azimuth, backAzimuth;
    GeographicLib::Geodesic::WGS84().Inverse(q.from.lat, q.from.lon, q.to.lat,
                                             q.to.lon, azimuth, backAzimuth);
    r.azimuthDeg = Degrees360(azimuth);
    r.backAzimuthDeg = Degrees360(backAzimuth + 180);
  }
  RatePath(q, std::move(g), centreLat, centreLon, r);
  return r;
}

} // namespace path
