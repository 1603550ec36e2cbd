#pragma once

// The one byte range of an HTTP Range header (RFC 9110, section 14.1.2)
// against a file of a known size: what a map reader asks of a Cloud
// Optimized GeoTIFF. A range whose end runs past the file is clamped to
// it; one that starts at or past the end cannot be satisfied (416).
// Several ranges in one header are not served: a COG reader asks one at a
// time, and a multipart answer would cost a copy for nothing.

#include <cstdint>
#include <string_view>

namespace view {

struct ByteRange {
  enum class Kind {
    Whole,         // no Range header: the whole file, 200
    Part,          // [first, last] within the file, 206
    Unsatisfiable, // 416, with "bytes */SIZE"
    Malformed      // 400: not one "bytes=" range
  };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0, last = 0; // inclusive, for Whole and Part
  std::uint64_t Length() const { return last - first + 1; }
};

// `header` is the Range header's value, empty when there is none.
ByteRange ParseByteRange(std::string_view header, std::uint64_t fileSize);

} // namespace view
