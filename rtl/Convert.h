#pragma once

#include "Numeric.h"

#include <string>

namespace rtl {

// The decimal separator of text-to-number conversion, read once from the
// user's numeric locale; "." when that cannot be read or is not one
// character.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// Text to extended: blanks, sign, digits, separator and fraction, exponent
// (read while below 500), blanks. Bad text raises EConvertError with
// "'<text>' is not a valid floating point value".
Extended StrToFloat(const std::string &text);

// Fixed format, precision 8, no decimals: the nearest whole number, halves
// away from zero. Meant for magnitudes below 1e8.
std::string FloatToStrFixed0(Extended value);

std::string IntToStr(long long value);

// The tabulated powers of ten used to scale a converted value.
extern const Extended kPow10Units[32];      // 10^0 .. 10^31
extern const Extended kPow10Thirtytwos[16]; // 10^(32k), k = 0 .. 15
extern const Extended kPow10Big[10];        // 10^(512m), m = 0 .. 9

} // namespace rtl
