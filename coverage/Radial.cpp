#include "Radial.h"

#include "base/Constants.h"
#include "path/Path.h"
#include "propagation/Bullington.h"
#include "propagation/Diffraction.h"

#include <algorithm>
#include <cmath>

namespace coverage {

namespace {

constexpr std::size_t kBlock = 16, kGroup = 256;

// The root of y^3 + p y + r = 0 (p < 0) within (-half, half), NaN if none
// is found there.
double CubicRoot(double p, double r, double half) {
  const double disc = r * r / 4 + p * p * p / 27;
  if (disc >= 0) {
    const double s = std::sqrt(disc);
    return std::cbrt(-r / 2 + s) + std::cbrt(-r / 2 - s);
  }
  const double m = 2 * std::sqrt(-p / 3);
  const double theta =
      std::acos(std::clamp(3 * r / (2 * p) * std::sqrt(-3 / p), -1.0, 1.0)) / 3;
  for (int k = 0; k < 3; ++k) {
    const double y = m * std::cos(theta - 2 * base::kPi * k / 3);
    if (std::abs(y) <= half)
      return y;
  }
  return NAN;
}

} // namespace

void RadialProfile::Reset(const SiteRadials &link, std::size_t samples) {
  link_ = link;
  ce_ = propagation::EarthCurvaturePerKm(link.kFactor);
  samples_ = 0;
  d_.assign(1, 0.0);
  h_.assign(1, link.groundTxM);
  g_.assign(1, link.groundTxM);
  Reserve(samples);
  hullG_.Clear();
  hullH_.Clear();
  stimAt_ = obtAt_ = 0;
  v1_ = v2_ = 0;
  blockMax_.clear();
  groupMax_.clear();
  lastWorst_ = 0;
}

void RadialProfile::Add(double groundM) {
  const std::size_t i = ++samples_;
  Reserve(i);
  const double di = d_[i], prevD = d_[i - 1], prevH = h_[i - 1];
  const double step = di - prevD;
  v1_ += step * (groundM + prevH);
  v2_ += step * (groundM * (2 * di + prevD) + prevH * (di + 2 * prevD));
  h_[i] = groundM;
  g_[i] = groundM - 500 * ce_ * di * di;

  const double hts = link_.txTopM;
  const double stim = (g_[i] - hts) / di, obt = (groundM - hts) / di;
  if (stimAt_ == 0 || stim > stimSlope_) {
    stimAt_ = i;
    stimSlope_ = stim;
  }
  if (obtAt_ == 0 || obt > obtSlope_) {
    obtAt_ = i;
    obtSlope_ = obt;
  }
  hullG_.Push(di, g_[i], i);
  hullH_.Push(di, groundM, i);

  const double g = g_[i];
  if ((i - 1) % kBlock == 0)
    blockMax_.push_back(g);
  else
    blockMax_.back() = std::max(blockMax_.back(), g);
  if ((i - 1) % kGroup == 0)
    groupMax_.push_back(g);
  else
    groupMax_.back() = std::max(groupMax_.back(), g);
}

// Room for samples up to index i, and their distances: i steps in metres,
// then in km, as path spaces its samples.
void RadialProfile::Reserve(std::size_t i) {
  if (d_.size() > i)
    return;
  while (d_.size() <= i)
    d_.push_back(static_cast<double>(d_.size()) * link_.stepM / 1000);
  h_.resize(d_.size());
  g_.resize(d_.size());
}

// Among sample `at` of the hulls or running maxima (0: none) and the tail,
// the one where value is greatest.
template <class Value>
std::size_t RadialProfile::Best(std::size_t at, const Query &q,
                                Value value) const {
  std::size_t best = at;
  double most = at > 0 ? value(at) : -HUGE_VAL;
  for (std::size_t i = q.prefix + 1; i <= q.last; ++i) {
    const double v = value(i);
    if (best == 0 || v > most) {
      most = v;
      best = i;
    }
  }
  return best;
}

// The search for the sample with the least ratio of clearance to the first
// Fresnel radius. In the flat frame the clearance is c_i = hts + m d_i -
// g_i, and the radius goes as sqrt(d_i (d - d_i)); ratios are compared by
// their signed squares c |c| / (d_i (d - d_i)).
struct RadialProfile::Worst {
  Worst(const RadialProfile &profile, const Query &query)
      : p(profile), q(query),
        m((q.hrs - q.hts) / q.total - 500 * p.ce_ * q.total) {}
  double Key(std::size_t i) const {
    const double c = q.hts + m * p.d_[i] - p.g_[i];
    return c * std::abs(c) / (p.d_[i] * (q.total - p.d_[i]));
  }
  void Consider(std::size_t i) {
    const double k = Key(i);
    if (k < least) {
      least = k;
      best = i;
    }
  }
  // At most the key of any sample a..b whose highest g is given.
  double Bound(std::size_t a, std::size_t b, double highest) const {
    const double total = q.total, xa = p.d_[a], xb = p.d_[b];
    const double c = q.hts + std::min(m * xa, m * xb) - highest;
    if (c >= 0) {
      const double x = std::clamp(total / 2, xa, xb);
      return c * c / (x * (total - x));
    }
    return -c * c / std::min(xa * (total - xa), xb * (total - xb));
  }
  const RadialProfile &p;
  const Query &q;
  const double m;
  std::size_t best = 0;
  double least = HUGE_VAL;
};

// The samples' blocks that may hold a worse ratio than the best so far.
void RadialProfile::SearchBlocks(Worst &w) const {
  const std::size_t last = w.q.prefix;
  const std::size_t groups = (last - 1) / kGroup + 1;
  for (std::size_t group = 0; group < groups; ++group) {
    const std::size_t g0 = group * kGroup + 1;
    const std::size_t g1 = std::min(g0 + kGroup - 1, last);
    if (!(w.Bound(g0, g1, groupMax_[group]) < w.least))
      continue;
    for (std::size_t b0 = g0; b0 <= g1; b0 += kBlock) {
      const std::size_t b1 = std::min(b0 + kBlock - 1, last);
      if (!(w.Bound(b0, b1, blockMax_[(b0 - 1) / kBlock]) < w.least))
        continue;
      for (std::size_t i = b0; i <= b1; ++i)
        w.Consider(i);
    }
  }
}

std::size_t RadialProfile::LeastClearance(const Query &q) {
  Worst w(*this, q);
  for (std::size_t i = q.prefix + 1; i <= q.last; ++i)
    w.Consider(i);
  if (q.prefix > 0) {
    // Good first guesses: the least clearance, the steepest point, the
    // last cell's worst.
    w.Consider(hullG_.Extreme(w.m));
    for (const std::size_t i : {stimAt_, lastWorst_})
      if (i >= 1 && i <= q.prefix)
        w.Consider(i);
    // Over the line of sight the samples' worst is a corner of their hull:
    // they lie under the concave curve line + |ratio| radius, which
    // touches them at the worst one, on the edge of their hull. Rough
    // ground has few corners; a smooth earth has one a sample.
    if (w.least <= 0 && hullG_.Size() <= q.prefix / kBlock + kBlock) {
      for (std::size_t k = 0; k < hullG_.Size(); ++k)
        w.Consider(hullG_[k]);
    } else {
      SearchBlocks(w);
    }
  }
  return lastWorst_ = w.best;
}

// Eq 14-22 over the actual profile.
double RadialProfile::BullingtonDb(const Query &q, std::size_t worst) const {
  const propagation::BullingtonPath path(q.total, q.hts, q.hrs,
                                         link_.wavelengthM, ce_);
  const auto raised = [&](std::size_t i) { return path.Raised(h_[i], d_[i]); };
  const auto txSlope = [&](std::size_t i) {
    return path.TxSlope(raised(i), d_[i]);
  };
  const double stim = txSlope(Best(stimAt_, q, txSlope));
  // In sight: the largest v is at the least clearance ratio.
  if (path.InSight(stim))
    return path.InSightDb(path.Nu(raised(worst), d_[worst]));
  const auto rxSlope = [&](std::size_t i) {
    return path.RxSlope(raised(i), d_[i]);
  };
  const double srim = rxSlope(
      Best(q.prefix > 0
               ? hullG_.Tangent(q.total, q.hrs - 500 * ce_ * q.total * q.total)
               : 0,
           q, rxSlope));
  return path.BeyondSightDb(stim, srim);
}

// Eq 39: Bullington over zero heights, the antennas at hts and hrs above
// them. The samples' distances alone decide it: Stim and Srim are concave
// in the distance, v has one maximum, so a few samples or a bisection
// over them find each.
double RadialProfile::FlatBullingtonDb(const Query &q, double hts,
                                       double hrs) const {
  const double total = q.total;
  const std::size_t last = q.last;
  const propagation::BullingtonPath path(total, hts, hrs, link_.wavelengthM,
                                         ce_);
  const auto raised = [&](std::size_t i) { return path.Raised(0.0, d_[i]); };
  const auto nu = [&](std::size_t i) { return path.Nu(raised(i), d_[i]); };
  // The sample index at or below a distance in km, within the interior.
  const auto below = [&](double km) {
    const double i = std::floor(km * 1000 / link_.stepM);
    return static_cast<std::size_t>(std::clamp(i, 1.0, double(last)));
  };
  const auto best = [&](double km, auto slope) {
    const std::size_t i = below(km), j = std::min(i + 1, last);
    return std::max(slope(i), slope(j));
  };

  const double stim =
      best(hts > 0 ? std::sqrt(hts / (500 * ce_)) : 0,
           [&](std::size_t i) { return path.TxSlope(raised(i), d_[i]); });
  if (path.InSight(stim)) {
    // v's maximum: with x = d/2 + y, dv/dx has the sign of
    //   2 a y^3 - (a d^2 / 2 + hts + hrs) y - (hrs - hts) d / 2,  a = 500 Ce,
    // whose one root within (-d/2, d/2) is where v peaks. The samples on
    // either side of it decide.
    const double alpha = 500 * ce_;
    const double p = -(alpha * total * total / 2 + hts + hrs) / (2 * alpha);
    const double r = (hrs - hts) * total / 2 / (2 * alpha) * -1;
    const double y = CubicRoot(p, r, total / 2);
    std::size_t lo = 1, hi = last;
    if (std::abs(y) <= total / 2) {
      const std::size_t at = below(total / 2 + y);
      lo = at > 1 ? at - 1 : 1;
      hi = std::min(at + 2, last);
    }
    // Any samples left between lo and hi: v rises to its peak, then falls.
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (nu(mid + 1) > nu(mid))
        lo = mid + 1;
      else
        hi = mid;
    }
    return path.InSightDb(nu(lo));
  }
  const double srim =
      best(hrs > 0 ? total - std::sqrt(hrs / (500 * ce_)) : total,
           [&](std::size_t i) { return path.RxSlope(raised(i), d_[i]); });
  return path.BeyondSightDb(stim, srim);
}

