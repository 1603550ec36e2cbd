#pragma once

#include "Figures.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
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

// Drops a UTF-8 byte order mark from the start of the text.
void DropByteOrderMark(std::string &line);

// A line of nothing but spaces and tabs, which a batch skips.
bool IsBlank(const std::string &line);

// A line with a tab outside double quotes is tab-separated, taken as it
// stands; any other line is comma-separated, with RFC 4180 quotes inside the
// line (a quoted field may hold a tab).
struct SplitLine {
  std::vector<std::string> fields;
  const char *separator = ""; // "tab", "comma", or "" when there is none
};
void SplitFields(const std::string &line, SplitLine &split);

// Where a batch header puts the figures and the other, named columns, which
// records pass on as they are.
struct BatchColumns {
  std::array<std::size_t, kFigureCount> figures{};
  std::vector<std::size_t> passedOn;
  std::vector<std::string> passedOnNames;
  std::size_t count = kFigureCount;
};

// The columns a header line names (figures in any case, '-' or '_'), or
// nothing when no field names a figure: the line is data. Throws UsageError
// for a header that names a figure twice or leaves one out, or whose other
// column takes a name in `taken`.
std::optional<BatchColumns> ReadHeader(const SplitLine &line,
                                       const std::vector<std::string> &taken);

} // namespace cli
