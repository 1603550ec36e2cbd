#include "Output.h"

#include <cerrno>

namespace cli {

bool Output::Flush() {
  if (errno_ == 0) {
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, used_, file_) != used_ ||
        std::fflush(file_) != 0)
      errno_ = errno != 0 ? errno : EIO;
  }
  used_ = 0;
  if (buffer_.size() > 2 * kFlushAt) { // after a text longer than the buffer
    buffer_.resize(2 * kFlushAt);
    buffer_.shrink_to_fit();
  }
  return errno_ == 0;
}

} // namespace cli
