#include "ByteRange.h"

#include <charconv>

namespace view {

namespace {

// A run of digits, the whole text; nothing for an empty text, a sign or a
// number past 64 bits.
bool Digits(std::string_view text, std::uint64_t &value) {
  if (text.empty() || text.front() < '0' || text.front() > '9')
    return false;
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

} // namespace

ByteRange ParseByteRange(std::string_view header, std::uint64_t fileSize) {
  ByteRange range;
  if (header.empty()) {
    // For an empty file last wraps and Length() is 0, as it should be.
    range.last = fileSize - 1;
    return range;
  }
  range.kind = ByteRange::Kind::Malformed;
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit)
    return range;
  const std::string_view spec = header.substr(kUnit.size());
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos)
    return range;
  const std::string_view from = spec.substr(0, dash),
                         to = spec.substr(dash + 1);
  std::uint64_t first = 0, last = 0;
  if (from.empty()) {
    // "-N": the last N bytes; all of them when the file is shorter.
    if (!Digits(to, last))
      return range;
    if (last == 0 || fileSize == 0) {
      range.kind = ByteRange::Kind::Unsatisfiable;
      return range;
    }
    range.kind = ByteRange::Kind::Part;
    range.first = last >= fileSize ? 0 : fileSize - last;
    range.last = fileSize - 1;
    return range;
  }
  if (!Digits(from, first) || (!to.empty() && !Digits(to, last)) ||
      (!to.empty() && last < first))
    return range;
  if (first >= fileSize) {
    range.kind = ByteRange::Kind::Unsatisfiable;
    return range;
  }
  range.kind = ByteRange::Kind::Part;
  range.first = first;
  range.last = to.empty() || last >= fileSize ? fileSize - 1 : last;
  return range;
}

} // namespace view
