#pragma once

#include "cli/common/Program.h"

#include <cstdint>
#include <string>

namespace cli {

// Wide enough for any sweep value: at most kMaxSweepDigits digits at the
// sweep's common scale, so that no sum or difference can overflow.
__extension__ typedef __int128 SweepInt;
__extension__ typedef unsigned __int128 SweepUInt;
constexpr int kMaxSweepDigits = 36;

// One figure stepped from START to STOP. Values are worked as exact decimals
// (scaled integers), so a 0.1 step gives "0.3", never a binary neighbour.
class Sweep {
public:
  // "NAME=START:STOP:STEP"; throws UsageError.
  static Sweep Parse(const std::string &sweepText);

  int Figure() const { return figure_; } // index in field order
  std::uint64_t Count() const { return count_; }
  // The k-th value as decimal text, trailing zeros dropped: "433", "0.3".
  std::string ValueText(std::uint64_t k) const;

private:
  int figure_ = 0;
  SweepInt start_ = 0;
  SweepInt step_ = 0;
  int scale_ = 0; // fraction digits of start, stop and step
  std::uint64_t count_ = 0;
};

} // namespace cli
