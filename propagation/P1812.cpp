#include "P1812.h"

#include "NormalDistribution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace propagation {

namespace {

std::string Text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

void CheckRange(const char *what, double value, double lo, double hi,
                const char *unit) {
  if (!(value >= lo && value <= hi))
    throw P1812RangeError(std::string(what) + " " + Text(value) + unit +
                          " is outside P.1812's " + Text(lo) + " to " +
                          Text(hi) + unit);
}

void Check(const P1812Request &r) {
  CheckRange("frequency", r.frequencyGHz, 0.03, 6, " GHz");
  CheckRange("time percentage", r.timePercent, 1, 50, " %");
  CheckRange("location percentage", r.locationPercent, 1, 99, " %");
  if (r.locationSigmaDb && !(*r.locationSigmaDb >= 0))
    throw P1812RangeError("location standard deviation " +
                          Text(*r.locationSigmaDb) + " dB is negative");
  if (!r.locationSigmaDb && !(r.locationAreaM > 0))
    throw P1812RangeError("location area " + Text(r.locationAreaM) +
                          " m is not positive");
  // Delta-N is 157 (1 - 1/k): 150 is already k = 22, far beyond any
  // climate the ITU's maps hold (about 20 to 90); N0 on those maps spans
  // about 250 to 400.
  CheckRange("Delta-N", r.deltaN, 0, 150, " N-units/km");
  CheckRange("N0", r.n0, 200, 500, " N-units");
  CheckRange("latitude", r.centreLatitudeDeg, -90, 90, " deg");
  if (!(r.txHeightM > 0 && r.txHeightM <= 3000))
    throw P1812RangeError("transmitter height " + Text(r.txHeightM) +
                          " m is outside P.1812's 0 to 3000 m");
  if (!(r.rxHeightM > 0 && r.rxHeightM <= 3000))
    throw P1812RangeError("receiver height " + Text(r.rxHeightM) +
                          " m is outside P.1812's 0 to 3000 m");
  const std::size_t n = r.distanceKm.size();
  if (r.heightM.size() != n || r.clutterM.size() != n || r.zone.size() != n)
    throw P1812RangeError("the profile's columns differ in length");
  if (n < 3)
    throw P1812RangeError("a profile of " + std::to_string(n) +
                          " samples is too short: P.1812 needs at least 3");
  for (std::size_t i = 1; i < n; ++i)
    if (!(r.distanceKm[i] > r.distanceKm[i - 1]))
      throw P1812RangeError("the profile's distances do not increase at "
                            "sample " +
                            std::to_string(i + 1));
  const double d = r.distanceKm.back() - r.distanceKm.front();
  if (d < kP1812MinDistanceKm)
    throw P1812RangeError("a path of " + Text(d) +
                          " km is shorter than P.1812's " +
                          Text(kP1812MinDistanceKm) + " km");
}

// Section 3.6, eq 5: the time percentage for which refractive gradients
// below -100 N-units/km can be expected in the first 100 m, from the path
// centre's latitude and the longest land and inland sections (tau and mu1
// from dlm and dtm, mu4 from the latitude).
double Beta0(double latitudeDeg, double dtmKm, double dlmKm) {
  const double tau = 1 - std::exp(-4.12e-4 * std::pow(dlmKm, 2.41));
  const double mu1 =
      std::min(std::pow(std::pow(10.0, -dtmKm / (16 - 6.6 * tau)) +
                            std::pow(10.0, -5 * (0.496 + 0.354 * tau)),
                        0.2),
               1.0);
  const double phi = std::abs(latitudeDeg);
  if (phi <= 70) {
    const double mu4 =
        std::pow(10.0, (-0.935 + 0.0176 * phi) * std::log10(mu1));
    return std::pow(10.0, -0.015 * phi + 1.67) * mu1 * mu4; // eq 5
  }
  const double mu4 = std::pow(10.0, 0.3 * std::log10(mu1));
  return 4.17 * mu1 * mu4;
}

// Eq 44-45: troposcatter, f in GHz, theta in mrad.
double TroposcatterDb(double f, double d, double theta, double n0, double p) {
  const double lf = 25 * std::log10(f) - 2.5 * std::pow(std::log10(f / 2), 2);
  return 190.1 + lf + 20 * std::log10(d) + 0.573 * theta - 0.15 * n0 -
         10.125 * std::pow(std::log10(50 / p), 0.7);
}

// Eq 49: site shielding of one terminal by its horizon.
double SiteShieldingDb(double theta2Mrad, double f, double dlKm) {
  if (!(theta2Mrad > 0))
    return 0;
  return 20 * std::log10(1 + 0.361 * theta2Mrad * std::sqrt(f * dlKm)) +
         0.264 * theta2Mrad * std::cbrt(f);
}

// Eq 50: over-sea surface duct coupling of a terminal near the coast.
double SeaCouplingDb(double seaFraction, double dcKm, double dlKm, double hsM) {
  if (!(seaFraction >= 0.75 && dcKm <= dlKm && dcKm <= 5))
    return 0;
  return -3 * std::exp(-0.25 * dcKm * dcKm) *
         (1 + std::tanh(0.07 * (50 - hsM)));
}

struct DuctingInput {
  double f, d, p, ae, beta0, omega, hm, hte, hre, hts, hrs, dlm, dct, dcr;
  Horizons hz;
};

// Eq 46-56: ducting and layer reflection.
double DuctingDb(const DuctingInput &in) {
  const double f = in.f, d = in.d;
  const double dlt = in.hz.dltKm, dlr = in.hz.dlrKm;
  const double tt = in.hz.thetaTxMrad, tr = in.hz.thetaRxMrad;
  // Eq 47a: the extra coupling loss below 0.5 GHz.
  const double alf = f < 0.5 ? 45.375 - 137.0 * f + 92.5 * f * f : 0;
  const double ast = SiteShieldingDb(tt - 0.1 * dlt, f, dlt); // eq 48-49
  const double asr = SiteShieldingDb(tr - 0.1 * dlr, f, dlr);
  const double act = SeaCouplingDb(in.omega, in.dct, dlt, in.hts);
  const double acr = SeaCouplingDb(in.omega, in.dcr, dlr, in.hrs);
  const double af = 102.45 + 20 * std::log10(f) + 20 * std::log10(dlt + dlr) +
                    alf + ast + asr + act + acr; // eq 47
  // Eq 52-54: the angular distance with the horizons' elevations capped.
  const double gammaD = 5e-5 * in.ae * std::cbrt(f);
  const double t1 = std::min(tt, 0.1 * dlt), r1 = std::min(tr, 0.1 * dlr);
  const double theta1 = 1000 * d / in.ae + t1 + r1;
  // Eq 55: the path's own incidence of anomalous propagation.
  const double tau = 1 - std::exp(-4.12e-4 * std::pow(in.dlm, 2.41));
  const double alpha = std::max(-0.6 - 3.5e-9 * std::pow(d, 3.1) * tau, -3.4);
  const double sqrtSum = std::sqrt(in.hte) + std::sqrt(in.hre);
  const double mu2 =
      std::min(std::pow(500 * d * d / (in.ae * sqrtSum * sqrtSum), alpha), 1.0);
  double mu3 = 1;
  if (in.hm > 10) {
    const double di = std::min(d - dlt - dlr, 40.0);
    mu3 = std::exp(-4.6e-5 * (in.hm - 10) * (43 + 6 * di));
  }
  const double beta = in.beta0 * mu2 * mu3;
  const double lb = std::log10(beta);
  const double gamma = 1.076 / std::pow(2.0058 - lb, 1.012) *
                       std::exp(-(9.51 - 4.8 * lb + 0.198 * lb * lb) * 1e-6 *
                                std::pow(d, 1.13)); // eq 56
  const double ap = -12 + (1.2 + 3.7e-3 * d) * std::log10(in.p / beta) +
                    12 * std::pow(in.p / beta, gamma); // eq 55
  const double ad = gammaD * theta1 + ap;              // eq 51
  return af + ad;                                      // eq 46
}

// Eq 8-11: free space over the slant distance, with multipath and
// focusing at p % and at beta0 %.
void LineOfSight(double f, double p, P1812Result &out) {
  const double dfs = std::hypot(out.distanceKm, (out.htsM - out.hrsM) / 1000);
  out.lbfsDb = 92.4 + 20 * std::log10(f) + 20 * std::log10(dfs);
  const double dl = out.horizons.dltKm + out.horizons.dlrKm;
  const double esScale = 2.6 * (1 - std::exp(-0.1 * dl));
  out.lb0pDb = out.lbfsDb + esScale * std::log10(p / 50);
  out.lb0bDb = out.lbfsDb + esScale * std::log10(out.beta0Percent / 50);
}

// Eq 12-43: delta-Bullington over the clutter profile g, its smooth-earth
// surface from the terrain h, at the median radius and at the radius of
// beta0 %.
void Diffraction(const P1812Request &r, const std::vector<double> &g,
                 double k50, double kBeta, double wavelength,
                 DiffractionParts &d50, DiffractionParts &dbeta,
                 const P1812Result &out) {
  const std::size_t n = g.size();
  DiffractionSettings settings;
  settings.seaFraction = out.zones.seaFraction;
  settings.polarization = r.polarization;
  const double *dk = r.distanceKm.data(), *h = r.heightM.data();
  d50 = DiffractionLoss(dk, g.data(), h, n, out.htsM, out.hrsM, r.frequencyGHz,
                        wavelength, k50, settings);
  dbeta = DiffractionLoss(dk, g.data(), h, n, out.htsM, out.hrsM,
                          r.frequencyGHz, wavelength, kBeta, settings);
}

// Eq 37, 40-43: the diffraction at p % by the normal quantiles.
void DiffractionAtP(double p, const DiffractionParts &d50, double ldBetaDb,
                    P1812Result &out) {
  out.hstdM = d50.hstdM;
  out.hsrdM = d50.hsrdM;
  out.htcM = out.htsM - d50.hstdM; // eq 37a
  out.hrcM = out.hrsM - d50.hsrdM; // eq 37b
  out.lbullaDb = d50.bullingtonDb;
  out.lbullsDb = d50.smoothBullingtonDb;
  out.ldsphDb = d50.sphericalDb;
  out.ld50Db = d50.totalDb;
  out.ldbDb = ldBetaDb;
  const double b0 = out.beta0Percent;
  out.fi = p < b0 ? 1
                  : InverseComplementaryNormal(p / 100) /
                        InverseComplementaryNormal(b0 / 100); // eq 40
  out.ldpDb = out.ld50Db + out.fi * (out.ldbDb - out.ld50Db); // eq 41
  out.lbd50Db = out.lbfsDb + out.ld50Db;                      // eq 42
  out.lbdDb = out.lb0pDb + out.ldpDb;                         // eq 43
}

// Eq 57-63: line of sight, diffraction, ducting and troposcatter blended.
void Combine(double p, P1812Result &out) {
  const double omega = out.zones.seaFraction, b0 = out.beta0Percent;
  const double theta = out.horizons.thetaMrad, d = out.distanceKm;
  // Eq 57-58: how far the path is beyond the horizon, and how long.
  constexpr double kTheta = 0.3, kXi = 0.8, kDsw = 20, kKappa = 0.5;
  out.fj = 1 - 0.5 * (1 + std::tanh(3 * kXi * (theta - kTheta) / kTheta));
  out.fk = 1 - 0.5 * (1 + std::tanh(3 * kKappa * (d - kDsw) / kDsw));
  // Eq 59: the least loss of line of sight with sub-path diffraction.
  out.lminb0pDb =
      p < b0
          ? out.lb0pDb + (1 - omega) * out.ldpDb
          : out.lbd50Db +
                (out.lb0bDb + (1 - omega) * out.ldpDb - out.lbd50Db) * out.fi;
  // Eq 60: of line of sight and ducting.
  constexpr double kEta = 2.5;
  out.lminbapDb =
      kEta * std::log(std::exp(out.lbaDb / kEta) + std::exp(out.lb0pDb / kEta));
  // Eq 61-62: diffraction, line of sight and ducting.
  out.lbdaDb = out.lminbapDb > out.lbdDb
                   ? out.lbdDb
                   : out.lminbapDb + (out.lbdDb - out.lminbapDb) * out.fk;
  out.lbamDb = out.lbdaDb + (out.lminb0pDb - out.lbdaDb) * out.fj;
  // Eq 63: with troposcatter, as powers.
  out.lbcDb = -5 * std::log10(std::pow(10.0, -0.2 * out.lbsDb) +
                              std::pow(10.0, -0.2 * out.lbamDb));
}

} // namespace

