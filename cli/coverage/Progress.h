#pragma once

#include "coverage/Map.h"

#include <chrono>
#include <string>

namespace cli {

// Time since the start of a run, in seconds.
class Stopwatch {
public:
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                         start_)
        .count();
  }

private:
  std::chrono::steady_clock::time_point start_ =
      std::chrono::steady_clock::now();
};

// "2.4 s", "3 min 05 s", "1 h 02 min": a duration as the lines show it.
std::string DurationText(double seconds);

// The line on standard error that follows a run on a terminal: the share
// done, the time so far and an estimate of the time left, redrawn in place
// a few times a second. Does nothing when not shown.
class ProgressLine {
public:
  ProgressLine(bool shown, const Stopwatch &clock)
      : shown_(shown), clock_(clock) {}
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine &) = delete;
  ProgressLine &operator=(const ProgressLine &) = delete;

  // The share done, 0 to 1.
  void Update(double fraction);
  // Erases the line, so that the next message starts a line of its own.
  void Clear();

private:
  bool shown_;
  const Stopwatch &clock_;
  bool drawn_ = false;
  double lastDrawn_ = -1;
};

// "N cells, P % at or above the sensitivity, in T": the cells with a
// value, the share of them a site reaches (its servers band, or the
// received level against the map's sensitivity for one site), and the time.
std::string Summary(const coverage::Map &map, double seconds);

} // namespace cli
