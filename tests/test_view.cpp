// The view's Range header against a file's size: what is clamped, what is
// refused, and the edges of the file.
#include "cli/view/ByteRange.h"

#include <gtest/gtest.h>

namespace {

using view::ByteRange;
using Kind = ByteRange::Kind;

struct Case {
  const char *header;
  std::uint64_t size;
  Kind kind;
  std::uint64_t first, last;
  const char *why;
};

const Case kCases[] = {
    {"", 100, Kind::Whole, 0, 99, "no header: the whole file"},
    {"bytes=0-9", 100, Kind::Part, 0, 9, "a range inside"},
    {"bytes=90-99", 100, Kind::Part, 90, 99, "up to the last byte"},
    {"bytes=90-1000", 100, Kind::Part, 90, 99, "an end past the file, clamped"},
    {"bytes=90-18446744073709551615", 100, Kind::Part, 90, 99,
     "the largest end, clamped"},
    {"bytes=50-", 100, Kind::Part, 50, 99, "open end"},
    {"bytes=-10", 100, Kind::Part, 90, 99, "the last ten bytes"},
    {"bytes=-1000", 100, Kind::Part, 0, 99, "a suffix longer than the file"},
    {"bytes=99-99", 100, Kind::Part, 99, 99, "one byte, the last"},
    {"bytes=100-", 100, Kind::Unsatisfiable, 0, 0, "starts at the end"},
    {"bytes=200-300", 100, Kind::Unsatisfiable, 0, 0, "starts past the end"},
    {"bytes=-0", 100, Kind::Unsatisfiable, 0, 0, "an empty suffix"},
    {"bytes=0-", 0, Kind::Unsatisfiable, 0, 0, "an empty file has no byte"},
    {"bytes=-5", 0, Kind::Unsatisfiable, 0, 0, "nor a last one"},
    {"bytes=9-3", 100, Kind::Malformed, 0, 0, "end before start"},
    {"bytes=0-1,5-6", 100, Kind::Malformed, 0, 0, "several ranges"},
    {"bytes=a-3", 100, Kind::Malformed, 0, 0, "not a number"},
    {"bytes=+1-3", 100, Kind::Malformed, 0, 0, "a sign"},
    {"bytes=18446744073709551616-", 100, Kind::Malformed, 0, 0, "past 64 bits"},
    {"items=0-3", 100, Kind::Malformed, 0, 0, "another unit"},
    {"bytes=", 100, Kind::Malformed, 0, 0, "no range"},
    {"bytes=-", 100, Kind::Malformed, 0, 0, "no bounds"},
};

TEST(ByteRange, ClampsRefusesAndReads) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.why);
    const ByteRange range = view::ParseByteRange(c.header, c.size);
    EXPECT_EQ(range.kind, c.kind) << c.header;
    if (c.kind == Kind::Part || c.kind == Kind::Whole) {
      EXPECT_EQ(range.first, c.first) << c.header;
      EXPECT_EQ(range.last, c.last) << c.header;
      EXPECT_EQ(range.Length(), c.last - c.first + 1) << c.header;
    }
  }
}

TEST(ByteRange, AnEmptyFileWholeIsNoBytes) {
  EXPECT_EQ(view::ParseByteRange("", 0).Length(), 0u);
}

} // namespace
