#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace cli {

// Standard output, buffered, remembering the first write error.
class Output {
public:
  explicit Output(std::FILE *file) : file_(file) {}
  void Put(std::string_view text) {
    if (text.size() > capacity_ - used_)
      Grow(used_ + text.size());
    // Not memcpy: an empty view may hold no pointer at all.
    std::copy_n(text.data(), text.size(), buffer_.get() + used_);
    used_ += text.size();
    if (used_ >= kFlushAt)
      Flush();
  }
  // A long run of characters (escapes) flushes too, before the character,
  // so that a line's end never leaves ahead of the text it ends.
  void Put(char c) {
    if (used_ >= kFlushAt)
      Flush();
    buffer_[used_++] = c;
  }
  // Returns false once a write has failed.
  bool Flush();
  bool Failed() const { return errno_ != 0; }
  int Errno() const { return errno_; }

private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  static constexpr std::size_t kCapacity = 2 * kFlushAt;
  void Grow(std::size_t capacity);
  std::FILE *file_;
  // Left uninitialised: a short run touches only the pages it writes.
  std::unique_ptr<char[]> buffer_{new char[kCapacity]};
  std::size_t capacity_ = kCapacity;
  std::size_t used_ = 0; // bytes of the buffer that hold output
  int errno_ = 0;
};

} // namespace cli
