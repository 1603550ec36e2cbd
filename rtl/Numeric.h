#pragma once

// The numeric environment: arithmetic in x87 extended precision, every write
// to a single rounded once (nearest, ties to even), overflow and invalid
// comparisons reported as failures, underflow and inexact results silent.

#include <limits>

namespace rtl {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "extended precision needs the x87 80-bit format");
static_assert(std::numeric_limits<float>::is_iec559, "single must be IEEE");

// Rounds to single. A finite value that rounds beyond the single range raises
// EOverflow; infinities and NaNs pass silently; tiny values go subnormal or 0.
float StoreSingle(Extended value);

// a < b, raising EInvalidOp when either side is a NaN.
bool Less(Extended a, Extended b);

} // namespace rtl
