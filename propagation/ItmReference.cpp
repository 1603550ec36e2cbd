#include "propagation/ItmReference.h"

#include "base/Constants.h"
#include "propagation/ItmTerrain.h" // Dim

#include <algorithm>
#include <cmath>

namespace propagation::itm {
namespace {

constexpr double kThird = 1.0 / 3.0;

double Norm2(std::complex<double> z) {
  return z.real() * z.real() + z.imag() * z.imag();
}

// Knife-edge attenuation as a function of v^2 ([Alg] 6.1, "aknfe"). The
// far branch in decibels, 10 log10 v^2, as NTIA's figures follow it (1.2.2's
// listing: 4.343 ln v^2; up to 0.001 dB on the generated paths).
double KnifeEdge(double v2) {
  if (v2 < 5.76)
    return 6.02 + 9.11 * std::sqrt(v2) - 1.27 * v2;
  return 12.953 + 10 * std::log10(v2);
}

// The height-gain over a smooth earth ([Alg] 6.2, "fht"): x the normalised
// distance, pk the normalised surface impedance.
double HeightGain(double x, double pk) {
  if (x < 200) {
    const double w = -std::log(pk);
    if (pk < 1e-5 || x * w * w * w > 5495) {
      double f = -117;
      if (x > 1)
        f += 17.372 * std::log(x);
      return f;
    }
    return 2.5e-5 * x * x / pk - 8.686 * w - 15;
  }
  double f = 0.05751 * x - 4.343 * std::log(x);
  if (x < 2000) {
    const double w = 0.0134 * x * std::exp(-0.005 * x);
    f = (1 - w) * f + w * (17.372 * std::log(x) - 117);
  }
  return f;
}

// The frequency gain function of troposcatter ([Alg] 6.3, "h0f"),
// interpolated between the integer values of the scatter efficiency et; in
// decibels as 10 log10, the form NTIA's figures follow (1.2.2's listing:
// 4.343 ln).
double ScatterFrequencyGain(double r, double et) {
  static constexpr double a[5] = {25, 80, 177, 395, 705};
  static constexpr double b[5] = {24, 45, 68, 80, 105};
  int it = static_cast<int>(et);
  double q = 0;
  if (it <= 0)
    it = 1;
  else if (it >= 5)
    it = 5;
  else
    q = et - it;
  const double x = (1 / r) * (1 / r);
  const auto idx = static_cast<std::size_t>(it - 1);
  double h = 10 * std::log10((a[idx] * x + b[idx]) * x + 1);
  if (q != 0)
    h = (1 - q) * h +
        q * 10 * std::log10((a[idx + 1] * x + b[idx + 1]) * x + 1);
  return h;
}

// The attenuation function F(theta d) of troposcatter ([Alg] 6.4, "ahd"),
// three pieces split at 10 and 70 km. The log terms are -10, -2.5 and
// 5 log10(theta d), as NTIA's figures follow them (1.2.2's listing:
// -4.343, -1.086, 2.171 ln); extrapolated along the scatter line to
// 2,500 km, the rounded -1.086 alone left 0.02 dB.
double ScatterAttenuation(double td) {
  static constexpr double a[3] = {133.4, 104.6, 71.8};
  static constexpr double b[3] = {0.332e-3, 0.212e-3, 0.157e-3};
  static constexpr double c[3] = {-10, -2.5, 5};
  const std::size_t i = td <= 10e3 ? 0 : (td <= 70e3 ? 1 : 2);
  return a[i] + b[i] * td + c[i] * std::log10(td);
}

// The quantities every range shares ([Alg] 4.1-4.3 preamble).
struct Shared {
  double dls[2];
  double dlsa; // smooth-earth horizons' sum
  double dla;  // actual horizons' sum
  double tha;  // total bending angle
};

// Vogler's smooth-earth terms for one of the three radii ([Alg] 4.1, from
// Vogler (1964) through Longley and Rice (1968)): for a radius a (m) over a
// distance d (m), with C = (a_43 / a)^(1/3) where a_43 is the 4/3 earth of
// a_0 = 6370 km, the normalised surface impedance K = 0.017778 C f^(-1/3) /
// |Z_g| and the normalised distance x = (1.607 - K) C^2 f^(1/3) d(km).
// 1.2.2's listing folds these into K = 1 / (|Z_g| (a wn)^(1/3)) and x = (1.607
// - K) 151 (a wn)^(1/3) d / a, whose constants stand for a 4/3 earth some
// 2e-4 off (K 1.6e-4 smaller, x 1.9e-4 larger); NTIA's figures follow the
// radius form, and over its generated paths of Delta h = 0 (where only this
// term acts) the folded constants left up to 0.03 dB.
struct Vogler {
  double k, x;
};

Vogler VoglerTerms(double a, double dM, double fMHz, double zgndAbs) {
  constexpr double kEarth43 = 4.0 / 3.0 * 6370e3;
  const double c = std::cbrt(kEarth43 / a);
  const double f3 = std::cbrt(fMHz);
  const double k = 0.017778 * c / (f3 * zgndAbs);
  return {k, (1.607 - k) * c * c * f3 * dM / 1000};
}

// Diffraction attenuation ([Alg] 4.1): a weighted mean of the double
// knife-edge loss and the smooth-earth loss (Vogler's three-radii form),
// weighted by how rough the terrain looks at the wavelength, plus the
// clutter term A_fo.
class Diffraction {
public:
  Diffraction(const Geometry &g, const Shared &s) : g_(g), s_(s) {
    double q = g.hg[0] * g.hg[1];
    const double qk = g.he[0] * g.he[1] - q;
    // Intended: the point-to-point mode adds 10 m^2 here, the area mode not.
    if (g.pointToPoint)
      q += 10;
    wd1_ = std::sqrt(1 + qk / q);
    xd1_ = s.dla + s.tha / g.gme;
    q = (1 - 0.8 * std::exp(-s.dlsa / 50e3)) * g.dh;
    q *= 0.78 * std::exp(-std::pow(q / 16, 0.25));
    // 1.2.2's listing writes this 2.171 ln(1 + 4.77e-4 h1 h2 wn sigma_h);
    // NTIA's figures follow the decibels as 5 log10 (2.1715 ln): up to
    // 0.003 dB apart where A_fo nears its 15 dB.
    afo_ = std::min(15.0,
                    5 * std::log10(1 + 1e-5 * g.hg[0] * g.hg[1] * g.fMHz * q));
    aht_ = 20;
    xht_ = 0;
    for (int j = 0; j < 2; ++j) {
      // The horizon radius a_j = d_Lj^2 / (2 h_ej) over the distance d_Lj.
      const Vogler v = VoglerTerms(0.5 * g.dl[j] * g.dl[j] / g.he[j], g.dl[j],
                                   g.fMHz, std::abs(g.zgnd));
      xht_ += v.x;
      aht_ += HeightGain(v.x, v.k);
    }
  }

