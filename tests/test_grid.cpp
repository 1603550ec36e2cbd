// Exhaustive checks over the whole search grid: the grid's closed form, the
// accuracy of log10 there, the monotone logarithms the fast search relies
// on, and the fast search against the walk, and its cost, on every target
// that decides a stop.

#include "Mpfr.h"
#include "engine/LinkBudget.h"
#include "rtl/Convert.h"
#include "rtl/Exceptions.h"
#include "rtl/Log10.h"
#include "rtl/Numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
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

namespace {

// The walk's answer for any target, from the walked logarithms: with them
// sorted (checked above) it is the first grid value the walk stops at,
// found by bisection, or the cap.
float WalkAnswer(float target) {
  const WalkedGrid &g = Walked();
  const auto belowCap = g.log.end() - 1;
  const auto it = std::partition_point(g.log.begin(), belowCap, [&](float log) {
    return !WalkStops(target, log);
  });
  return g.x[static_cast<std::size_t>(it - g.log.begin())];
}

// The last target the walk stops at a grid value with this logarithm.
float LastTargetStoppingAt(float log) {
  float target = static_cast<float>(log + 0.00001L);
  while (!WalkStops(target, log))
    target = std::nextafter(target, -HUGE_VALF);
  while (WalkStops(std::nextafter(target, HUGE_VALF), log))
    target = std::nextafter(target, HUGE_VALF);
  return target;
}

float Up(float f) { return std::nextafter(f, HUGE_VALF); }
float Down(float f) { return std::nextafter(f, -HUGE_VALF); }

// For every grid value that some target stops at: the first, a middle and
// the last such target and the one before the last; the two after the last,
// which stop at the next value (or run to the cap past the last value); and
// the targets around the naive boundary log + 1e-5.
const std::vector<float> &StratifiedTargets() {
  static const std::vector<float> all = [] {
    const WalkedGrid &g = Walked();
    std::vector<float> targets;
    float previousLast = -HUGE_VALF;
    for (std::size_t i = 0; i + 1 < g.x.size(); ++i) {
      if (i > 0 && g.log[i] == g.log[i - 1])
        continue;
      const float last = LastTargetStoppingAt(g.log[i]);
      const float first = Up(previousLast);
      const float middle =
          static_cast<float>((static_cast<rtl::Extended>(first) + last) / 2);
      const float naive = static_cast<float>(g.log[i] + 0.00001L);
      targets.insert(targets.end(),
                     {first, middle, Down(last), last, Up(last), Up(Up(last)),
                      Down(naive), naive, Up(naive)});
      previousLast = last;
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    return targets;
  }();
  return all;
}

} // namespace

TEST(Grid, SearchAgreesWithTheWalkOnEveryStopAndWithinFourLogarithms) {
  const std::vector<float> &targets = StratifiedTargets();
  std::size_t mismatches = 0;
  std::size_t costly = 0;
  std::size_t bisected = 0;
  std::vector<std::size_t> histogram(5);
  for (const float target : targets) {
    const float expected = WalkAnswer(target);
    SearchCost cost;
    const float found = SearchDistance(target, &cost);
    if (found != expected && ++mismatches < 10)
      ADD_FAILURE() << "target " << target << ": " << found << " vs "
                    << expected;
    if (cost.logarithms >= histogram.size())
      histogram.resize(cost.logarithms + 1);
    ++histogram[cost.logarithms];
    bisected += cost.bisected;
    if (cost.logarithms > 4 && ++costly < 10)
      ADD_FAILURE() << "target " << target << " took " << cost.logarithms
                    << " logarithms";
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(costly, 0u);

  std::string counts;
  for (std::size_t n = 0; n < histogram.size(); ++n)
    counts += " " + std::to_string(n) + ":" + std::to_string(histogram[n]);
  std::cout << targets.size() << " targets; logarithms per search" << counts
            << "; fell back to bisection: " << bisected << "\n";
  RecordProperty("targets", static_cast<int>(targets.size()));
  RecordProperty("logarithms", counts);
  RecordProperty("bisected", static_cast<int>(bisected));
}

TEST(Grid, SearchAgreesWithTheWalkAtTheEndsOfTheGrid) {
  const float floor = LastTargetStoppingAt(0);
  const float cap = Up(LastTargetStoppingAt(Walked().log.end()[-2]));
  const struct {
    float target;
    const char *why;
  } cases[] = {
      {-HUGE_VALF, "stops at once"},
      {-FLT_MAX, "stops at once"},
      {-0.0f, "stops at once"},
      {floor, "the last target that stops at 1"},
      {Up(floor), "the first that goes on"},
      {Down(cap), "the last that stops below the cap"},
      {cap, "the first that runs to the cap"},
      {FLT_MAX, "far past the cap"},
      {HUGE_VALF, "never stops"},
  };
  for (const auto &c : cases) {
    SearchCost cost;
    EXPECT_EQ(SearchDistance(c.target, &cost),
              SearchDistanceByWalking(c.target))
        << c.target << ", " << c.why;
    EXPECT_LE(cost.logarithms, 4u) << c.target << ", " << c.why;
  }
  EXPECT_THROW(SearchDistance(NAN), rtl::EInvalidOp);
  EXPECT_THROW(SearchDistanceFromGuess(NAN, 1), rtl::EInvalidOp);
}

// The probes and the bisection behind the estimate, from guesses the
// estimate never makes.
TEST(Grid, AnyGuessGivesTheWalksAnswer) {
  const WalkedGrid &g = Walked();
  const std::size_t size = GridSize();
  const std::vector<float> &targets = StratifiedTargets();
  std::size_t mismatches = 0;
  for (std::size_t t = 0; t < targets.size(); t += 997) {
    const float target = targets[t];
    const float expected = WalkAnswer(target);
    const std::size_t answer = static_cast<std::size_t>(
        std::lower_bound(g.x.begin(), g.x.end(), expected) - g.x.begin());
    const struct {
      std::size_t guess;
      std::size_t maxLogarithms; // 0: no bound, the guess is far
    } guesses[] = {
        {answer, 2},          {answer + 1, 3}, {answer - 1, 3},
        {answer + 2, 4},      {answer - 2, 4}, {0, 0},
        {size / 2, 0},        {size - 1, 0},   {size, 0},
        {~std::size_t{0}, 0},
    };
    for (const auto &guess : guesses) {
      SearchCost cost;
      const float found = SearchDistanceFromGuess(target, guess.guess, &cost);
      if (found != expected && ++mismatches < 10)
        ADD_FAILURE() << "target " << target << " from index " << guess.guess
                      << ": " << found << " vs " << expected;
      if (guess.maxLogarithms != 0 && answer < size) {
        EXPECT_LE(cost.logarithms, guess.maxLogarithms)
            << "target " << target << " from index " << guess.guess;
        EXPECT_FALSE(cost.bisected)
            << "target " << target << " from index " << guess.guess;
      }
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
