#include "propagation/Itm.h"

#include "base/Constants.h"
#include "propagation/ItmReference.h"
#include "propagation/ItmTerrain.h"
#include "propagation/ItmVariability.h"

#include <algorithm>
#include <cmath>

namespace propagation::itm {
namespace {

bool Percent(double p) { return p > 0 && p < 100; }

} // namespace

unsigned CheckLink(const Link &link) {
  unsigned warnings = 0;
  const double h[2] = {link.txHeightM, link.rxHeightM};
  static constexpr ErrorCode kHeightError[2] = {ErrorCode::TxHeight,
                                                ErrorCode::RxHeight};
  static constexpr const char *kHeightText[2] = {
      "transmitter height must be 0.5 to 3000 m",
      "receiver height must be 0.5 to 3000 m"};
  static constexpr unsigned kHeightWarning[2] = {kTxHeight, kRxHeight};
  for (int j = 0; j < 2; ++j) {
    if (h[j] < 1 || h[j] > 1000)
      warnings |= kHeightWarning[j];
    if (!(h[j] >= 0.5 && h[j] <= 3000))
      throw ItmError(kHeightError[j], kHeightText[j]);
  }
  const int climate = static_cast<int>(link.climate);
  if (climate < 1 || climate > 7)
    throw ItmError(ErrorCode::Climate, "unknown radio climate (codes 1-7)");
  if (!(link.n0 >= 250 && link.n0 <= 400))
    throw ItmError(ErrorCode::SurfaceRefractivityN0,
                   "surface refractivity N_0 must be 250 to 400 N-units");
  if (link.frequencyMHz < 40 || link.frequencyMHz > 10000)
    warnings |= kFrequency;
  if (!(link.frequencyMHz >= 20 && link.frequencyMHz <= 20000))
    throw ItmError(ErrorCode::Frequency, "frequency must be 20 to 20,000 MHz");
  if (link.polarization != Polarization::Horizontal &&
      link.polarization != Polarization::Vertical)
    throw ItmError(ErrorCode::Polarization, "unknown polarization");
  if (!(link.permittivity >= 1))
    throw ItmError(ErrorCode::Permittivity,
                   "relative permittivity must be at least 1");
  if (!(link.conductivityS > 0))
    throw ItmError(ErrorCode::Conductivity,
                   "ground conductivity must be above 0 S/m");
  const int mode = static_cast<int>(link.variability.mode);
  if (mode < 0 || mode > 3)
    throw ItmError(ErrorCode::VariabilityModeCode,
                   "unknown mode of variability");
  // Intended: situation before time, the reference's order.
  if (!Percent(link.variability.situationPercent))
    throw ItmError(ErrorCode::Situation,
                   "situation percentage must be above 0 and below 100");
  if (!Percent(link.variability.timePercent))
    throw ItmError(ErrorCode::Time,
                   "time percentage must be above 0 and below 100");
  if (!Percent(link.variability.locationPercent))
    throw ItmError(ErrorCode::Location,
                   "location percentage must be above 0 and below 100");
  return warnings;
}

namespace {

// The path's constants from the frequency, refractivity and ground ([Alg]
// section 3, general preparation "qlrps"): the wave number, the effective
// earth curvature from N_s, and the ground's surface transfer impedance
// (divided by the relative permittivity for vertical polarization).
void Prepare(const Link &link, double ns, Geometry &g) {
  g.fMHz = link.frequencyMHz;
  g.wn = link.frequencyMHz / 47.7;
  g.ens = ns;
  g.gme = 157e-9 * (1 - 0.04665 * std::exp(ns / 179.3));
  // The complex permittivity eps + i 60 lambda sigma = eps + i 18000 sigma /
  // f(MHz), as Longley and Rice (1968) write it and as NTIA's figures
  // follow it; 1.2.2's listing has 376.62 sigma / wn, 0.2 % less in the
  // imaginary part, which moved sea-water paths by up to 0.02 dB.
  const std::complex<double> zq(link.permittivity,
                                18000 * link.conductivityS / link.frequencyMHz);
  g.zgnd = std::sqrt(zq - 1.0);
  if (link.polarization == Polarization::Vertical)
    g.zgnd /= zq;
  g.hg[0] = link.txHeightM;
  g.hg[1] = link.rxHeightM;
}

// The smooth-earth horizon of an effective height he over terrain of
// irregularity dh, and its angle ([Alg] section 3, area preparation; the
// point-to-point mode uses it too when its horizons do not fit the path).
void SmoothHorizon(Geometry &g, int j) {
  const double q = std::sqrt(2 * g.he[j] / g.gme);
  g.dl[j] = q * std::exp(-0.07 * std::sqrt(g.dh / std::max(g.he[j], 5.0)));
  g.the[j] = (0.65 * g.dh * (q / g.dl[j] - 1) - 2 * g.he[j]) / q;
}

// N_s from the mean height of the profile's middle 80 % ([Alg] section 3):
// N_s = N_0 exp(-z_sys / 9460), N_0 itself when that mean is 0.
double SurfaceRefractivity(const Profile &profile, double n0) {
  const std::size_t np = profile.Count() - 1;
  const auto tenth =
      static_cast<std::size_t>(3 + 0.1 * static_cast<double>(np)) - 3;
  const double zsys =
      profile.Sum(tenth, np - tenth) / static_cast<double>(np - 2 * tenth + 1);
  return zsys != 0 ? n0 * std::exp(-zsys / 9460) : n0;
}

// The effective heights, and the horizons where the profile's do not fit
// the path ([Alg] section 3, point-to-point preparation); xl bounds the
// stretch of the profile that delta h was taken over.
void EffectiveHeights(const Profile &profile, const double xl[2], Geometry &g) {
  const double *z = profile.Heights();
  const std::size_t np = profile.Count() - 1;
  if (g.dl[0] + g.dl[1] > 1.5 * g.distM) {
    // Horizons that add up to well over the path: a line-of-sight path.
    // Effective heights over the fit of the whole stretch, and horizons
    // and angles estimated as over smooth terrain of this delta h,
    // scaled up when they do not reach across the path.
    const FitEnds fit = profile.Fit(xl[0], xl[1]);
    g.he[0] = g.hg[0] + Dim(z[0], fit.atStart);
    g.he[1] = g.hg[1] + Dim(z[np], fit.atEnd);
    for (int j = 0; j < 2; ++j)
      SmoothHorizon(g, j);
    const double sum = g.dl[0] + g.dl[1];
    if (sum <= g.distM) {
      const double scale = (g.distM / sum) * (g.distM / sum);
      for (int j = 0; j < 2; ++j) {
        g.he[j] *= scale;
        SmoothHorizon(g, j);
      }
    }
  } else {
    // A transhorizon path: each effective height over the fit of the
    // foreground, from the end to 9/10 of its horizon.
    const FitEnds tx = profile.Fit(xl[0], 0.9 * g.dl[0]);
    const FitEnds rx = profile.Fit(g.distM - 0.9 * g.dl[1], xl[1]);
    g.he[0] = g.hg[0] + Dim(z[0], tx.atStart);
    g.he[1] = g.hg[1] + Dim(z[np], rx.atEnd);
  }
}

Result Finish(const Link &link, const Geometry &g, unsigned warnings) {
  const Reference ref = ReferenceAttenuation(g);
  const VariabilityResult var =
      Attenuation(g, ref.arefDb, link.climate, link.variability);
  Result r;
  r.distanceKm = g.distM / 1000;
  r.freeSpaceDb = 32.45 + 20 * std::log10(link.frequencyMHz) +
                  20 * std::log10(r.distanceKm);
  r.referenceDb = ref.arefDb;
  r.lossDb = r.freeSpaceDb + var.attenuationDb;
  r.mode = ref.mode;
  r.warnings = warnings | ref.warnings;
  if (var.extreme)
    r.warnings |= kExtremeVariability;
  if (g.ens < 250)
    r.warnings |= kSurfaceRefractivity;
  for (int j = 0; j < 2; ++j) {
    r.horizonAngleRad[j] = g.the[j];
    r.horizonDistanceM[j] = g.dl[j];
    r.effectiveHeightM[j] = g.he[j];
  }
  r.deltaHM = g.dh;
  r.surfaceRefractivity = g.ens;
  return r;
}

} // namespace

Variability VariabilityFromCode(int mdvar) {
  Variability v;
  int code = mdvar;
  if (code >= 20) {
    v.noSituationVariability = true;
    code -= 20;
  }
  if (code >= 10) {
    v.noLocationVariability = true;
    code -= 10;
  }
  if (code < 0 || code > 3)
    throw ItmError(ErrorCode::VariabilityModeCode,
                   "unknown mode of variability (0-3, plus 10 and/or 20)");
  v.mode = static_cast<VariabilityMode>(code);
  return v;
}

void SetReliabilityConfidence(Variability &variability, double reliability,
                              double confidence) {
  if (!Percent(reliability))
    throw ItmError(ErrorCode::Reliability,
                   "reliability must be above 0 and below 100 %");
  if (!Percent(confidence))
    throw ItmError(ErrorCode::Confidence,
                   "confidence must be above 0 and below 100 %");
  variability.timePercent = reliability;
  variability.locationPercent = 50;
  variability.situationPercent = confidence;
}

const char *Name(PropagationMode mode) {
  switch (mode) {
  case PropagationMode::LineOfSight:
    return "line of sight";
  case PropagationMode::Diffraction:
    return "diffraction";
  case PropagationMode::Troposcatter:
    return "troposcatter";
  }
  return "unknown";
}

std::vector<std::string> WarningTexts(unsigned warnings) {
  static constexpr struct {
    unsigned bit;
    const char *text;
  } kTexts[] = {
      {kTxHeight, "transmitter height outside 1-1000 m"},
      {kRxHeight, "receiver height outside 1-1000 m"},
      {kFrequency, "frequency outside 40-10,000 MHz"},
      {kDistanceOver1000km, "path longer than 1,000 km"},
      {kDistanceOver2000km, "path longer than 2,000 km"},
      {kDistanceUnderHeights,
       "path shorter than the effective heights' difference / 0.2"},
      {kDistanceUnder1km, "path shorter than 1 km"},
      {kTxHorizonAngle, "transmitter horizon angle over 0.2 rad"},
      {kRxHorizonAngle, "receiver horizon angle over 0.2 rad"},
      {kTxHorizonNear,
       "transmitter horizon under 1/10 of its smooth-earth distance"},
      {kRxHorizonNear,
       "receiver horizon under 1/10 of its smooth-earth distance"},
      {kTxHorizonFar, "transmitter horizon over 3 times its smooth-earth "
                      "distance"},
      {kRxHorizonFar, "receiver horizon over 3 times its smooth-earth "
                      "distance"},
      {kExtremeVariability,
       "a time, location or situation percentage far in its tail (|z| > "
       "3.1)"},
      {kSurfaceRefractivity, "surface refractivity N_s under 250 N-units"},
  };
  std::vector<std::string> texts;
  for (const auto &t : kTexts)
    if ((warnings & t.bit) != 0)
      texts.emplace_back(t.text);
  return texts;
}

Result PointToPoint(const PointToPointRequest &request) {
  const Profile profile(request.heightsM, request.count, request.spacingM);
  return PointToPoint(request.link, profile);
}

Result PointToPoint(const Link &link, const Profile &profile) {
  unsigned warnings = CheckLink(link);
  if (profile.Heights() == nullptr || profile.Count() < 3)
    throw ItmError(ErrorCode::ProfileTooShort,
                   "terrain profile needs at least 3 samples");
  const double xi = profile.Spacing();
  if (!(xi > 0) || !std::isfinite(xi))
    throw ItmError(ErrorCode::ProfileSpacing,
                   "terrain profile spacing must be above 0 m");
  const std::size_t np = profile.Count() - 1;

  const double ns = SurfaceRefractivity(profile, link.n0);

  Geometry g;
  g.pointToPoint = true;
  Prepare(link, ns, g);
  g.distM = static_cast<double>(np) * xi;
  const Horizons hz = profile.EndHorizons(g.hg, g.gme);
  for (int j = 0; j < 2; ++j) {
    g.dl[j] = hz.distanceM[j];
    g.the[j] = hz.angleRad[j];
  }
  // Delta h over the path less a stretch at each end: 15 antenna heights
  // or a tenth of the horizon distance, whichever is shorter.
  double xl[2];
  for (int j = 0; j < 2; ++j)
    xl[j] = std::min(15 * g.hg[j], 0.1 * g.dl[j]);
  xl[1] = g.distM - xl[1];
  g.dh = TerrainIrregularity(profile.Heights(), np, xi, xl[0], xl[1]);

  EffectiveHeights(profile, xl, g);
  return Finish(link, g, warnings);
}

Result Area(const AreaRequest &request) {
  unsigned warnings = CheckLink(request.link);
  if (!(request.distanceKm > 0))
    throw ItmError(ErrorCode::Distance, "distance must be above 0 km");
  if (!(request.deltaHM >= 0))
    throw ItmError(ErrorCode::DeltaH,
                   "terrain irregularity delta h must be at least 0 m");
  const Siting siting[2] = {request.txSiting, request.rxSiting};
  static constexpr ErrorCode kSitingError[2] = {ErrorCode::TxSiting,
                                                ErrorCode::RxSiting};
  for (int j = 0; j < 2; ++j) {
    const int s = static_cast<int>(siting[j]);
    if (s < 0 || s > 2)
      throw ItmError(kSitingError[j],
                     "unknown siting (random, careful, very careful)");
  }

  Geometry g;
  g.pointToPoint = false;
  Prepare(request.link, request.link.n0, g);
  g.distM = request.distanceKm * 1000;
  g.dh = request.deltaHM;
  // Effective heights from the siting ([Alg] section 3, area
  // preparation): a sited antenna stands on a rise of up to 5 m (careful)
  // or 10 m (very careful), less for short masts and smooth terrain.
  for (int j = 0; j < 2; ++j) {
    if (siting[j] == Siting::Random) {
      g.he[j] = g.hg[j];
    } else {
      double b = siting[j] == Siting::Careful ? 4 : 9;
      if (g.hg[j] < 5)
        b *= std::sin(0.1 * base::kPi * g.hg[j]);
      g.he[j] =
          g.hg[j] + (1 + b) * std::exp(-std::min(
                                  20.0, 2 * g.hg[j] / std::max(1e-3, g.dh)));
    }
    SmoothHorizon(g, j);
  }
  return Finish(request.link, g, warnings);
}

} // namespace propagation::itm