  double operator()(double d) const {
    const double th = s_.tha + d * g_.gme;
    const double ds = d - s_.dla;
    const double q = 0.0795775 * g_.wn * ds * th * th;
    const double knife = KnifeEdge(q * g_.dl[0] / (ds + g_.dl[0])) +
                         KnifeEdge(q * g_.dl[1] / (ds + g_.dl[1]));
    // The radius between the horizons a_0 = (d - d_L) / theta over d - d_L.
    const double x =
        VoglerTerms(ds / th, ds, g_.fMHz, std::abs(g_.zgnd)).x + xht_;
    // G(x) = 0.05751 x - 10 log10 x (1.2.2's listing: 4.343 ln x).
    const double rounded = 0.05751 * x - 10 * std::log10(x) - aht_;
    const double r =
        (wd1_ + xd1_ / d) *
        std::min((1 - 0.8 * std::exp(-d / 50e3)) * g_.dh * g_.wn, 6283.2);
    const double w = 25.1 / (25.1 + std::sqrt(r));
    return rounded * w + (1 - w) * knife + afo_;
  }

private:
  const Geometry &g_;
  const Shared &s_;
  double wd1_, xd1_, afo_, aht_, xht_;
};

// Two-ray line-of-sight attenuation ([Alg] 4.2): the direct and
// ground-reflected rays with the reflection roughened by the terrain,
// weighted with the diffraction line by w_ls.
class LineOfSight {
public:
  LineOfSight(const Geometry &g, const Shared &s, double aed, double emd)
      : g_(g), aed_(aed), emd_(emd),
        // w_ls = 1 / (1 + f(MHz) Delta h / max(10 km, d_Ls)): 1.2.2's
        // listing has 0.021 / (0.021 + wn Delta h / ...), 0.021 standing for
        // 1 / 47.7 (0.17 % apart); NTIA's figures follow f, and the two-ray
        // loss weighted by it moved line-of-sight paths by up to 0.05 dB.
        wls_(1 / (1 + g.fMHz * g.dh / std::max(10e3, s.dlsa))) {}