// Eq 38-40 with the smooth-earth surface of Attachment 2.
double RadialProfile::SmoothEarthDb(const Query &q, double bullingtonDb) const {
  const double total = q.total, hts = q.hts, hrs = q.hrs;
  // v1 and v2 summed in path's order: the samples, the tail, the receiver.
  double v1 = v1_, v2 = v2_;
  const auto segment = [&](double di, double hi, std::size_t before) {
    const double prevD = d_[before], prevH = h_[before];
    const double step = di - prevD;
    v1 += step * (hi + prevH);
    v2 += step * (hi * (2 * di + prevD) + prevH * (di + 2 * prevD));
  };
  for (std::size_t i = q.prefix + 1; i <= q.last; ++i)
    segment(d_[i], h_[i], i - 1);
  segment(total, q.groundRx, q.last);
  const double slope = (hrs - hts) / total;
  const auto above = [&](std::size_t i) {
    return h_[i] - (hts + slope * d_[i]);
  };
  const bool hull = q.prefix > 0;
  const std::size_t obs = Best(hull ? hullH_.Extreme(slope) : 0, q, above);
  const std::size_t obt =
      Best(obtAt_, q, [&](std::size_t i) { return above(i) / d_[i]; });
  const std::size_t obr =
      Best(hull ? hullH_.Tangent(total, hrs) : 0, q,
           [&](std::size_t i) { return above(i) / (total - d_[i]); });
  const propagation::SmoothEarth se = propagation::SmoothEarthFromTerms(
      total, v1, v2, above(obs), above(obt) / d_[obt],
      above(obr) / (total - d_[obr]), link_.groundTxM, q.groundRx);
  const double hte = hts - se.hstdM, hre = hrs - se.hsrdM;
  const double spherical = propagation::SphericalEarthLossDb(
      total, hte, hre, link_.kFactor * base::kEarthRadiusKm, link_.frequencyGHz,
      link_.wavelengthM, link_.settings);
  // Bullington's loss is never below 0 dB: without a spherical loss it
  // cannot matter.
  if (spherical <= 0)
    return bullingtonDb;
  return bullingtonDb +
         std::max(spherical - FlatBullingtonDb(q, hte, hre), 0.0);
}

