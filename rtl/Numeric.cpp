#include "Numeric.h"

#include "Exceptions.h"

namespace rtl {

void ThrowOverflow() { throw EOverflow(); }

void ThrowInvalidOp() { throw EInvalidOp(); }

} // namespace rtl
