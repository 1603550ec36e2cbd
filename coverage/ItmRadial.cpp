#include "ItmRadial.h"

#include "base/Constants.h"
#include "propagation/ItmTerrain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace coverage {

namespace {

constexpr std::size_t kBlock = 16, kGroup = 256;

// s after count steps of s = s + x in doubles: the horizon distances as the
// scan sums them. They must be its to the last bit: the fits truncate
// 0.9 and 0.1 of them to whole steps, and a whole number of steps is
// common. Within one binade of s each step adds x rounded to that binade's
// grid (unless x lies halfway between two of its points), so the steps
// are taken a binade at a time, a few one by one at each boundary:
// O(log count).
double Accumulated(double s, double x, std::size_t count) {
  while (count > 0) {
    std::size_t whole = 0;
    if (s != 0) {
      int e = 0;
      std::frexp(s, &e); // |s| in [2^(e-1), 2^e)
      const double ulp = std::ldexp(1.0, e - 53);
      const double units = x / ulp;
      const double step = std::nearbyint(units) * ulp;
      // Room before the sum leaves the binade, less a step for the
      // rounding of this estimate.
      const double room =
          x > 0 ? std::ldexp(1.0, e) - s - x : s - std::ldexp(1.0, e - 1) + x;
      if (std::abs(units - std::trunc(units)) != 0.5 && room > 0 && step != 0)
        whole = static_cast<std::size_t>(
            std::max(0.0, std::floor(room / std::abs(step)) - 1));
      whole = std::min(whole, count);
      s += static_cast<double>(whole) * step;
    }
    if (whole == 0) {
      s += x;
      whole = 1;
    }
    count -= whole;
  }
  return s;
}

} // namespace

// One cell's profile: the radial's heights, their running forms, and the
// cell's N and step.
class ItmRadial::CellProfile : public propagation::itm::Profile {
public:
  CellProfile(const ItmRadial &radial, std::size_t n, double xi)
      : Profile(radial.z_.data(), n + 1, xi), r_(radial), n_(n) {}

  propagation::itm::Horizons EndHorizons(const double hg[2],
                                         double gme) const override;
  double Sum(std::size_t first, std::size_t last) const override {
    return static_cast<double>(r_.sum_[last + 1] - r_.sum_[first]);
  }
  propagation::itm::FitSums
  SumsOver(propagation::itm::FitSpan span) const override;

private:
  std::size_t ReceiverHorizon(double zb, double c) const;

  const ItmRadial &r_;
  std::size_t n_;
};

propagation::itm::FitSums
ItmRadial::CellProfile::SumsOver(propagation::itm::FitSpan span) const {
  const std::size_t a = span.first, b = span.last;
  const double *z = r_.z_.data();
  // The trapezoid: the end samples at half weight.
  const long double ends = 0.5L * (z[a] + z[b]);
  const long double sum = r_.sum_[b + 1] - r_.sum_[a] - ends;
  const long double moment = r_.moment_[b + 1] - r_.moment_[a] -
                             0.5L * (static_cast<long double>(a) * z[a] +
                                     static_cast<long double>(b) * z[b]);
  const long double mid = 0.5L * static_cast<long double>(a + b);
  return {static_cast<double>(sum), static_cast<double>(moment - mid * sum)};
}

// The sample where (z_i - zb) / (N - i) - c (N - i) is greatest.
std::size_t ItmRadial::CellProfile::ReceiverHorizon(double zb, double c) const {
  const double *z = r_.z_.data();
  const auto n = static_cast<double>(n_);
  const auto value = [&](std::size_t i) {
    const double t = n - static_cast<double>(i);
    return (z[i] - zb) / t - c * t;
  };
  const std::size_t samples = r_.samples_;
  std::size_t best = 0;
  double most = -HUGE_VAL;
  const auto consider = [&](std::size_t i) {
    const double v = value(i);
    if (v > most || (v == most && i < best)) {
      most = v;
      best = i;
    }
  };
  for (std::size_t i = samples + 1; i < n_; ++i)
    consider(i);
  if (samples == 0)
    return best;
  consider(r_.rxHull_.Tangent(n, zb - r_.seedC_ * n * n));
  // At most the value of any sample a..b whose highest ground is given.
  const auto bound = [&](std::size_t a, std::size_t b, double highest) {
    const double near = n - static_cast<double>(b);
    const double far = n - static_cast<double>(a);
    return (highest - zb) / (highest >= zb ? near : far) - c * near;
  };
  const std::size_t groups = (samples - 1) / kGroup + 1;
  for (std::size_t group = 0; group < groups; ++group) {
    const std::size_t g0 = group * kGroup + 1;
    const std::size_t g1 = std::min(g0 + kGroup - 1, samples);
    if (!(bound(g0, g1, r_.groupMax_[group]) >= most))
      continue;
    for (std::size_t b0 = g0; b0 <= g1; b0 += kBlock) {
      const std::size_t b1 = std::min(b0 + kBlock - 1, samples);
      if (!(bound(b0, b1, r_.blockMax_[(b0 - 1) / kBlock]) >= most))
        continue;
      for (std::size_t i = b0; i <= b1; ++i)
        consider(i);
    }
  }
  return best;
}