void P1812Climate(const P1812Request &r, P1812Result &out) {
  out.beta0Percent =
      Beta0(r.centreLatitudeDeg, out.zones.landKm, out.zones.inlandKm);
  out.aeKm = base::kEarthRadiusKm * P1812MedianK(r.deltaN); // eq 7a
  out.abetaKm = base::kEarthRadiusKm * kP1812BetaK;         // eq 7b
}

void P1812FromGeometry(const P1812Request &r, const DiffractionParts &d50,
                       double ldBetaDb, P1812Result &out) {
  const double f = r.frequencyGHz, p = r.timePercent;
  LineOfSight(f, p, out);
  DiffractionAtP(p, d50, ldBetaDb, out);
  out.lbsDb =
      TroposcatterDb(f, out.distanceKm, out.horizons.thetaMrad, r.n0, p);
  out.lbaDb = DuctingDb(
      {f, out.distanceKm, p, out.aeKm, out.beta0Percent, out.zones.seaFraction,
       out.surface.roughnessM, out.surface.hteM, out.surface.hreM, out.htsM,
       out.hrsM, out.zones.inlandKm,
       r.coastDistanceTxKm.value_or(out.zones.coastTxKm),
       r.coastDistanceRxKm.value_or(out.zones.coastRxKm), out.horizons});
  Combine(p, out);

  // Section 4.7: the location term, and eq 69-70.
  out.sigmaLDb = P1812LocationSigmaDb(r);
  out.llocDb =
      -InverseComplementaryNormal(r.locationPercent / 100) * out.sigmaLDb;
  out.lbDb = std::max(out.lb0pDb, out.lbcDb + out.llocDb);
  out.epDbuvm = 199.36 + 20 * std::log10(f) - out.lbDb;
}

