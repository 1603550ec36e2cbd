#pragma once

#include <stdexcept>
#include <string>

namespace path {

// Every failure of a path: bad input, a DEM that cannot be read, a sample
// without ground height. The message is complete; callers print it as is.
class Error : public std::runtime_error {
public:
  explicit Error(const std::string &message) : std::runtime_error(message) {}
};

} // namespace path
