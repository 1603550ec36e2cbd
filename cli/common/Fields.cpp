#include "Fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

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

char *JsonRealText(char *first, double value) {
  char *out = first;
  if (std::signbit(value)) {
    *out++ = '-';
    value = -value;
  }
  if (value == 0) {
    std::memcpy(out, "0.0", 3);
    return out + 3;
  }
  // "d.ddde+XX": the digits and the exponent of the first.
  char sci[32];
  const auto [end, ec] =
      std::to_chars(sci, std::end(sci), value, std::chars_format::scientific);
  if (ec != std::errc())
    return nullptr;
  char digits[20];
  int k = 0; // digits
  const char *p = sci;
  for (; p != end && *p != 'e'; ++p)
    if (*p != '.')
      digits[k++] = *p;
  int exponent = 0;
  if (p == end ||
      std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent).ec !=
          std::errc())
    return nullptr;
  const int n = exponent + 1; // the point's place after the first digit
  if (k <= n && n <= 15) {
    out = std::copy(digits, digits + k, out);
    out = std::fill_n(out, n - k, '0');
    return std::copy_n(".0", 2, out);
  }
  if (0 < n && n <= 15) {
    out = std::copy(digits, digits + n, out);
    *out++ = '.';
    return std::copy(digits + n, digits + k, out);
  }
  if (-4 < n && n <= 0) {
    out = std::copy_n("0.", 2, out);
    out = std::fill_n(out, -n, '0');
    return std::copy(digits, digits + k, out);
  }
  *out++ = digits[0];
  if (k > 1) {
    *out++ = '.';
    out = std::copy(digits + 1, digits + k, out);
  }
  const int e = n - 1;
  *out++ = 'e';
  *out++ = e < 0 ? '-' : '+';
  const int magnitude = e < 0 ? -e : e;
  if (magnitude < 10)
    *out++ = '0';
  return std::to_chars(out, out + 4, magnitude).ptr;
}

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
  const char *written = JsonRealText(digits, real);
  if (!written) {
    out.Put("null");
    return;
  }
  out.Put(std::string_view(digits, static_cast<std::size_t>(written - digits)));
}

} // namespace cli
