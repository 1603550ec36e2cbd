#include "Log10.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace rtl {

namespace {

void WriteToStderr(const std::string &message) {
  std::fprintf(stderr, "%s\n", message.c_str());
}

Log10ErrorHandler &Handler() {
  static Log10ErrorHandler handler = WriteToStderr;
  return handler;
}

void Report(const char *kind) {
  const std::string message = std::string("log10: ") + kind + " error";
  if (Handler())
    Handler()(message);
}

} // namespace

Log10ErrorHandler SetLog10ErrorHandler(Log10ErrorHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

Extended Log10(double x) {
  if (x == 0) {
    Report("SING");
    return -std::numeric_limits<Extended>::infinity();
  }
  if (x < 0) {
    Report("DOMAIN");
    return std::numeric_limits<Extended>::quiet_NaN();
  }
  return std::log10(static_cast<Extended>(x));
}

} // namespace rtl
