// The ITM along a radial (coverage::ItmRadial) against the point-to-point
// model on every cell's whole profile: over the very heights the radial
// holds (the same figures), and over path's own positions, k distance / N
// rather than k step (the map's thresholds). Cells are taken nearest first
// with a tail of up to four samples, as a map takes them.

#include "coverage/ItmRadial.h"

#include "propagation/Itm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

namespace itm = propagation::itm;

// Ground along a line, linear between knots every 10 m.
class Ground {
public:
  explicit Ground(std::vector<double> knots) : knots_(std::move(knots)) {}
  double operator()(double x) const {
    const double at = x / kKnotM;
    const auto i = std::min(static_cast<std::size_t>(at), knots_.size() - 2);
    const double t = at - static_cast<double>(i);
    return knots_[i] + t * (knots_[i + 1] - knots_[i]);
  }
  double Length() const {
    return static_cast<double>(knots_.size() - 1) * kKnotM;
  }

private:
  static constexpr double kKnotM = 10;
  std::vector<double> knots_;
};

// Midpoint displacement over 2^levels intervals: roughness halves (h = 1)
// with each halving of the scale, from `relief` metres at the whole length.
Ground Fractal(int levels, double relief, double base, double slope,
               unsigned seed) {
  const std::size_t n = std::size_t(1) << levels;
  std::vector<double> z(n + 1, 0);
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal;
  double amplitude = relief;
  for (std::size_t stride = n; stride > 1; stride /= 2, amplitude /= 2)
    for (std::size_t i = stride / 2; i < n; i += stride)
      z[i] = 0.5 * (z[i - stride / 2] + z[i + stride / 2]) +
             amplitude * normal(random);
  for (std::size_t i = 0; i <= n; ++i)
    z[i] = std::max(0.0, base + slope * 10 * static_cast<double>(i) + z[i]);
  return Ground(std::move(z));
}

Ground Shape(double length, const std::function<double(double)> &height) {
  std::vector<double> z;
  for (double x = 0; x <= length; x += 10)
    z.push_back(height(x));
  return Ground(std::move(z));
}

struct Case {
  const char *ground;
  Ground terrain;
  double stepM, txHeightM, rxHeightM, frequencyMHz;
};

struct Tally {
  std::size_t cells = 0, same = 0;
  std::size_t pathWithin1 = 0, pathWithin3 = 0;
  double worstSame = 0, worstPath = 0;
};

itm::Result Scan(const itm::Link &link, const std::vector<double> &z,
                 double spacing) {
  itm::PointToPointRequest q;
  q.link = link;
  q.heightsM = z.data();
  q.count = z.size();
  q.spacingM = spacing;
  return itm::PointToPoint(q);
}

