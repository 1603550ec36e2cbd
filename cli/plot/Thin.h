#pragma once

// Part of the plot module, without Qt: a line reduced to what a picture of
// it can show.

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace cli {

// Columns a plot's width is cut into: more than its pixels, so that no
// column spans two of them.
constexpr std::size_t kPlotColumns = 1000;

// Which of `count` points, in order along x, a line through them needs
// when drawn `columns` columns wide over [low, high]: in each column the
// first, the lowest, the highest and the last (the same line, pixel for
// pixel, and no peak lost), in their order; at most 4 a column. x(i) and
// y(i) give point i. Points outside [low, high] or not finite stay, each in
// a column of its own.
template <class X, class Y>
std::vector<std::size_t> ThinnedIndices(std::size_t count, X x, Y y, double low,
                                        double high,
                                        std::size_t columns = kPlotColumns) {
  std::vector<std::size_t> kept;
  if (count <= 4 * columns || !(high > low)) {
    kept.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      kept.push_back(i);
    return kept;
  }
  const double scale = static_cast<double>(columns) / (high - low);
  const auto columnOf = [&](std::size_t i) -> long {
    const double at = std::floor((x(i) - low) * scale);
    return at >= 0 && at < static_cast<double>(columns) ? static_cast<long>(at)
                                                        : -1;
  };
  std::size_t first = 0;
  while (first < count) {
    const long column = columnOf(first);
    std::size_t last = first, lowest = first, highest = first;
    if (column >= 0)
      while (last + 1 < count && columnOf(last + 1) == column) {
        ++last;
        if (y(last) < y(lowest))
          lowest = last;
        if (y(last) > y(highest))
          highest = last;
      }
    // The four in index order, each once.
    std::size_t four[] = {first, lowest, highest, last};
    if (four[1] > four[2])
      std::swap(four[1], four[2]);
    for (const std::size_t i : four)
      if (kept.empty() || kept.back() < i)
        kept.push_back(i);
    first = last + 1;
  }
  return kept;
}

} // namespace cli
