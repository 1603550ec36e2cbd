#include "Path.h"

#include "Diffraction.h"
#include "Error.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace path {

namespace {

constexpr double kEarthRadiusM = 6371000;
constexpr double kSpeedOfLight = 299792458;
// The free-space constant --at uses: d in km, f in MHz.
constexpr double kDefaultStepM = 30;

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

void Validate(const Request &q) {
  CheckSite(q.from, "transmitter");
  CheckSite(q.to, "receiver");
  if (!(q.txHeightM >= 0))
    throw Error("transmitter height " + Number(q.txHeightM) + " m is negative");
  if (!(q.rxHeightM >= 0))
    throw Error("receiver height " + Number(q.rxHeightM) + " m is negative");
  if (!(q.kFactor > 0) || !std::isfinite(q.kFactor))
    throw Error("k-factor " + Number(q.kFactor) + " is not above 0");
  if (!(q.clearance >= 0) || !std::isfinite(q.clearance))
    throw Error("clearance fraction " + Number(q.clearance) + " is negative");
  if (q.stepM != 0 && !(q.stepM >= 1))
    throw Error("step " + Number(q.stepM) + " m is below 1 m");
  if (!(q.budget.frequencyMHz > 0) || !std::isfinite(q.budget.frequencyMHz))
    throw Error("frequency " + Number(q.budget.frequencyMHz) +
                " MHz is not above 0");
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

// The request's step, else the DEM's pixel along the path at its middle.
double SampleStep(const Request &q, const GeographicLib::GeodesicLine &line,
                  Terrain &terrain) {
  const double total = line.Distance();
  if (q.stepM != 0) {
    if (!(q.stepM < total))
      throw Error("step " + Number(q.stepM) +
                  " m is not below the path length " + Number(total) + " m");
    return q.stepM;
  }
  double midLat, midLon, midAzimuth;
  line.Position(total / 2, midLat, midLon, midAzimuth);
  double step = terrain.PixelStepMetres(midLat, midLon, midAzimuth);
  if (!(step > 0))
    step = kDefaultStepM;
  // At least one interior sample, and no step below 1 m.
  return std::max(std::min(step, total / 2), std::min(1.0, total / 2));
}

// Points along the path and the ground's height under each.
struct GroundSamples {
  std::vector<double> distance, lat, lon, ground;
};

// The ground at 0, s, 2s, ... below the length, then at the length itself,
// with the sites' own coordinates at the ends.
GroundSamples SampleGround(const Request &q,
                           const GeographicLib::GeodesicLine &line, double step,
                           Terrain &terrain) {
  const double total = line.Distance();
  const std::size_t interior =
      static_cast<std::size_t>(std::ceil(total / step)) - 1;
  const std::size_t n = interior + 2;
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
    if (std::isnan(g.ground[i]))
      throw Error("no ground height at " + Number(std::round(g.distance[i])) +
                      " m from the transmitter (" + Number(g.lat[i]) + "," +
                      Number(g.lon[i]) + "): no DEM has a value there",
                  Error::Cause::Terrain);
  return g;
}

// The radio link over the profile: the antenna tops above sea level and the
// wavelength.
struct Link {
  double txTopM, rxTopM, wavelengthM;
};

// The line of sight, the earth's bulge and the first Fresnel zone at
// sample i.
Sample ProfileSample(const GroundSamples &g, std::size_t i, const Link &link,
                     double effectiveRadius) {
  const double total = g.distance.back();
  const double d1 = g.distance[i], d2 = total - d1;
  Sample s;
  s.distanceM = d1;
  s.lat = g.lat[i];
  s.lon = g.lon[i];
  s.groundM = g.ground[i];
  s.bulgeM = d1 * d2 / (2 * effectiveRadius);
  s.losM = link.txTopM + (link.rxTopM - link.txTopM) * d1 / total;
  s.fresnelM = std::sqrt(link.wavelengthM * d1 * d2 / total);
  s.clearanceM = s.losM - (s.groundM + s.bulgeM);
  return s;
}

// The clearance between the ends: the least ratio of clearance to the
// Fresnel radius and where it is, the verdict, the raise of both masts that
// keeps the requested fraction clear, and the profile if asked for.
void RateClearance(const Request &q, const GroundSamples &g, const Link &link,
                   Result &r) {
  const std::size_t n = g.distance.size();
  const double effectiveRadius = q.kFactor * kEarthRadiusM;
  bool obstructed = false;
  double need = -HUGE_VAL; // raise that gives the fraction at a sample
  r.worstClearanceRatio = HUGE_VAL;
  if (q.keepProfile)
    r.profile.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Sample s = ProfileSample(g, i, link, effectiveRadius);
    if (i != 0 && i + 1 != n) {
      obstructed = obstructed || s.clearanceM < 0;
      const double ratio = s.clearanceM / s.fresnelM;
      if (ratio < r.worstClearanceRatio) {
        r.worstClearanceRatio = ratio;
        r.worstClearanceM = s.clearanceM;
        r.worstDistanceM = s.distanceM;
      }
      // Raising both masts by h lifts the line of sight by h everywhere.
      need = std::max(need, q.clearance * s.fresnelM - s.clearanceM);
    }
    if (q.keepProfile)
      r.profile.push_back(s);
  }
  r.clearance = obstructed                            ? Clearance::Obstructed
                : r.worstClearanceRatio < q.clearance ? Clearance::Marginal
                                                      : Clearance::Clear;
  // Up to the next centimetre, so the raised path is clear after rounding.
  r.raiseBothM = need > 0 ? std::ceil(need * 100 + 1e-6) / 100 : 0;
}

double DiffractionDb(const GroundSamples &g, const Link &link, double kFactor) {
  std::vector<double> km(g.distance.size());
  for (std::size_t i = 0; i < km.size(); ++i)
    km[i] = g.distance[i] / 1000;
  return BullingtonLossDb(km, g.ground, link.txTopM, link.rxTopM,
                          link.wavelengthM, kFactor);
}

// The path loss against the budget's figures, and the verdict on the
// margin left.
void RateBudget(const Request &q, Result &r) {
  const Budget &b = q.budget;
  r.freeSpaceLossDb =
      planning::FreeSpacePathLossDb(r.distanceM, b.frequencyMHz);
  r.pathLossDb = r.freeSpaceLossDb + r.diffractionDb;
  r.receivedDbm = b.txPowerDbm + b.txGainDb + b.rxGainDb - r.pathLossDb +
                  b.environmentLossDb;
  r.marginDb = r.receivedDbm - b.rxSensitivityDbm;
  r.verdict = planning::Judge(r.marginDb, q.fadeMarginDb);
}

} // namespace

Result ComputePath(const Request &q, Terrain &terrain) {
  Validate(q);
  const GeographicLib::GeodesicLine line = PathLine(q);
  Result r;
  r.distanceM = line.Distance();
  r.azimuthDeg = Degrees360(line.Azimuth());
  double endLat, endLon, endAzimuth;
  line.Position(r.distanceM, endLat, endLon, endAzimuth);
  r.backAzimuthDeg = Degrees360(endAzimuth + 180);

  const GroundSamples g =
      SampleGround(q, line, SampleStep(q, line, terrain), terrain);
  r.txGroundM = g.ground.front();
  r.rxGroundM = g.ground.back();
  const Link link{r.txGroundM + q.txHeightM, r.rxGroundM + q.rxHeightM,
                  kSpeedOfLight / (q.budget.frequencyMHz * 1e6)};
  RateClearance(q, g, link, r);
  r.diffractionDb = DiffractionDb(g, link, q.kFactor);
  RateBudget(q, r);
  return r;
}

} // namespace path
