#include "Output.h"

#include <cerrno>

namespace cli {

bool Output::Flush() {
  if (errno_ == 0) {
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) !=
            buffer_.size() ||
        std::fflush(file_) != 0)
      errno_ = errno != 0 ? errno : EIO;
  }
  buffer_.clear();
  return errno_ == 0;
}

} // namespace cli
