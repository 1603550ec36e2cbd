#include "LinkBudget.h"

#include "rtl/Log10.h"
#include "rtl/Numeric.h"

#include <algorithm>
#include <cmath>
#include <optional>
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

// The same rule once the target is known to be a number: the grid's
// logarithms are numbers too, so no comparison can be invalid.
bool StopsAtNumber(float target, float logOfX) {
  return static_cast<Extended>(target) - logOfX < kTolerance;
}

// Inside one binade the single sum x + 0.1 always advances by the same
// amount, so the grid is a short list of arithmetic runs, one per binade.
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
  // The logarithms of the first and the last value below the cap: every
  // search needs both, to fail on a NaN and to bracket its answer.
  float firstLog = 0;
  float lastLog = 0;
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
  grid.firstLog = GridLog(grid.runs.front().start);
  const Run &top = grid.runs.back();
  grid.lastLog = GridLog(
      static_cast<float>(top.start + static_cast<Extended>(top.step) *
                                         static_cast<Extended>(top.count - 1)));
  return grid;
}

const Grid &TheGrid() {
  static const Grid grid = BuildGrid();
  return grid;
}

// The run holding index, stepping from a run near it.
std::size_t RunOf(const Grid &grid, std::size_t index, std::size_t near) {
  std::size_t r = std::min(near, grid.runs.size() - 1);
  while (grid.runs[r].firstIndex > index)
    --r;
  while (r + 1 < grid.runs.size() && grid.runs[r + 1].firstIndex <= index)
    ++r;
  return r;
}

float ValueAt(const Run &run, std::size_t index) {
  return static_cast<float>(run.start +
                            static_cast<Extended>(run.step) *
                                static_cast<Extended>(index - run.firstIndex));
}

// The smallest single logarithm at which the walk stops for this target.
// The stop rule rounds once, in the extended subtraction, so the threshold
// lies within an ulp or two of target - 1e-5 and is found by stepping.
float LeastStoppingLog(float target) {
  float log = static_cast<float>(static_cast<Extended>(target) - kTolerance);
  while (!StopsAtNumber(target, log))
    log = std::nextafter(log, HUGE_VALF);
  while (StopsAtNumber(target, std::nextafter(log, -HUGE_VALF)))
    log = std::nextafter(log, -HUGE_VALF);
  return log;
}

// Finds, from a guess, the first index the walk stops at. The answer lies in
// (lo, hi]: the walk does not stop at lo and stops at hi. Each probe moves
// one bound onto itself and the next probe sits just beyond that bound, so a
// right guess costs two logarithms and a guess one off three; a guess still
// unsettled after four probes hands over to bisection.
std::size_t FindStop(const Grid &grid, float target, std::size_t lo,
                     std::size_t hi, std::size_t guess, std::size_t run,
                     SearchCost *cost) {
  const auto stopsAtIndex = [&](std::size_t index) {
    run = RunOf(grid, index, run);
    if (cost)
      ++cost->logarithms;
    return StopsAtNumber(target, GridLog(ValueAt(grid.runs[run], index)));
  };
  constexpr int kProbes = 4;
  std::size_t probe = std::min(std::max(guess, lo + 1), hi - 1);
  for (int i = 0; i < kProbes && hi - lo > 1; ++i) {
    if (stopsAtIndex(probe))
      hi = probe;
    else
      lo = probe;
    probe = probe == hi ? hi - 1 : lo + 1;
  }
  if (hi - lo > 1 && cost)
    cost->bisected = true;
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (stopsAtIndex(mid))
      hi = mid;
    else
      lo = mid;
  }
  return hi;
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
  return ValueAt(grid.runs[RunOf(grid, index, grid.runs.size() - 1)], index);
}

namespace {

// The walk's answer when it is the first grid value or the cap, decided
// with the grid's own two end logarithms; nothing when it lies between.
std::optional<float> AtAnEnd(const Grid &grid, float target) {
  // The first comparison is the walk's own: it fails for a NaN target.
  if (StopsAt(target, grid.firstLog))
    return grid.runs.front().start;
  if (!StopsAtNumber(target, grid.lastLog))
    return grid.cap;
  return std::nullopt;
}

float SearchInside(const Grid &grid, float target, std::size_t guess,
                   std::size_t run, SearchCost *cost) {
  const std::size_t index =
      FindStop(grid, target, 0, grid.size - 1, guess, run, cost);
  return ValueAt(grid.runs[RunOf(grid, index, run)], index);
}

} // namespace

float SearchDistance(float target, SearchCost *cost) {
  if (cost)
    *cost = SearchCost();
  const Grid &grid = TheGrid();
  if (const std::optional<float> end = AtAnEnd(grid, target))
    return *end;

  // The walk stops at the first x whose single logarithm reaches the least
  // stopping one, that is where log10(x) passes the rounding boundary just
  // below it, at x = 10^boundary. The boundary, halfway between two singles,
  // is exact in double, and the double power is good to an ulp, ten orders
  // finer than the grid; so the first grid value at or above the estimate is
  // the answer unless log10 of a grid value lies within a hair of the
  // boundary, and the probes settle that.
  const float least = LeastStoppingLog(target);
  const double boundary =
      (static_cast<double>(std::nextafter(least, -HUGE_VALF)) + least) / 2;
  const double estimate = std::pow(10.0, boundary);
  const auto binade =
      static_cast<std::size_t>(std::max(0, std::ilogb(estimate)));
  const std::size_t run = std::min(binade, grid.runs.size() - 1);
  const Run &r = grid.runs[run];
  const double steps = std::ceil((estimate - r.start) / r.step);
  const std::size_t guess =
      r.firstIndex +
      (steps <= 0 ? 0 : std::min(r.count, static_cast<std::size_t>(steps)));
  return SearchInside(grid, target, guess, run, cost);
}

float SearchDistanceFromGuess(float target, std::size_t guess,
                              SearchCost *cost) {
  if (cost)
    *cost = SearchCost();
  const Grid &grid = TheGrid();
  if (const std::optional<float> end = AtAnEnd(grid, target))
    return *end;
  return SearchInside(grid, target, guess, grid.runs.size() - 1, cost);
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
