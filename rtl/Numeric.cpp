#include "Numeric.h"

#include "Exceptions.h"

#include <cmath>

namespace rtl {

float StoreSingle(Extended value) {
  const float stored = static_cast<float>(value);
  if (std::isinf(stored) && std::isfinite(value))
    throw EOverflow();
  return stored;
}

bool Less(Extended a, Extended b) {
  if (std::isnan(a) || std::isnan(b))
    throw EInvalidOp();
  return a < b;
}

} // namespace rtl
