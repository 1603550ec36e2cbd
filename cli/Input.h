#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

constexpr std::size_t kMaxLineBytes = 1 << 20;

// Reads lines of any bytes (NUL included) without holding more than one
// line of at most kMaxLineBytes: a longer line is skipped to its end, so
// memory stays flat whatever the input.
class LineReader {
public:
  enum class Result { Line, TooLong, End, ReadError };
  explicit LineReader(std::FILE *file) : file_(file) {}
  // The next line without its "\n" or "\r\n".
  Result Next(std::string &line);
  int Errno() const { return errno_; }

private:
  bool Fill();
  std::FILE *file_;
  std::vector<char> buffer_ = std::vector<char>(1 << 16);
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool eof_ = false;
  int errno_ = 0;
};

// A line with a tab is tab-separated, taken as it stands; any other line is
// comma-separated, with RFC 4180 quotes inside the line. An empty line has
// no fields.
struct SplitLine {
  std::vector<std::string> fields;
  const char *separator; // "tab" or "comma"
};
SplitLine SplitFields(const std::string &line);

} // namespace cli
