/*
 * Formats durations and the end-of-run summary, and draws a progress line on standard error that
 * overwrites itself. Each Update rewrites the line after a carriage return, throttled by elapsed
 * time. Clear erases it so that later messages start on an empty line. shown_ gates drawing, and
 * drawn_ records whether anything is on screen, so Clear does nothing if Update never drew.
 */
#include "Progress.h"

#include "cli/common/Program.h"

#include <cmath>
#include <cstdio>

namespace cli {

namespace {

// Redraws a terminal takes without flicker, and a pause before the first
// so that a quick run draws none.
constexpr double kRedrawSeconds = 0.25;
constexpr double kFirstDrawSeconds = 0.5;
// Below this share the estimate would be a guess.
constexpr double kEstimateFrom = 0.01;

} // namespace

// Rounding can cross a unit boundary without switching units. 59.96 gives "60.0 s", 125.4 gives "2
// min 05 s", 3599.6 gives "60 min 00 s" and 3600 gives "1 h 00 min".
std::string DurationText(double seconds) {
  char text[64];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 3600) {
    const long whole = std::lround(seconds);
    std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
  } else {
    const long minutes = std::lround(seconds / 60);
    std::snprintf(text, sizeof text, "%ld h %02ld min", minutes / 60,
                  minutes % 60);
  }
  return text;
}

void ProgressLine::Update(double fraction) {
  if (!shown_)
    return;
  const double elapsed = clock_.Seconds();
  // Nothing is drawn in the first half second, and after that at most once every quarter second.
  if (elapsed < kFirstDrawSeconds || elapsed - lastDrawn_ < kRedrawSeconds)
    return;
  lastDrawn_ = elapsed;
  // The fraction is clamped to 0..1, so a caller overshooting never prints more than 100 % or a
  // negative estimate.
  fraction = std::fmin(std::fmax(fraction, 0.0), 1.0);
  char percent[16];
  std::snprintf(percent, sizeof percent, "%3.0f %%",
                std::floor(fraction * 100));
  std::string line = std::string("\r") + kProgramName +
                     ": coverage: " + percent + ", " + DurationText(elapsed);
  // The time left assumes a steady rate: after 10 s at 0.25 done, 10 × 0.75 / 0.25 gives about 30
  // s left.
  if (fraction >= kEstimateFrom)
    line += ", about " + DurationText(elapsed * (1 - fraction) / fraction) +
            " left";
  // Erasing to the end of the line removes what is left of a longer previous line.
  line += "\x1b[K";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!drawn_)
    return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

std::string Summary(const coverage::Map &map, double seconds) {
  std::size_t cells = 0, reached = 0;
  // With server counts (several sites) a cell counts as reached when any server reaches it.
  // Otherwise its level is compared with the sensitivity; for example, 3 reached out of 4 cells
  // with a value prints "75.0".
  const bool counted = !map.servers.empty();
  for (std::size_t i = 0; i < map.receivedDbm.size(); ++i) {
    const float level = map.receivedDbm[i];
    if (level == coverage::kNoData)
      continue;
    ++cells;
    if (counted ? map.servers[i] > 0 : level >= map.sensitivityDbm)
      ++reached;
  }
  char share[32];
  std::snprintf(share, sizeof share, "%.1f",
                cells ? 100.0 * double(reached) / double(cells) : 0.0);
  return std::to_string(cells) + " cells, " + share +
         " % at or above the sensitivity, in " + DurationText(seconds);
}

} // namespace cli