RadialProfile::Query RadialProfile::Prepare(double distanceM, double groundM,
                                            const double *tailM,
                                            std::size_t tailCount) {
  Query q;
  q.total = distanceM / 1000;
  q.hts = link_.txTopM;
  q.hrs = groundM + link_.rxHeightM;
  q.groundRx = groundM;
  q.prefix = samples_;
  q.last = samples_ + tailCount;
  Reserve(q.last);
  for (std::size_t t = 0; t < tailCount; ++t) {
    const std::size_t i = samples_ + 1 + t;
    h_[i] = tailM[t];
    g_[i] = tailM[t] - 500 * ce_ * d_[i] * d_[i];
  }
  lastQuery_ = q;
  return q;
}

double RadialProfile::ClearanceRatio(double distanceM, double groundM,
                                     const double *tailM,
                                     std::size_t tailCount) {
  const Query q = Prepare(distanceM, groundM, tailM, tailCount);
  const std::size_t worst = LeastClearance(q);
  // As path rates the clearance at a sample, in metres.
  const path::Sample s = path::SampleAt(
      static_cast<double>(worst) * link_.stepM, distanceM, NAN, NAN, h_[worst],
      {q.hts, q.hrs, link_.wavelengthM}, link_.kFactor * base::kEarthRadiusM);
  return s.clearanceM / s.fresnelM;
}