  double operator()(double d) const {
    double q = (1 - 0.8 * std::exp(-d / 50e3)) * g_.dh;
    const double sigmaH = 0.78 * q * std::exp(-std::pow(q / 16, 0.25));
    q = g_.he[0] + g_.he[1];
    const double sps = q / std::sqrt(d * d + q * q);
    std::complex<double> r = (sps - g_.zgnd) / (sps + g_.zgnd) *
                             std::exp(-std::min(10.0, g_.wn * sigmaH * sps));
    const double r2 = Norm2(r);
    if (r2 < 0.25 || r2 < sps)
      r *= std::sqrt(sps / r2);
    const double line = emd_ * d + aed_;
    // The path difference's phase 2 k h1 h2 / d, bent beyond pi/2 to
    // pi - (pi/2)^2 / phase, and the two-ray loss as -10 log10 |...|^2: the
    // forms NTIA's figures follow, where 1.2.2's listing has 1.57, 3.14,
    // 2.4649 and 4.343 ln (up to 0.004 dB on the shortest paths).
    constexpr double kHalfPi = 0.5 * base::kPi;
    double phase = g_.wn * g_.he[0] * g_.he[1] * 2 / d;
    if (phase > kHalfPi)
      phase = base::kPi - kHalfPi * kHalfPi / phase;
    const double twoRay =
        -10 * std::log10(Norm2(
                  std::complex<double>(std::cos(phase), -std::sin(phase)) + r));
    return (twoRay - line) * wls_ + line;
  }

private:
  const Geometry &g_;
  double aed_, emd_, wls_;
};

// Troposcatter attenuation ([Alg] 4.3). The frequency gain H0 is carried
// from one call to the next: once it exceeds 15 dB the later distance keeps
// it, as the algorithm's calls in the order d6, d5 do.
class Scatter {
public:
  Scatter(const Geometry &g, const Shared &s) : g_(g), s_(s) {
    ad_ = g.dl[0] - g.dl[1];
    rr_ = g.he[1] / g.he[0];
    if (ad_ < 0) {
      ad_ = -ad_;
      rr_ = 1 / rr_;
    }
    etq_ = (5.67e-6 * g.ens - 2.32e-3) * g.ens + 0.031;
  }

