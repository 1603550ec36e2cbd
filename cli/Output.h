#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace cli {

// Standard output, buffered, remembering the first write error.
class Output {
public:
  explicit Output(std::FILE *file) : file_(file), buffer_(2 * kFlushAt, '\0') {}
  void Put(std::string_view text) {
    if (text.size() > buffer_.size() - used_)
      buffer_.resize(used_ + text.size());
    std::memcpy(&buffer_[used_], text.data(), text.size());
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
  std::FILE *file_;
  std::string buffer_; // used_ bytes of it hold output
  std::size_t used_ = 0;
  int errno_ = 0;
};

} // namespace cli