// Every cell along the case's radial at distances (k + f) step, f random
// in (0, 1], against both scans.
void Sweep(const Case &c, Tally &t) {
  SCOPED_TRACE(c.ground);
  coverage::SiteRadials site;
  site.stepM = c.stepM;
  site.groundTxM = c.terrain(0);
  site.txTopM = site.groundTxM + c.txHeightM;
  site.rxHeightM = c.rxHeightM;
  itm::Link link;
  link.txHeightM = c.txHeightM;
  link.rxHeightM = c.rxHeightM;
  link.frequencyMHz = c.frequencyMHz;
  site.itm = link;
  coverage::ItmRadial radial;
  radial.Reset(site);
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> fraction(0, 1);
  const std::size_t steps =
      static_cast<std::size_t>(c.terrain.Length() / c.stepM) - 1;
  std::vector<double> same, path, tail;
  for (std::size_t k = 1; k < steps; ++k) {
    // Every fourth cell a whole number of steps away, where path's
    // samples are the radial's.
    const double f = k % 4 == 0 ? 1 : 1 - fraction(random);
    const double distance = (static_cast<double>(k) + f) * c.stepM;
    const auto n = static_cast<std::size_t>(std::ceil(distance / c.stepM));
    const std::size_t tailCount = std::min<std::size_t>(4, n - 2);
    const std::size_t prefix = n - 1 - tailCount;
    while (radial.Samples() < prefix)
      radial.Add(
          c.terrain(static_cast<double>(radial.Samples() + 1) * c.stepM));
    same.clear();
    path.clear();
    tail.clear();
    for (std::size_t i = 0; i < n; ++i) {
      same.push_back(c.terrain(static_cast<double>(i) * c.stepM));
      path.push_back(c.terrain(static_cast<double>(i) * distance /
                               static_cast<double>(n)));
      if (i > prefix)
        tail.push_back(same.back());
    }
    const double ground = c.terrain(distance);
    same.push_back(ground);
    path.push_back(ground);
    const double spacing = distance / static_cast<double>(n);

    const itm::Result r =
        radial.Evaluate(distance, ground, tail.data(), tail.size());
    const itm::Result s = Scan(link, same, spacing);
    const itm::Result p = Scan(link, path, spacing);
    const double dSame = std::abs(r.lossDb - s.lossDb);
    const double dPath = std::abs(r.lossDb - p.lossDb);
    ++t.cells;
    t.worstSame = std::max(t.worstSame, dSame);
    t.worstPath = std::max(t.worstPath, dPath);
    t.pathWithin1 += dPath <= 1 ? 1 : 0;
    t.pathWithin3 += dPath <= 3 ? 1 : 0;
    // The same figures, not only the same loss (the horizon distances of
    // a path in sight come from the effective heights: to 1e-6 m).
    const auto near = [](const double *a, const double *b, double tol) {
      return std::abs(a[0] - b[0]) <= tol && std::abs(a[1] - b[1]) <= tol;
    };
    const bool agree = dSame <= 1e-9 && r.mode == s.mode &&
                       r.warnings == s.warnings &&
                       near(r.horizonDistanceM, s.horizonDistanceM, 1e-6) &&
                       near(r.effectiveHeightM, s.effectiveHeightM, 1e-9) &&
                       std::abs(r.deltaHM - s.deltaHM) <= 1e-9;
    EXPECT_TRUE(agree) << "cell at " << distance << " m: loss " << r.lossDb
                       << " dB, the whole profile's " << s.lossDb << " dB";
    t.same += agree ? 1 : 0;
  }
}

TEST(ItmRadial, EqualsPointToPointAlongRadials) {
  const Case cases[] = {
      {"fractal hills, low receiver", Fractal(12, 150, 200, 0, 1), 30, 30, 2,
       900},
      {"fractal mountains to 160 km, 90 m steps",
       Fractal(14, 900, 600, 0.002, 2), 90, 50, 10, 150},
      {"fractal plain, high masts", Fractal(12, 20, 50, 0, 3), 30, 200, 30,
       2000},
      {"sea level", Shape(30e3, [](double) { return 0.0; }), 30, 20, 2, 450},
      {"one ridge, then a valley",
       Shape(40e3,
             [](double x) {
               return 300 * std::exp(-std::pow((x - 8e3) / 1500, 2)) + 100 -
                      0.002 * x;
             }),
       30, 10, 1.5, 100},
      {"rising slope, rough, 1 m masts", Fractal(12, 60, 10, 0.01, 4), 30, 1, 1,
       5000},
  };
  Tally total;
  for (const Case &c : cases) {
    Tally t;
    Sweep(c, t);
    std::printf("%-45s cells %5zu  same heights: %zu the same, worst %.1e "
                "dB; path's positions: worst %.2f dB, %.2f %% within 1 dB, "
                "%.2f %% within 3 dB\n",
                c.ground, t.cells, t.same, t.worstSame, t.worstPath,
                100.0 * double(t.pathWithin1) / double(t.cells),
                100.0 * double(t.pathWithin3) / double(t.cells));
    total.cells += t.cells;
    total.same += t.same;
    total.pathWithin1 += t.pathWithin1;
    total.pathWithin3 += t.pathWithin3;
  }
  const auto share = [&](std::size_t n) {
    return double(n) / double(total.cells);
  };
  std::printf("all %zu cells: %zu the same over the same heights; over "
              "path's positions %.2f %% within 1 dB, %.2f %% within 3 dB\n",
              total.cells, total.same, 100 * share(total.pathWithin1),
              100 * share(total.pathWithin3));
  EXPECT_GE(share(total.pathWithin1), 0.95);
  EXPECT_GE(share(total.pathWithin3), 0.99);
}

TEST(ItmRadial, NeedsTheItmLink) {
  coverage::ItmRadial radial;
  EXPECT_THROW(radial.Reset(coverage::SiteRadials{}), std::invalid_argument);
}

} // namespace
