#include "UpperHull.h"

namespace coverage {

void UpperHull::Push(double x, double y, std::size_t i) {
  // A corner on or below the line from its left neighbour to the new point
  // is a corner no longer.
  while (size_ >= 2) {
    const Corner &a = corners_[size_ - 2], &b = corners_[size_ - 1];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0)
      break;
    --size_;
  }
  if (size_ == corners_.size())
    corners_.push_back({x, y, i});
  else
    corners_[size_] = {x, y, i};
  ++size_;
}

// Along the hull the elevation rises to the tangent's corner and falls
// after it.
std::size_t UpperHull::Tangent(double x, double y) const {
  std::size_t lo = 0, hi = size_ - 1;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const Corner &a = corners_[mid], &b = corners_[mid + 1];
    // (b.y - y) / (x - b.x) >= (a.y - y) / (x - a.x), both left of x.
    if ((b.y - y) * (x - a.x) >= (a.y - y) * (x - b.x))
      lo = mid + 1;
    else
      hi = mid;
  }
  return corners_[lo].i;
}

// The edges' slopes fall along the hull.
std::size_t UpperHull::Extreme(double slope) const {
  std::size_t lo = 0, hi = size_ - 1;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const Corner &a = corners_[mid], &b = corners_[mid + 1];
    if (b.y - a.y >= slope * (b.x - a.x))
      lo = mid + 1;
    else
      hi = mid;
  }
  return corners_[lo].i;
}

} // namespace coverage