double P1812LocationSigmaDb(const P1812Request &r) {
  return r.locationSigmaDb ? *r.locationSigmaDb
                           : (0.024 * r.frequencyGHz + 0.52) *
                                 std::pow(r.locationAreaM, 0.28);
}

P1812Result P1812Loss(const P1812Request &r) {
  Check(r);
  P1812Result out;
  const std::size_t n = r.distanceKm.size();
  const double *dk = r.distanceKm.data();
  const double *h = r.heightM.data();
  const double wavelength = r.speedOfLight / (r.frequencyGHz * 1e9);
  out.distanceKm = dk[n - 1] - dk[0];

  // Eq 1: the profile the diffraction sees is the terrain plus the
  // representative clutter, except at the terminals, which stand on the
  // ground.
  std::vector<double> g(r.heightM);
  for (std::size_t i = 1; i + 1 < n; ++i)
    g[i] += r.clutterM[i];
  out.htsM = h[0] + r.txHeightM;
  out.hrsM = h[n - 1] + r.rxHeightM;

  out.zones = MeasureZones(dk, r.zone.data(), n);
  P1812Climate(r, out);
  out.horizons =
      FindHorizons(dk, h, n, out.htsM, out.hrsM, out.aeKm, wavelength);
  out.surface = FitSmoothSurface(dk, h, n, out.htsM, out.hrsM, out.horizons);

  DiffractionParts d50, dbeta;
  Diffraction(r, g, P1812MedianK(r.deltaN), kP1812BetaK, wavelength, d50, dbeta,
              out);
  P1812FromGeometry(r, d50, dbeta.totalDb, out);
  return out;
}

} // namespace propagation
