#include "LinkBudget.h"

#include "rtl/Log10.h"
#include "rtl/Numeric.h"

#include <cmath>
#include <vector>

using rtl::Extended;
using rtl::Less;
using rtl::Log10;
using rtl::StoreSingle;

TWorkingValues WorkingValues = {};

namespace {

// dB per decade of a field quantity: path loss grows by 20 log10 f.
constexpr float kDecibelsPerDecade = 20.0f;
constexpr double kFreeSpaceConstant = 32.44;
// The double nearest 0.05, carried exactly: not the extended nearest 0.05.
constexpr Extended kTwentieth = static_cast<Extended>(0.05);
constexpr float kKilometresToMetres = 3.0f;
constexpr double kTolerance = 0.00001;
constexpr double kGridStep = 0.1;
constexpr float kCap = 100000.0f;

float NextGridValue(float x) {
  return StoreSingle(static_cast<Extended>(x) + kGridStep);
}

float GridLog(float x) { return StoreSingle(Log10(x)); }

// The walk stops at x once this holds; it is monotone along the grid because
// the single logarithms never decrease there.
bool StopsAt(float target, float logOfX) {
  return Less(static_cast<Extended>(target) - logOfX, kTolerance);
}

// Inside one binade the single sum x + 0.1 always advances by the same
// amount, so the grid is a short list of arithmetic runs.
struct Run {
  std::size_t firstIndex;
  float start;
  float step;
  std::size_t count;
};

struct Grid {
  std::vector<Run> runs;
  std::size_t size = 0; // grid values below the cap
  float cap = 0;
};

Grid BuildGrid() {
  Grid grid;
  float x = 1.0f;
  std::size_t index = 0;
  while (x < kCap) {
    const float step = NextGridValue(x) - x;
    const Extended binadeEnd = std::ldexp(1.0L, std::ilogb(x) + 1);
    // Values start + k*step stay exact while they stay below both limits.
    const Extended limit = std::fmin(binadeEnd, static_cast<Extended>(kCap));
    const auto count = static_cast<std::size_t>(
        std::ceil((limit - static_cast<Extended>(x)) / step));
    grid.runs.push_back({index, x, step, count});
    index += count;
    const float last = static_cast<float>(
        x + static_cast<Extended>(step) * static_cast<Extended>(count - 1));
    x = NextGridValue(last);
  }
  grid.size = index;
  grid.cap = x;
  return grid;
}

const Grid &TheGrid() {
  static const Grid grid = BuildGrid();
  return grid;
}

} // namespace

void ComputeLinkBudget() {
  TWorkingValues &w = WorkingValues;
  w.PowerMargin =
      StoreSingle(static_cast<Extended>(w.TxPower) - w.RxSensitivity);
  w.FreeSpaceLogDistance = StoreSingle(Log10(w.Frequency));
  w.FreeSpaceLogDistance = StoreSingle(
      static_cast<Extended>(kDecibelsPerDecade) * w.FreeSpaceLogDistance);
  w.FreeSpaceLogDistance = StoreSingle(static_cast<Extended>(w.PowerMargin) -
                                       w.FreeSpaceLogDistance);
  w.FreeSpaceLogDistance = StoreSingle(
      static_cast<Extended>(w.FreeSpaceLogDistance) - kFreeSpaceConstant);
  w.FreeSpaceLogDistance = StoreSingle(
      (static_cast<Extended>(w.FreeSpaceLogDistance) + w.TxAntennaGain) +
      w.RxAntennaGain);
  w.ActualLogDistance = StoreSingle(
      static_cast<Extended>(w.FreeSpaceLogDistance) + w.EnvironmentLoss);
  w.FreeSpaceLogDistance = StoreSingle(kTwentieth * w.FreeSpaceLogDistance);
  w.ActualLogDistance = StoreSingle(kTwentieth * w.ActualLogDistance);
  w.FreeSpaceLogDistance = StoreSingle(
      static_cast<Extended>(kKilometresToMetres) + w.FreeSpaceLogDistance);
  w.ActualLogDistance = StoreSingle(static_cast<Extended>(kKilometresToMetres) +
                                    w.ActualLogDistance);
}

std::size_t GridSize() { return TheGrid().size; }

float GridValue(std::size_t index) {
  const Grid &grid = TheGrid();
  if (index >= grid.size)
    return grid.cap;
  std::size_t r = grid.runs.size() - 1;
  while (grid.runs[r].firstIndex > index)
    --r;
  const Run &run = grid.runs[r];
  return static_cast<float>(run.start +
                            static_cast<Extended>(run.step) *
                                static_cast<Extended>(index - run.firstIndex));
}

float SearchDistance(float target) {
  // The first comparison is the walk's own: it fails for a NaN target.
  if (StopsAt(target, GridLog(1.0f)))
    return 1.0f;
  // Invariant: the walk does not stop at lo; it stops at hi or hi is the cap.
  std::size_t lo = 0;
  std::size_t hi = GridSize();
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (StopsAt(target, GridLog(GridValue(mid))))
      hi = mid;
    else
      lo = mid;
  }
  return GridValue(hi);
}

float SearchDistanceByWalking(float target, std::size_t *evaluations) {
  std::size_t count = 0;
  float x = 1.0f;
  while (x < kCap) {
    const float l = GridLog(x);
    ++count;
    if (evaluations)
      *evaluations = count;
    if (StopsAt(target, l))
      return x;
    x = NextGridValue(x);
  }
  return x;
}