  // 1001 where both antennas are too low for the scatter formula to hold.
  double operator()(double d) {
    double h0;
    if (h0s_ > 15) {
      h0 = h0s_;
    } else {
      const double th = g_.the[0] + g_.the[1] + d * g_.gme;
      double r2 = 2 * g_.wn * th;
      const double r1 = r2 * g_.he[0];
      r2 *= g_.he[1];
      if (r1 < 0.2 && r2 < 0.2)
        return 1001;
      double ss = (d - ad_) / (d + ad_);
      double q = rr_ / ss;
      ss = std::max(0.1, ss);
      q = std::min(std::max(0.1, q), 10.0);
      const double z0 = (d - ad_) * (d + ad_) * th * 0.25 / d;
      const double et =
          (etq_ * std::exp(-std::pow(std::min(1.7, z0 / 8000), 6)) + 1) * z0 /
          1.7556e3;
      const double ett = std::max(et, 1.0);
      h0 =
          (ScatterFrequencyGain(r1, ett) + ScatterFrequencyGain(r2, ett)) * 0.5;
      // Delta H0 = 6 (0.6 - log10 eta_s) log10 s log10 q, the form NTIA's
      // figures follow; 1.2.2's listing rounds it to 0.49 (1.38 - ln
      // eta_s) ln s ln q, 0.3 % smaller (up to 0.006 dB here).
      h0 += std::min(h0, 6 * (0.6 - std::log10(ett)) * std::log10(ss) *
                             std::log10(q));
      h0 = Dim(h0, 0);
      if (et < 1) {
        const double f = (1 + 1.4142 / r1) * (1 + 1.4142 / r2);
        h0 = et * h0 + (1 - et) * 4.343 *
                           std::log(f * f * (r1 + r2) / (r1 + r2 + 2.8284));
      }
      if (h0 > 15 && h0s_ >= 0)
        h0 = h0s_;
    }
    h0s_ = h0;
    const double th = s_.tha + d * g_.gme;
    // 10 log10(f theta^4), NTIA's figures' form (1.2.2's listing:
    // 4.343 ln(47.7 wn theta^4); up to 0.001 dB along the scatter line).
    return ScatterAttenuation(th * d) +
           10 * std::log10(g_.fMHz * std::pow(th, 4)) -
           0.1 * (g_.ens - 301) * std::exp(-th * d / 40e3) + h0;
  }

private:
  const Geometry &g_;
  const Shared &s_;
  double ad_, rr_, etq_;
  double h0s_ = -15;
};

// The line-of-sight fit of [Alg] 4.2: A_el + k1 d + k2 ln d through the
// two-ray loss at d0 and d1 and the diffraction line at d2 = d_Ls, with
// k1, k2 >= 0; a straight line when the points do not allow that.
struct LosFit {
  double ael, ak1, ak2;
};

LosFit FitLineOfSight(const Geometry &g, const Shared &s, double aed,
                      double emd) {
  const LineOfSight los(g, s, aed, emd);
  const double d2 = s.dlsa;
  const double a2 = aed + d2 * emd;
  double d0 = 1.908 * g.wn * g.he[0] * g.he[1];
  double d1;
  if (aed >= 0) {
    d0 = std::min(d0, 0.5 * s.dla);
    d1 = d0 + 0.25 * (s.dla - d0);
  } else {
    d1 = std::max(-aed / emd, 0.25 * s.dla);
  }
  const double a1 = los(d1);
  double ak1 = 0, ak2 = 0;
  bool fitted = false;
  if (d0 < d1) {
    const double a0 = los(d0);
    const double q = std::log(d2 / d0);
    ak2 = std::max(0.0, ((d2 - d0) * (a1 - a0) - (d1 - d0) * (a2 - a0)) /
                            ((d2 - d0) * std::log(d1 / d0) - (d1 - d0) * q));
    fitted = aed >= 0 || ak2 > 0;
    if (fitted) {
      ak1 = (a2 - a0 - ak2 * q) / (d2 - d0);
      if (ak1 < 0) {
        ak1 = 0;
        ak2 = Dim(a2, a0) / q;
        if (ak2 == 0)
          ak1 = emd;
      }
    }
  }
  if (!fitted) {
    ak1 = Dim(a2, a1) / (d2 - d1);
    ak2 = 0;
    if (ak1 == 0)
      ak1 = emd;
  }
  return {a2 - ak1 * d2 - ak2 * std::log(d2), ak1, ak2};
}

// The warnings of [Alg] section 4's range checks, and the errors of a
// path the algorithm cannot compute.
unsigned CheckRanges(const Geometry &g, const Shared &s) {
  unsigned warnings = 0;
  const double d = g.distM;
  // Horizons far from what a smooth earth would give ([Alg] section 4's
  // range checks).
  static constexpr unsigned kAngle[2] = {kTxHorizonAngle, kRxHorizonAngle};
  static constexpr unsigned kNear[2] = {kTxHorizonNear, kRxHorizonNear};
  static constexpr unsigned kFar[2] = {kTxHorizonFar, kRxHorizonFar};
  for (int j = 0; j < 2; ++j) {
    if (std::abs(g.the[j]) > 200e-3)
      warnings |= kAngle[j];
    if (g.dl[j] < 0.1 * s.dls[j])
      warnings |= kNear[j];
    if (g.dl[j] > 3 * s.dls[j])
      warnings |= kFar[j];
  }
  if (g.ens < 150)
    throw ItmError(ErrorCode::SurfaceRefractivityLow,
                   "surface refractivity N_s is below 150 N-units");
  if (g.ens > 400)
    throw ItmError(ErrorCode::SurfaceRefractivityHigh,
                   "surface refractivity N_s is above 400 N-units");
  if (g.gme < 75e-9 || g.gme > 250e-9)
    throw ItmError(ErrorCode::EffectiveEarth,
                   "effective earth curvature outside the model's range");
  if (g.zgnd.real() <= std::abs(g.zgnd.imag()))
    throw ItmError(ErrorCode::GroundImpedance,
                   "ground impedance outside the model's range (permittivity "
                   "too close to 1)");

  if (d > 1000e3)
    warnings |= kDistanceOver1000km;
  if (d > 2000e3)
    warnings |= kDistanceOver2000km;
  if (d < std::abs(g.he[0] - g.he[1]) / 200e-3)
    warnings |= kDistanceUnderHeights;
  if (d < 1e3)
    warnings |= kDistanceUnder1km;

  return warnings;
}

} // namespace

Reference ReferenceAttenuation(const Geometry &g) {
  Reference ref;
  Shared s{};
  for (int j = 0; j < 2; ++j)
    s.dls[j] = std::sqrt(2 * g.he[j] / g.gme);
  s.dlsa = s.dls[0] + s.dls[1];
  s.dla = g.dl[0] + g.dl[1];
  s.tha = std::max(g.the[0] + g.the[1], -s.dla * g.gme);

  ref.warnings = CheckRanges(g, s);
  const double d = g.distM;

  // The diffraction line through d3 and d4, both beyond the horizons
  // ([Alg] 4.1): xae is the scale of Vogler's smooth-earth terms.
  const Diffraction diffraction(g, s);
  const double xae = std::pow(g.wn * g.gme * g.gme, -kThird);
  const double d3 = std::max(s.dlsa, 1.3787 * xae + s.dla);
  const double d4 = d3 + 2.7574 * xae;
  const double a3 = diffraction(d3);
  const double a4 = diffraction(d4);
  const double emd = (a4 - a3) / (d4 - d3);
  const double aed = a3 - emd * d3;

  double aref;
  if (d < s.dlsa) {
    const LosFit fit = FitLineOfSight(g, s, aed, emd);
    aref = fit.ael + fit.ak1 * d + fit.ak2 * std::log(d);
    ref.mode = PropagationMode::LineOfSight;
  } else {
    // The scatter line through d5 and d6 and where it meets the
    // diffraction line, d_x ([Alg] 4.3).
    Scatter scatter(g, s);
    const double d5 = s.dla + 200e3;
    const double d6 = d5 + 200e3;
    const double a6 = scatter(d6);
    const double a5 = scatter(d5);
    double ems, aes, dx;
    if (a5 < 1000) {
      ems = (a6 - a5) / 200e3;
      dx = std::max(s.dlsa, std::max(s.dla + 0.3 * xae * std::log(47.7 * g.wn),
                                     (a5 - aed - ems * d5) / (emd - ems)));
      aes = (emd - ems) * dx + aed;
    } else {
      // No scatter: the diffraction line goes on.
      ems = emd;
      aes = aed;
      dx = 10e6;
    }
    if (d > dx) {
      aref = aes + ems * d;
      ref.mode = PropagationMode::Troposcatter;
    } else {
      aref = aed + emd * d;
      ref.mode = PropagationMode::Diffraction;
    }
  }
  ref.arefDb = std::max(aref, 0.0);
  return ref;
}

} // namespace propagation::itm
