#pragma once

#include <stdexcept>
#include <string>

namespace base {

// Every failure of a path: bad input, a DEM that cannot be read, a sample
// without ground height. The message is complete; callers print it as is.
class Error : public std::runtime_error {
public:
  // Request: the request itself is wrong (a front end's usage error);
  // Terrain: the data could not answer it; Output: a file could not be
  // written; Result: a figure worked out is not a finite number (figures
  // each in range whose sum overflows).
  enum class Cause { Request, Terrain, Output, Result };
  explicit Error(const std::string &message, Cause cause = Cause::Request)
      : std::runtime_error(message), message_(message), cause_(cause) {}
  Cause cause() const { return cause_; }
  // The whole message: what() ends at a NUL byte that a file's text may
  // hold, which a front end escapes instead.
  const std::string &message() const { return message_; }

private:
  std::string message_;
  Cause cause_;
};

} // namespace base
