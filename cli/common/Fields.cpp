#include "Fields.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>

namespace cli {

void PutCsv(Output &out, std::string_view field) {
  bool quote = false;
  for (const char c : field)
    quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
  if (!quote) {
    out.Put(field);
    return;
  }
  out.Put('"');
  for (const char c : field) {
    if (c == '"')
      out.Put('"');
    out.Put(c);
  }
  out.Put('"');
}

namespace {

// Reads "[-]D.D" of at most 15 digits as from_chars would, only sooner: the
// digits as a whole number and the power of ten of the fraction are exact
// doubles, so their quotient is the correctly rounded value, and it cannot
// be a tie (a tie would be exact). False for any other text.
bool ReadShortDecimal(std::string_view text, double &value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3, 1e4,  1e5,
                                       1e6,  1e7,  1e8,  1e9, 1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15};
  constexpr int kMaxDigits = 15;
  const bool negative = !text.empty() && text[0] == '-';
  long long digits = 0;
  int count = 0;
  int fraction = -1; // digits after the point; -1 before it
  for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && fraction < 0) {
      fraction = 0;
    } else if (c >= '0' && c <= '9' && count < kMaxDigits) {
      digits = digits * 10 + (c - '0');
      ++count;
      fraction += fraction >= 0 ? 1 : 0;
    } else {
      return false;
    }
  }
  if (fraction <= 0 || count == fraction) // no fraction, or no whole part
    return false;
  const double magnitude = static_cast<double>(digits) / kPowers[fraction];
  value = negative ? -magnitude : magnitude;
  return true;
}

} // namespace

void PutJsonNumber(Output &out, std::string_view text) {
  const char *end = text.data() + text.size();
  long long integer = 0;
  const auto whole = std::from_chars(text.data(), end, integer);
  char digits[64];
  if (whole.ec == std::errc() && whole.ptr == end) {
    const auto written = std::to_chars(digits, std::end(digits), integer);
    out.Put(std::string_view(digits,
                             static_cast<std::size_t>(written.ptr - digits)));
    return;
  }
  double real = 0;
  if (!ReadShortDecimal(text, real)) {
    const auto fraction = std::from_chars(text.data(), end, real);
    if (fraction.ec != std::errc() || fraction.ptr != end ||
        !std::isfinite(real)) {
      out.Put("null");
      return;
    }
  }
  const char *written =
      nlohmann::detail::to_chars(digits, std::end(digits), real);
  out.Put(std::string_view(digits, static_cast<std::size_t>(written - digits)));
}

} // namespace cli
