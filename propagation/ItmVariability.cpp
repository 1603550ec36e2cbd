#include "propagation/ItmVariability.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace propagation::itm {
namespace {

// The climate's constants ([Alg] 5, the table of the seven radio climates),
// in the order of Climate's codes 1-7. Each triple (b1, b2, x1, x2, x3)
// shapes one curve of distance (Curve below).
struct ClimateConstants {
  double bv1, bv2, xv1, xv2, xv3;            // V_med, the median's shift
  double bsm1, bsm2, xsm1, xsm2, xsm3;       // sigma_T-, below the median
  double bsp1, bsp2, xsp1, xsp2, xsp3;       // sigma_T+, above it
  double bsd1, bzd1;                         // the tail beyond z_D
  double bfm1, bfm2, bfm3, bfp1, bfp2, bfp3; // frequency factors g-, g+
};

constexpr ClimateConstants kClimates[7] = {
    // 1 equatorial
    {-9.67,   12.7,   144.9e3, 190.3e3, 133.8e3, 2.13,    159.5,  762.2e3,
     123.6e3, 94.5e3, 2.11,    102.3,   636.9e3, 134.8e3, 95.6e3, 1.224,
     1.282,   1,      0,       0,       1,       0,       0},
    // 2 continental subtropical
    {-0.62,   9.19,    228.9e3, 205.2e3, 143.6e3, 2.66,    7.67,   100.4e3,
     172.5e3, 136.4e3, 6.87,    15.53,   138.7e3, 143.7e3, 98.6e3, 0.801,
     2.161,   1,       0,       0,       0.93,    0.31,    2.00},
    // 3 maritime subtropical
    {1.26,    15.5,    262.6e3, 185.2e3, 99.8e3,  6.11,    6.65,    138.2e3,
     242.2e3, 178.6e3, 10.08,   9.60,    165.3e3, 225.7e3, 129.7e3, 1.380,
     1.282,   1,       0,       0,       1,       0,       0},
    // 4 desert
    {-9.21,   9.05,    84.1e3, 101.1e3, 98.6e3,  1.98,   13.11,  139.1e3,
     132.7e3, 193.5e3, 3.68,   159.3,   464.4e3, 93.1e3, 94.2e3, 1.000,
     20.,     1,       0,      0,       0.93,    0.19,   1.79},
    // 5 continental temperate
    {-0.62,   9.19,    228.9e3, 205.2e3, 143.6e3, 2.68,    7.16,    93.7e3,
     186.8e3, 133.5e3, 4.75,    8.12,    93.2e3,  135.9e3, 113.4e3, 1.224,
     1.282,   0.92,    0.25,    1.77,    0.93,    0.31,    2.00},
    // 6 maritime temperate over land
    {-0.39,   2.86,    141.7e3, 315.9e3, 167.4e3, 6.86,    10.38,   187.8e3,
     169.6e3, 108.9e3, 8.58,    13.97,   216.0e3, 152.0e3, 122.7e3, 1.518,
     1.282,   1,       0,       0,       1,       0,       0},
    // 7 maritime temperate over sea
    {3.15,    857.9,   2222.e3, 164.8e3, 116.3e3, 8.51,    169.8,   609.8e3,
     119.9e3, 106.6e3, 8.43,    8.19,    136.2e3, 188.5e3, 122.9e3, 1.518,
     1.282,   1,       0,       0,       1,       0,       0},
};

// The empirical curve of effective distance de ([Alg] 5.5-5.7):
// (c1 + c2 / (1 + ((de - x2) / x3)^2)) (de / x1)^2 / (1 + (de / x1)^2).
double Curve(double c1, double c2, double x1, double x2, double x3, double de) {
  const double u = (de - x2) / x3;
  const double w = (de / x1) * (de / x1);
  return (c1 + c2 / (1 + u * u)) * w / (1 + w);
}

} // namespace

double InverseComplementaryNormal(double q) {
  constexpr double c0 = 2.515516698, c1 = 0.802853, c2 = 0.010328;
  constexpr double d1 = 1.432788, d2 = 0.189269, d3 = 0.001308;
  const double x = 0.5 - q;
  double t = std::max(0.5 - std::abs(x), 0.000001);
  t = std::sqrt(-2 * std::log(t));
  const double v =
      t - ((c2 * t + c1) * t + c0) / (((d3 * t + d2) * t + d1) * t + 1);
  return x < 0 ? -v : v;
}

