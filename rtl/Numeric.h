#pragma once

// The numeric environment: arithmetic in x87 extended precision, every write
// to a single rounded once (nearest, ties to even), overflow and invalid
// comparisons reported as failures, underflow and inexact results silent.

#include <cmath>
#include <limits>

namespace rtl {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "extended precision needs the x87 80-bit format");
static_assert(std::numeric_limits<float>::is_iec559, "single must be IEEE");

// Raise EOverflow and EInvalidOp: out of line, so that the inline checks
// below stay small.
[[noreturn]] void ThrowOverflow();
[[noreturn]] void ThrowInvalidOp();

// Rounds to single. A finite value that rounds beyond the single range raises
// EOverflow; infinities and NaNs pass silently; tiny values go subnormal or 0.
// Inline: every step of the calculation stores, and the check is one test of
// the rounded value in the common case.
inline float StoreSingle(Extended value) {
  const float stored = static_cast<float>(value);
  if (std::isinf(stored) && std::isfinite(value))
    ThrowOverflow();
  return stored;
}

// a < b, raising EInvalidOp when either side is a NaN.
inline bool Less(Extended a, Extended b) {
  if (std::isnan(a) || std::isnan(b))
    ThrowInvalidOp();
  return a < b;
}

} // namespace rtl
