#pragma once

// The upper convex hull of points added from left to right (Andrew's
// monotone chain, one side), each corner with its point's index. Pushing
// costs amortised O(1); both queries are binary searches, O(log n), as the
// edges' slopes fall along the hull.

#include <cstddef>
#include <vector>

namespace coverage {

class UpperHull {
public:
  void Clear() { size_ = 0; }
  // A point right of every point so far.
  void Push(double x, double y, std::size_t i);
  // The corner with the greatest elevation seen back from (x, y), a point
  // right of every corner.
  std::size_t Tangent(double x, double y) const;
  // The corner where y - slope x is greatest.
  std::size_t Extreme(double slope) const;
  std::size_t Size() const { return size_; }
  std::size_t operator[](std::size_t k) const { return corners_[k].i; }

private:
  struct Corner {
    double x, y;
    std::size_t i;
  };
  std::vector<Corner> corners_;
  std::size_t size_ = 0;
};

} // namespace coverage
