/*
 * Parses --sweep NAME=START:STOP:STEP into exact integers at one common decimal scale, so stepping
 * never accumulates rounding. All three parts are rescaled to the finest scale of the three:
 * "0:30:0.5" gives scale 1, start 0, stop 300, step 5 and 61 values. ValueText works out start + k
 * × step in integers and writes it back as the shortest plain decimal.
 */
#include "Sweep.h"

#include "cli/common/Figures.h"

#include <algorithm>

namespace cli {

namespace {

// A decimal as digits and a count of fraction digits.
struct Decimal {
  SweepInt digits = 0;
  int scale = 0;
  // Further digits are still counted and the scale still grows, so the parse succeeds but Rescale
  // then refuses the value.
  bool tooLong = false; // more than kMaxSweepDigits digits: digits not kept
};

// Plain decimals only: an optional sign, digits, an optional fraction.
bool ParseDecimal(const std::string &text, Decimal &out) {
  std::size_t i = 0;
  bool negative = false;
  // Accepts '+' or '-', one '.' and digits only; no exponent, so "1e3" returns false.
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  int digits = 0;
  bool fraction = false;
  Decimal d;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !fraction) {
      fraction = true;
    } else if (c >= '0' && c <= '9') {
      if (++digits > kMaxSweepDigits)
        d.tooLong = true;
      else
        d.digits = d.digits * 10 + (c - '0');
      d.scale += fraction ? 1 : 0;
    } else {
      return false;
    }
  }
  // Rejects an empty text, a lone sign and a lone '.'.
  if (digits == 0)
    return false;
  if (negative)
    d.digits = -d.digits;
  out = d;
  return true;
}

// 10^kMaxSweepDigits: below it, a difference of two values and a value
// times ten stay far inside SweepInt.
constexpr SweepInt kSweepLimit = [] {
  SweepInt limit = 1;
  for (int i = 0; i < kMaxSweepDigits; ++i)
    limit *= 10;
  return limit;
}();

// The value at a larger scale; false when it would need more digits than a
// sweep may have.
bool Rescale(const Decimal &d, int scale, SweepInt &value) {
  if (d.tooLong)
    return false;
  value = d.digits;
  for (int s = d.scale; s < scale; ++s) {
    value *= 10;
    // The unscaled value is already below the limit, so only each multiplication needs checking.
    if (value >= kSweepLimit || value <= -kSweepLimit)
      return false;
  }
  return true;
}

std::string ToText(SweepInt value, int scale) {
  const bool negative = value < 0;
  SweepUInt magnitude =
      negative ? -static_cast<SweepUInt>(value) : static_cast<SweepUInt>(value);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  // Pads with leading zeros so a digit stays before the point: 5 at scale 1 becomes "05", then
  // "0.5".
  while (static_cast<int>(digits.size()) <= scale)
    digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  if (scale > 0) {
    digits.insert(digits.size() - scale, 1, '.');
    // Drops trailing fraction zeros and a bare point: 10 at scale 1 gives "1.0", then "1.", then
    // "1".
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.back() == '.')
      digits.pop_back();
  }
  return (negative ? "-" : "") + digits;
}

} // namespace

Sweep Sweep::Parse(const std::string &sweepText) {
  const std::string where = "--sweep " + sweepText + ": ";
  const std::size_t equals = sweepText.find('=');
  if (equals == std::string::npos)
    throw UsageError(where + "expected NAME=START:STOP:STEP");
  Sweep sweep;
  sweep.figure_ = FigureIndex(sweepText.substr(0, equals));
  if (sweep.figure_ < 0)
    throw UsageError(where + "unknown figure '" + sweepText.substr(0, equals) +
                     "'");

  Decimal parts[3];
  std::size_t from = equals + 1;
  for (int i = 0; i < 3; ++i) {
    const std::size_t colon = sweepText.find(':', from);
    const bool last = i == 2;
    // The first two parts must end at a colon and the third must reach the end, so "1:2" and
    // "1:2:3:4" are both refused.
    if (last != (colon == std::string::npos))
      throw UsageError(where + "expected NAME=START:STOP:STEP");
    // For the third part colon is npos, so substr takes the rest of the text.
    const std::string text = sweepText.substr(from, colon - from);
    if (!ParseDecimal(text, parts[i])) {
      std::string message = where;
      message += "'";
      message += text;
      message += "' is not a plain decimal number";
      throw UsageError(message);
    }
    from = colon + 1;
  }
  sweep.scale_ = std::max({parts[0].scale, parts[1].scale, parts[2].scale});
  SweepInt stop = 0;
  if (!Rescale(parts[0], sweep.scale_, sweep.start_) ||
      !Rescale(parts[1], sweep.scale_, stop) ||
      !Rescale(parts[2], sweep.scale_, sweep.step_))
    throw UsageError(where + "a value needs more than " +
                     std::to_string(kMaxSweepDigits) +
                     " digits at the finest scale of the three");
  if (sweep.step_ == 0)
    throw UsageError(where + "the step is 0");
  const SweepInt span = stop - sweep.start_;
  // A span of 0 is allowed with either step sign and gives one value.
  if ((span < 0) != (sweep.step_ < 0) && span != 0)
    throw UsageError(where + "the step leads away from the stop value");
  // Integer division stops at the last value not past the stop: 433:2400:50 gives 1967 / 50 + 1 =
  // 40 values, ending at 2383.
  const SweepInt count = span / sweep.step_ + 1;
  constexpr SweepInt kMaxCount = SweepInt{1} << 40;
  if (count > kMaxCount)
    throw UsageError(where + "too many values");
  sweep.count_ = static_cast<std::uint64_t>(count);
  return sweep;
}

std::string Sweep::ValueText(std::uint64_t k) const {
  // start + k × step stays below the limit because both ends lie between start and stop.
  return ToText(start_ + static_cast<SweepInt>(k) * step_, scale_);
}

} // namespace cli
