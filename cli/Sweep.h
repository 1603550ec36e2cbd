#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace cli {

// A usage error: the message says what is wrong; the program exits 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One figure stepped from START to STOP. Values are worked as exact decimals
// (scaled integers), so a 0.1 step gives "0.3", never a binary neighbour.
class Sweep {
public:
  // "NAME=START:STOP:STEP"; throws UsageError.
  static Sweep Parse(const std::string &spec);

  int Figure() const { return figure_; } // index in field order
  std::uint64_t Count() const { return count_; }
  // The k-th value as decimal text, trailing zeros dropped: "433", "0.3".
  std::string ValueText(std::uint64_t k) const;

private:
  int figure_ = 0;
  __int128 start_ = 0;
  __int128 step_ = 0;
  int scale_ = 0; // fraction digits of start, stop and step
  std::uint64_t count_ = 0;
};

} // namespace cli
