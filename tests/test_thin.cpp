// The thinning of a plot's lines against the line itself: in every column
// the thinned line reaches the same lowest and highest point, starts and
// ends where the line does, and keeps at most four points.

#include "cli/plot/Thin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Line {
  std::vector<double> x, y;
};

// n points from 0 to 100 along x, with heights from `height`.
Line Make(std::size_t n, const std::function<double(std::size_t)> &height) {
  Line line;
  for (std::size_t i = 0; i < n; ++i) {
    line.x.push_back(100.0 * static_cast<double>(i) /
                     static_cast<double>(n - 1));
    line.y.push_back(height(i));
  }
  return line;
}

struct Extremes {
  double low = HUGE_VAL, high = -HUGE_VAL;
  std::size_t first = SIZE_MAX, last = 0, count = 0;
};

// Per column of [0, 100]: its extremes over the given points.
std::map<long, Extremes> Columns(const Line &line,
                                 const std::vector<std::size_t> &points) {
  std::map<long, Extremes> columns;
  for (const std::size_t i : points) {
    Extremes &c = columns[static_cast<long>(
        std::floor(line.x[i] * cli::kPlotColumns / 100))];
    c.low = std::min(c.low, line.y[i]);
    c.high = std::max(c.high, line.y[i]);
    c.first = std::min(c.first, i);
    c.last = std::max(c.last, i);
    ++c.count;
  }
  return columns;
}

TEST(Thinning, KeepsEveryColumnsExtremesAndEnds) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 5);
  const struct {
    const char *why;
    std::size_t n;
    std::function<double(std::size_t)> height;
  } cases[] = {
      {"noise on hills: a different extreme in every column", 1'000'000,
       [&](std::size_t i) {
         return 200 * std::sin(static_cast<double>(i) / 5e4) + noise(random);
       }},
      {"one-sample spikes on flat ground must not disappear", 1'000'000,
       [](std::size_t i) { return i % 99'991 == 0 ? 150.0 : 0.0; }},
      {"a step inside a column keeps both levels", 100'003,
       [](std::size_t i) { return i < 50'000 ? 1.0 : 2.0; }},
      {"a line short enough for the picture stays whole", 4 * cli::kPlotColumns,
       [](std::size_t i) { return static_cast<double>(i % 7); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    const Line line = Make(c.n, c.height);
    const std::vector<std::size_t> kept = cli::ThinnedIndices(
        c.n, [&](std::size_t i) { return line.x[i]; },
        [&](std::size_t i) { return line.y[i]; }, 0, 100);
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), c.n - 1);
    if (c.n <= 4 * cli::kPlotColumns) {
      EXPECT_EQ(kept.size(), c.n);
    }
    std::vector<std::size_t> all(c.n);
    for (std::size_t i = 0; i < c.n; ++i)
      all[i] = i;
    const std::map<long, Extremes> whole = Columns(line, all);
    const std::map<long, Extremes> thin = Columns(line, kept);
    ASSERT_EQ(thin.size(), whole.size());
    for (const auto &[column, extremes] : whole) {
      const Extremes &t = thin.at(column);
      EXPECT_EQ(t.low, extremes.low) << "column " << column;
      EXPECT_EQ(t.high, extremes.high) << "column " << column;
      EXPECT_EQ(t.first, extremes.first) << "column " << column;
      EXPECT_EQ(t.last, extremes.last) << "column " << column;
      EXPECT_LE(t.count, 4u) << "column " << column;
    }
  }
}

// Points no column can place (outside the range, x not a number) are drawn
// as they are, not merged into a neighbour's column.
TEST(Thinning, KeepsPointsNoColumnHolds) {
  Line line = Make(100'000, [](std::size_t) { return 1.0; });
  line.x[500] = -3;
  line.x[600] = NAN;
  const std::vector<std::size_t> kept = cli::ThinnedIndices(
      line.x.size(), [&](std::size_t i) { return line.x[i]; },
      [&](std::size_t i) { return line.y[i]; }, 0, 100);
  for (const std::size_t i : {499u, 500u, 501u, 599u, 600u, 601u})
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), i)) << i;
  EXPECT_LT(kept.size(), 2100u); // two a column of a flat line, and those
}

} // namespace
