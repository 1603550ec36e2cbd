#include "Convert.h"

#include "Exceptions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <langinfo.h>
#include <limits>
#include <locale.h>

namespace rtl {

// Correctly rounded to 64 bits, written as exact bit patterns.
const Extended kPow10Units[32] = {
    0x8p-3L,
    0xap+0L,
    0xc.8p+3L,
    0xf.ap+6L,
    0x9.c4p+10L,
    0xc.35p+13L,
    0xf.424p+16L,
    0x9.8968p+20L,
    0xb.ebc2p+23L,
    0xe.e6b28p+26L,
    0x9.502f9p+30L,
    0xb.a43b74p+33L,
    0xe.8d4a51p+36L,
    0x9.184e72ap+40L,
    0xb.5e620f48p+43L,
    0xe.35fa931ap+46L,
    0x8.e1bc9bf04p+50L,
    0xb.1a2bc2ec5p+53L,
    0xd.e0b6b3a764p+56L,
    0x8.ac7230489e8p+60L,
    0xa.d78ebc5ac62p+63L,
    0xd.8d726b7177a8p+66L,
    0x8.78678326eac9p+70L,
    0xa.968163f0a57b4p+73L,
    0xd.3c21bcecceda1p+76L,
    0x8.4595161401484ap+80L,
    0xa.56fa5b99019a5c8p+83L,
    0xc.ecb8f27f4200f3ap+86L,
    0x8.13f3978f8940984p+90L,
    0xa.18f07d736b90be5p+93L,
    0xc.9f2c9cd04674edfp+96L,
    0xf.c6f7c4045812296p+99L,
};

const Extended kPow10Thirtytwos[16] = {
    0x8p-3L,
    0x9.dc5ada82b70b59ep+103L,
    0xc.2781f49ffcfa6d5p+209L,
    0xe.fb3ab16c59b14a3p+315L,
    0x9.3ba47c980e98cep+422L,
    0xb.616a12b7fe617aap+528L,
    0xe.070f78d3927556bp+634L,
    0x8.a5296ffe33cc93p+741L,
    0xa.a7eebfb9df9de8ep+847L,
    0xd.226fc195c6a2f8cp+953L,
    0x8.1842f29f2cce376p+1060L,
    0x9.fa42700db900ad2p+1166L,
    0xc.4c5e310aef8aa17p+1272L,
    0xf.28a9c07e9b09c59p+1378L,
    0x9.57a4ae1ebf7f3d4p+1485L,
    0xb.83ed8dc0795a262p+1591L,
};

const Extended kPow10Big[10] = {
    0x8p-3L,
    0xe.319a0aea60e91c7p+1697L,
    0xc.976758681750c17p+3398L,
    0xb.2b8353b3993a7e4p+5099L,
    0x9.e8b3b5dc53d5de5p+6800L,
    0x8.ca554c020a1f0a6p+8501L,
    0xf.9895d25d88b5a8bp+10201L,
    0xd.d5dc8a2bf27f3f8p+11902L,
    0xc.46052028a20979bp+13603L,
    0xa.e3511626ed559fp+15304L,
};

namespace {

char ReadDecimalSeparatorFromLocale() {
  const locale_t user =
      newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0))
    return '.';
  const char *radix = nl_langinfo_l(RADIXCHAR, user);
  const char separator =
      (radix != nullptr && std::strlen(radix) == 1) ? radix[0] : '.';
  freelocale(user);
  return separator;
}

// '\0' until the locale is read or a separator is set: a caller that sets
// it never pays for reading the locale.
char &Separator() {
  static char separator = '\0';
  return separator;
}

[[noreturn]] void BadText(const std::string &text) {
  throw EConvertError("'" + text + "' is not a valid floating point value");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digit by digit in extended: exact up to 19 digits, rounded at each step
// beyond. Up to 19 digits every sum is a whole number below 2^64, so an
// integer holds it exactly and gives the same value, only sooner.
class Mantissa {
public:
  void Add(int digit) {
    if (wide_) {
      value_ = value_ * 10 + digit;
      return;
    }
    integer_ = integer_ * 10 + static_cast<unsigned>(digit);
    if (++digits_ == kExactDigits) {
      value_ = static_cast<Extended>(integer_);
      wide_ = true;
    }
  }
  Extended Value() const {
    return wide_ ? value_ : static_cast<Extended>(integer_);
  }

private:
  static constexpr int kExactDigits = 19;
  unsigned long long integer_ = 0;
  int digits_ = 0;
  bool wide_ = false;
  Extended value_ = 0;
};

Extended Scale(Extended value, long long scale) {
  if (scale == 0)
    return value;
  const unsigned long long magnitude =
      scale < 0 ? 0ULL - static_cast<unsigned long long>(scale)
                : static_cast<unsigned long long>(scale);
  const unsigned long long bigIndex = magnitude / 512;
  const Extended factors[3] = {
      kPow10Units[magnitude % 32], kPow10Thirtytwos[(magnitude / 32) % 16],
      bigIndex < 10 ? kPow10Big[bigIndex]
                    : std::numeric_limits<Extended>::infinity()};
  for (const Extended factor : factors) {
    if (factor == 1)
      continue;
    value = scale < 0 ? value / factor : value * factor;
  }
  return value;
}

// The exponent at text[i] ("e", a sign, digits, read while below 500), or 0
// when there is none; moves i past it.
long long ReadExponent(const std::string &text, std::size_t &i) {
  const std::size_t n = text.size();
  long long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    while (i < n && IsDigit(text[i]) && exponent < 500) {
      exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negativeExponent)
      exponent = -exponent;
  }
  return exponent;
}

} // namespace

char DecimalSeparator() {
  char &separator = Separator();
  if (separator == '\0')
    separator = ReadDecimalSeparatorFromLocale();
  return separator;
}

void SetDecimalSeparator(char separator) { Separator() = separator; }

// Written out rather than strtold: the value must round at every step (each
// digit, then each power-of-ten factor), which a correctly rounded strtold
// does not do, and some texts then give another single-precision value.
Extended StrToFloat(const std::string &text) {
  const char separator = DecimalSeparator();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] == ' ')
    ++i;

  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  Mantissa mantissa;
  long long fractionDigits = 0;
  bool tookMantissa = false;
  while (i < n && IsDigit(text[i])) {
    mantissa.Add(text[i] - '0');
    tookMantissa = true;
    ++i;
  }
  if (i < n && text[i] == separator) {
    tookMantissa = true;
    ++i;
    while (i < n && IsDigit(text[i])) {
      mantissa.Add(text[i] - '0');
      ++fractionDigits;
      ++i;
    }
  }
  if (!tookMantissa)
    BadText(text);
  Extended value = mantissa.Value();

  const long long exponent = ReadExponent(text, i);

  while (i < n && text[i] == ' ')
    ++i;
  if (i != n)
    BadText(text);

  if (value != 0)
    value = Scale(value, exponent - fractionDigits);
  if (!std::isfinite(value))
    BadText(text);
  return negative ? -value : value;
}

std::string FloatToStrFixed0(Extended value) {
  const bool negative = std::signbit(value);
  const Extended rounded = std::floor(std::fabs(value) + 0.5L);
  char text[24]; // a sign and any long long
  char *first = text + 1;
  const auto written =
      std::to_chars(first, std::end(text), static_cast<long long>(rounded));
  if (negative && rounded != 0)
    *--first = '-';
  return std::string(first, written.ptr);
}

std::string IntToStr(long long value) { return std::to_string(value); }

} // namespace rtl