propagation::itm::Horizons
ItmRadial::CellProfile::EndHorizons(const double hg[2], double gme) const {
  const double *z = r_.z_.data();
  const double xi = Spacing();
  const double dist = static_cast<double>(n_) * xi;
  const double za = z[0] + hg[0];
  const double zb = z[n_] + hg[1];
  // Each end's ray to the other, over the curved earth, as FindHorizons
  // starts them; a sample above it moves the horizon to itself.
  const double qc = 0.5 * gme;
  const double q = qc * dist;
  const double slope = (zb - za) / dist;
  propagation::itm::Horizons h{{slope - q, -slope - q}, {dist, dist}};
  const double c = qc * xi * xi;

  const std::size_t samples = r_.samples_;
  std::size_t tx = samples > 0 ? r_.txHull_.Extreme(c) : 0;
  const auto txValue = [&](std::size_t i) {
    const auto k = static_cast<double>(i);
    return (z[i] - za) / k - c * k;
  };
  for (std::size_t i = samples + 1; i < n_; ++i)
    if (tx == 0 || txValue(i) > txValue(tx))
      tx = i;
  const double sa = Accumulated(0, xi, tx);
  const double txAngle = (z[tx] - za) / sa - qc * sa;
  if (!(txAngle > h.angleRad[0]))
    return h;
  h.angleRad[0] = txAngle;
  h.distanceM[0] = sa;

  const std::size_t rx = ReceiverHorizon(zb, c);
  const double sb = Accumulated(dist, -xi, rx);
  const double rxAngle = (z[rx] - zb) / sb - qc * sb;
  if (rxAngle > h.angleRad[1]) {
    h.angleRad[1] = rxAngle;
    h.distanceM[1] = sb;
  }
  return h;
}

void ItmRadial::Reset(const SiteRadials &link, std::size_t samples) {
  if (!link.itm)
    throw std::invalid_argument("ItmRadial needs the ITM's link");
  itm_ = *link.itm;
  za_ = link.groundTxM + itm_.txHeightM;
  // A first guess only: the search is exact whatever curvature it assumes.
  seedC_ = 0.5 / (link.kFactor * base::kEarthRadiusM) * link.stepM * link.stepM;
  samples_ = 0;
  z_.assign(1, link.groundTxM);
  sum_.assign(2, 0);
  sum_[1] = link.groundTxM;
  moment_.assign(2, 0);
  Reserve(samples + 1);
  txHull_.Clear();
  rxHull_.Clear();
  blockMax_.clear();
  groupMax_.clear();
}

// Room for heights up to index i and their sums.
void ItmRadial::Reserve(std::size_t i) {
  if (z_.size() <= i) {
    z_.resize(i + 1);
    sum_.resize(i + 2);
    moment_.resize(i + 2);
  }
}

void ItmRadial::Add(double groundM) {
  const std::size_t i = ++samples_;
  Reserve(i);
  z_[i] = groundM;
  sum_[i + 1] = sum_[i] + groundM;
  moment_[i + 1] = moment_[i] + static_cast<long double>(i) * groundM;
  const auto k = static_cast<double>(i);
  txHull_.Push(k, (groundM - za_) / k, i);
  rxHull_.Push(k, groundM - seedC_ * k * k, i);
  if ((i - 1) % kBlock == 0)
    blockMax_.push_back(groundM);
  else
    blockMax_.back() = std::max(blockMax_.back(), groundM);
  if ((i - 1) % kGroup == 0)
    groupMax_.push_back(groundM);
  else
    groupMax_.back() = std::max(groupMax_.back(), groundM);
}

propagation::itm::Result ItmRadial::Evaluate(double distanceM, double groundM,
                                             const double *tailM,
                                             std::size_t tailCount) {
  const std::size_t n = samples_ + tailCount + 1;
  Reserve(n);
  for (std::size_t i = samples_ + 1; i <= n; ++i) {
    const double h = i < n ? tailM[i - samples_ - 1] : groundM;
    z_[i] = h;
    sum_[i + 1] = sum_[i] + h;
    moment_[i + 1] = moment_[i] + static_cast<long double>(i) * h;
  }
  const CellProfile profile(*this, n, distanceM / static_cast<double>(n));
  return propagation::itm::PointToPoint(itm_, profile);
}

} // namespace coverage