namespace {

// The spreads of the path's distributions: the climate's curves of the
// effective distance and the location and situation terms.
struct Spreads {
  double vmd, sgtm, sgtp, sgtd, tgtd, zd;
  double sgl = 0, vs0 = 0;
};

Spreads PathSpreads(const Geometry &g, Climate climate, const Variability &v) {
  const ClimateConstants &c =
      kClimates[static_cast<std::size_t>(static_cast<int>(climate) - 1)];
  // Frequency factors of the time variability ([Alg] 5.8).
  const double lq = std::log(0.133 * g.wn);
  const double gm = c.bfm1 + c.bfm2 / ((c.bfm3 * lq) * (c.bfm3 * lq) + 1);
  const double gp = c.bfp1 + c.bfp2 / ((c.bfp3 * lq) * (c.bfp3 * lq) + 1);
  // The effective distance de ([Alg] 5.3-5.4): 130 km at the sum of the
  // smooth-earth horizons and the scatter distance, linear before it.
  const double dexa = std::sqrt(18e6 * g.he[0]) + std::sqrt(18e6 * g.he[1]) +
                      std::pow(575.7e12 / g.wn, 1.0 / 3.0);
  const double de =
      g.distM < dexa ? 130e3 * g.distM / dexa : 130e3 + g.distM - dexa;
  Spreads sp{};
  sp.vmd = Curve(c.bv1, c.bv2, c.xv1, c.xv2, c.xv3, de);
  sp.sgtm = Curve(c.bsm1, c.bsm2, c.xsm1, c.xsm2, c.xsm3, de) * gm;
  sp.sgtp = Curve(c.bsp1, c.bsp2, c.xsp1, c.xsp2, c.xsp3, de) * gp;
  sp.sgtd = sp.sgtp * c.bsd1;
  sp.zd = c.bzd1;
  sp.tgtd = (sp.sgtp - sp.sgtd) * sp.zd;
  // Location variability ([Alg] 5.9) and the situation variance's floor
  // ([Alg] 5.10), either removed by the mode's +10 / +20.
  if (!v.noLocationVariability) {
    const double q = (1 - 0.8 * std::exp(-g.distM / 50e3)) * g.dh * g.wn;
    sp.sgl = 10 * q / (q + 13);
  }
  if (!v.noSituationVariability) {
    const double s = 5 + 3 * std::exp(-de / 100e3);
    sp.vs0 = s * s;
  }
  return sp;
}

} // namespace

VariabilityResult Attenuation(const Geometry &g, double arefDb, Climate climate,
                              const Variability &v) {
  const Spreads sp = PathSpreads(g, climate, v);
  double zt = InverseComplementaryNormal(v.timePercent / 100);
  double zl = InverseComplementaryNormal(v.locationPercent / 100);
  const double zc = InverseComplementaryNormal(v.situationPercent / 100);
  // The mode decides which deviates stand for which ([Alg] 5.11): a single
  // message sees one draw of everything; an accidental user one location
  // per situation; a mobile one location per time.
  switch (v.mode) {
  case VariabilityMode::SingleMessage:
    zt = zc;
    zl = zc;
    break;
  case VariabilityMode::Accidental:
    zl = zc;
    break;
  case VariabilityMode::Mobile:
    zl = zt;
    break;
  case VariabilityMode::Broadcast:
    break;
  }
  const bool extreme =
      std::abs(zt) > 3.1 || std::abs(zl) > 3.1 || std::abs(zc) > 3.1;

  // Time variability: sigma_T- below the median, sigma_T+ above, and a
  // longer tail beyond z_D ([Alg] 5.12).
  double sgt;
  if (zt < 0)
    sgt = sp.sgtm;
  else if (zt <= sp.zd)
    sgt = sp.sgtp;
  else
    sgt = sp.sgtd + sp.tgtd / zt;
  constexpr double rt = 7.8, rl = 24.0;
  const double vs = sp.vs0 + (sgt * zt) * (sgt * zt) / (rt + zc * zc) +
                    (sp.sgl * zl) * (sp.sgl * zl) / (rl + zc * zc);
  double yr, sgc;
  switch (v.mode) {
  case VariabilityMode::SingleMessage:
    yr = 0;
    sgc = std::sqrt(sgt * sgt + sp.sgl * sp.sgl + vs);
    break;
  case VariabilityMode::Accidental:
    yr = sgt * zt;
    sgc = std::sqrt(sp.sgl * sp.sgl + vs);
    break;
  case VariabilityMode::Mobile:
    yr = std::sqrt(sgt * sgt + sp.sgl * sp.sgl) * zt;
    sgc = std::sqrt(vs);
    break;
  case VariabilityMode::Broadcast:
  default:
    yr = sgt * zt + sp.sgl * zl;
    sgc = std::sqrt(vs);
    break;
  }
  double a = arefDb - sp.vmd - yr - sgc * zc;
  // A gain over free space is compressed toward at most 29 dB ([Alg] 5.13).
  if (a < 0)
    a = a * (29 - a) / (29 - 10 * a);
  return {a, extreme};
}

} // namespace propagation::itm
