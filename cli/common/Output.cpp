/*
 * Put fills a byte buffer and Flush drains it, shrinking it again after Grow enlarged it. Once a
 * write fails, later output is dropped and the first errno is kept.
 */
#include "Output.h"

#include <cerrno>
#include <utility>

namespace cli {

bool Output::Flush() {
  if (errno_ == 0) {
    // Cleared so that a stale errno is not taken as this write's cause; EIO is used when the call
    // set none.
    errno = 0;
    if (std::fwrite(buffer_.get(), 1, used_, file_) != used_ ||
        std::fflush(file_) != 0)
      errno_ = errno != 0 ? errno : EIO;
  }
  used_ = 0;
  if (capacity_ > kCapacity) { // after a text longer than the buffer
    buffer_.reset(new char[kCapacity]);
    capacity_ = kCapacity;
  }
  return errno_ == 0;
}

void Output::Grow(std::size_t capacity) {
  std::unique_ptr<char[]> larger(new char[capacity]);
  std::memcpy(larger.get(), buffer_.get(), used_);
  buffer_ = std::move(larger);
  capacity_ = capacity;
}

} // namespace cli