Obstruction RadialProfile::Evaluate(double distanceM, double groundM,
                                    const double *tailM,
                                    std::size_t tailCount) {
  Obstruction f;
  f.worstClearanceRatio = ClearanceRatio(distanceM, groundM, tailM, tailCount);
  const double bullington = BullingtonDb(lastQuery_, lastWorst_);
  f.diffractionDb =
      link_.settings.model == propagation::DiffractionModel::Bullington
          ? bullington
          : SmoothEarthDb(lastQuery_, bullington);
  return f;
}

RadialProfile::Deciding RadialProfile::LastDeciding() const {
  const Query &q = lastQuery_;
  const propagation::BullingtonPath path(q.total, q.hts, q.hrs,
                                         link_.wavelengthM, ce_);
  const auto raised = [&](std::size_t i) { return path.Raised(h_[i], d_[i]); };
  Deciding d;
  d.tx = Best(stimAt_, q,
              [&](std::size_t i) { return path.TxSlope(raised(i), d_[i]); });
  d.rx =
      Best(q.prefix > 0
               ? hullG_.Tangent(q.total, q.hrs - 500 * ce_ * q.total * q.total)
               : 0,
           q, [&](std::size_t i) { return path.RxSlope(raised(i), d_[i]); });
  d.worst = lastWorst_;
  return d;
}

} // namespace coverage
