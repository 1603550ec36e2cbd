#include "Text.h"

#include "rtl/Convert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace cli {

namespace {

// Printed as "0": "-0" and "0" would read as different results.
std::string_view WithoutSignedZero(std::string_view text) {
  if (text.size() > 1 && text[0] == '-' &&
      text.find_first_not_of("0.", 1) == std::string_view::npos)
    text.remove_prefix(1);
  return text;
}

// The length of the valid UTF-8 sequence at text[i], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&text](std::size_t k) {
    return static_cast<unsigned char>(text[k]);
  };
  const unsigned char lead = byte(i);
  if (lead < 0x80)
    return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF; // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
    high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high)
    return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
      return 0;
  return length;
}

constexpr int kNineDigits = 9;

// Nine significant digits, as "%.9g" has them: the value's digits and its
// decimal exponent. Done for singles from 1e-9 up to 1e9: there the single
// times 10^(8 - its exponent) is exact in extended precision (24 bits and at
// most 17 fives), so rounding that to a whole number, ties to even, gives the
// correctly rounded digits. False for other values.
bool RoundToNineDigits(float value, char (&text)[kNineDigits], int &exponent) {
  constexpr long double kLow = 1e8L, kHigh = 1e9L; // exact in extended
  const long double magnitude = std::fabs(static_cast<long double>(value));
  if (!(magnitude >= 1e-9L && magnitude < 1e9L))
    return false;
  // log10(2) * binary exponent, within one of the decimal exponent.
  exponent = static_cast<int>(
      std::floor(0.30103 * static_cast<double>(std::ilogb(value))));
  long double scaled = 0;
  for (;;) { // the estimate is corrected by the bounds of the digits
    const int scale = kNineDigits - 1 - exponent;
    if (scale < 0 || scale > 17)
      return false;
    scaled = magnitude * rtl::kPow10Units[scale];
    if (scaled < kLow)
      --exponent;
    else if (scaled >= kHigh)
      ++exponent;
    else
      break;
  }
  long long digits = std::llrint(scaled);
  if (digits == static_cast<long long>(kHigh)) { // rounded up to 10^9
    digits /= 10;
    ++exponent;
  }
  for (int i = kNineDigits - 1; i >= 0; --i, digits /= 10)
    text[i] = static_cast<char>('0' + digits % 10);
  return true;
}

// The digits as "%.9g" writes them: fixed for exponents from -4 to 8, else
// scientific; no trailing zeros after the point, no point without digits.
std::string_view WriteGeneral(bool negative, const char (&text)[kNineDigits],
                              int exponent, NumberBuffer &buffer) {
  int used = kNineDigits;
  while (used > 1 && text[used - 1] == '0')
    --used;
  char *out = buffer.data();
  if (negative)
    *out++ = '-';
  if (exponent >= -4 && exponent < kNineDigits) {
    const int whole = exponent >= 0 ? exponent + 1 : 0;
    for (int i = 0; i < whole; ++i)
      *out++ = i < used ? text[i] : '0';
    if (whole == 0)
      *out++ = '0';
    if (used > whole) {
      *out++ = '.';
      for (int i = exponent + 1; i < 0; ++i)
        *out++ = '0';
      for (int i = whole; i < used; ++i)
        *out++ = text[i];
    }
  } else {
    *out++ = text[0];
    if (used > 1) {
      *out++ = '.';
      for (int i = 1; i < used; ++i)
        *out++ = text[i];
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int e = exponent < 0 ? -exponent : exponent;
    *out++ = static_cast<char>('0' + e / 10);
    *out++ = static_cast<char>('0' + e % 10);
  }
  return std::string_view(buffer.data(),
                          static_cast<std::size_t>(out - buffer.data()));
}

} // namespace

std::string_view General9(float value, NumberBuffer &buffer) {
  char digits[kNineDigits];
  int exponent = 0;
  if (RoundToNineDigits(value, digits, exponent))
    return WriteGeneral(value < 0, digits, exponent, buffer);
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                    static_cast<double>(value), std::chars_format::general, 9);
  if (ec != std::errc())
    return {};
  return WithoutSignedZero(std::string_view(
      buffer.data(), static_cast<std::size_t>(end - buffer.data())));
}

std::string General9(float value) {
  NumberBuffer buffer;
  return std::string(General9(value, buffer));
}

namespace {

// Hundredths as "[-]D.DD", the way to_chars rounds them: a double times 100
// is exact in extended precision (53 + 7 bits), and rounding that to a whole
// number, ties to even, is the correctly rounded fixed form. Nothing for
// magnitudes whose hundredths do not fit a long long.
std::string_view Hundredths(double value, NumberBuffer &buffer) {
  constexpr long double kLimit = 0x1p62L;
  const long double scaled = static_cast<long double>(value) * 100;
  if (!(std::fabs(scaled) < kLimit))
    return {};
  const long long hundredths = std::llrint(scaled);
  const unsigned long long magnitude =
      hundredths < 0 ? 0ULL - static_cast<unsigned long long>(hundredths)
                     : static_cast<unsigned long long>(hundredths);
  char *end = buffer.data() + buffer.size();
  char *first = end;
  unsigned long long rest = magnitude;
  for (int digit = 0; digit < 3 || rest != 0; ++digit) {
    if (digit == 2)
      *--first = '.';
    *--first = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  if (hundredths < 0)
    *--first = '-';
  return std::string_view(first, static_cast<std::size_t>(end - first));
}

} // namespace

std::string_view Fixed2(double value, NumberBuffer &buffer) {
  if (!std::isfinite(value))
    return {};
  const std::string_view fast = Hundredths(value, buffer);
  if (!fast.empty())
    return fast;
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                    std::chars_format::fixed, 2);
  if (ec != std::errc())
    return {};
  return WithoutSignedZero(std::string_view(
      buffer.data(), static_cast<std::size_t>(end - buffer.data())));
}

std::string Fixed2(double value) {
  NumberBuffer buffer;
  return std::string(Fixed2(value, buffer));
}

double AsPrinted2(double value) {
  NumberBuffer buffer;
  const std::string_view text = Fixed2(value, buffer);
  double printed = std::numeric_limits<double>::quiet_NaN();
  if (!text.empty())
    std::from_chars(text.data(), text.data() + text.size(), printed);
  return printed;
}

std::string_view ValidUtf8(std::string_view text, std::string &repaired) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
    ++i;
  if (i == text.size())
    return text;
  repaired.assign(text, 0, i);
  while (i < text.size()) {
    const std::size_t length = SequenceLength(text, i);
    if (length == 0) {
      repaired += "\xEF\xBF\xBD";
      ++i;
    } else {
      repaired.append(text, i, length);
      i += length;
    }
  }
  return repaired;
}

void ReplaceBrokenUtf8(std::string &text) {
  std::string repaired;
  if (ValidUtf8(text, repaired).data() != text.data())
    text.swap(repaired);
}

std::string EscapedLine(const std::string &text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\\') {
      escaped += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    } else {
      escaped += c;
    }
  }
  ReplaceBrokenUtf8(escaped);
  return escaped;
}

} // namespace cli
