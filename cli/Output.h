#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

// Standard output, buffered, remembering the first write error.
class Output {
public:
  explicit Output(std::FILE *file) : file_(file) {
    buffer_.reserve(2 * kFlushAt);
  }
  void Put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushAt)
      Flush();
  }
  // A long run of characters (escapes) flushes too, before the character,
  // so that a line's end never leaves ahead of the text it ends.
  void Put(char c) {
    if (buffer_.size() >= kFlushAt)
      Flush();
    buffer_.push_back(c);
  }
  // Returns false once a write has failed.
  bool Flush();
  bool Failed() const { return errno_ != 0; }
  int Errno() const { return errno_; }

private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  std::FILE *file_;
  std::string buffer_;
  int errno_ = 0;
};

} // namespace cli
