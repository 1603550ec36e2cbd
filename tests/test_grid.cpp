// Exhaustive checks over the whole search grid: the grid's closed form, the
// accuracy of log10 there, the monotone logarithms the fast search relies
// on, and the fast search against the walk at every stopping boundary.

#include "Mpfr.h"
#include "engine/LinkBudget.h"
#include "rtl/Convert.h"
#include "rtl/Log10.h"
#include "rtl/Numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

struct WalkedGrid {
  std::vector<float> x; // every grid value, the cap last
  std::vector<float> log;
};

// The grid as the walk produces it, one addition at a time.
const WalkedGrid &Walked() {
  static const WalkedGrid grid = [] {
    WalkedGrid g;
    float x = 1.0f;
    while (true) {
      g.x.push_back(x);
      g.log.push_back(rtl::StoreSingle(rtl::Log10(x)));
      if (!(x < 100000.0f))
        break;
      x = rtl::StoreSingle(static_cast<rtl::Extended>(x) + 0.1);
    }
    return g;
  }();
  return grid;
}

std::uint32_t Bits(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

bool WalkStops(float target, float log) {
  return static_cast<rtl::Extended>(target) - log < 0.00001;
}

} // namespace

TEST(Grid, ClosedFormMatchesTheWalk) {
  const WalkedGrid &g = Walked();
  ASSERT_EQ(g.x.size(), 990554u + 1);
  ASSERT_EQ(GridSize(), 990554u);
  EXPECT_EQ(g.x.back(), 100000.0f);
  EXPECT_EQ(g.x[g.x.size() - 2], 99999.8984375f);
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < g.x.size(); ++i)
    if (GridValue(i) != g.x[i] && ++mismatches < 10)
      ADD_FAILURE() << "index " << i << ": " << GridValue(i) << " vs "
                    << g.x[i];
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(GridValue(1) - GridValue(0), 0.10000002384185791f);
  EXPECT_EQ(GridValue(GridSize() - 1) - GridValue(GridSize() - 2), 0.1015625f);
}

TEST(Grid, Log10MatchesTheCorrectlyRoundedDoubleOnEveryValue) {
  const WalkedGrid &g = Walked();
  Mpfr x(53), log(53);
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < g.x.size(); ++i) {
    mpfr_set_flt(x, g.x[i], MPFR_RNDN);
    mpfr_log10(log, x, MPFR_RNDN);
    const float expected = static_cast<float>(mpfr_get_d(log, MPFR_RNDN));
    if (Bits(expected) != Bits(g.log[i]) && ++mismatches < 10)
      ADD_FAILURE() << "log10(" << g.x[i] << ") = " << g.log[i] << ", want "
                    << expected;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(Grid, LogarithmsNeverDecrease) {
  const WalkedGrid &g = Walked();
  EXPECT_TRUE(std::is_sorted(g.log.begin(), g.log.end()));
}

TEST(Grid, FastSearchAgreesWithTheWalkAtEveryBoundary) {
  const WalkedGrid &g = Walked();
  const std::size_t belowCap = g.x.size() - 1;
  // With the logarithms sorted (checked above) the walk's answer for a
  // target is the first grid value it stops at, found by bisection.
  std::vector<std::size_t> indices(belowCap);
  std::iota(indices.begin(), indices.end(), 0);
  const auto walkAnswer = [&](float target) {
    const auto it = std::partition_point(
        indices.begin(), indices.end(),
        [&](std::size_t i) { return !WalkStops(target, g.log[i]); });
    return g.x[it - indices.begin()];
  };

  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < belowCap; ++i) {
    if (i > 0 && g.log[i] == g.log[i - 1])
      continue;
    const float boundary = static_cast<float>(g.log[i] + 0.00001L);
    for (const float target : {std::nextafter(boundary, -HUGE_VALF), boundary,
                               std::nextafter(boundary, HUGE_VALF)}) {
      const float expected = walkAnswer(target);
      if (SearchDistance(target) != expected && ++mismatches < 10)
        ADD_FAILURE() << "target " << target << ": " << SearchDistance(target)
                      << " vs " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(Grid, WalkAndFastSearchAgreeOnSpreadTargets) {
  for (const float target :
       {0.5f, 1.0f, 1.5f, 2.0f, 2.7f, 3.3f, 4.0f, 4.5f, 4.99999952f, 5.0f}) {
    EXPECT_EQ(SearchDistance(target), SearchDistanceByWalking(target))
        << target;
  }
}

TEST(Grid, EveryGridValueFormatsAsTheNearestWholeNumberHalvesUp) {
  const WalkedGrid &g = Walked();
  std::size_t mismatches = 0;
  for (const float x : g.x)
    if (rtl::FloatToStrFixed0(x) != std::to_string(std::llround(x)) &&
        ++mismatches < 10)
      ADD_FAILURE() << x;
  EXPECT_EQ(mismatches, 0u);
}
