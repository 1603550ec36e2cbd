#pragma once

#include "Numeric.h"

#include <functional>
#include <string>

namespace rtl {

// Receives "log10: SING error" or "log10: DOMAIN error" before Log10 returns.
// The window shows it in a box, the command line prints it.
using Log10ErrorHandler = std::function<void(const std::string &message)>;

// Installs the handler and returns the previous one. The default writes the
// message to standard error.
Log10ErrorHandler SetLog10ErrorHandler(Log10ErrorHandler handler);

// Base-10 logarithm of a double, accurate to extended precision. Zero of
// either sign reports SING and gives minus infinity; a negative argument
// reports DOMAIN and gives a NaN.
Extended Log10(double x);

} // namespace rtl
