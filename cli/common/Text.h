#pragma once

#include <array>
#include <limits>
#include <string>
#include <string_view>

// Locale-free number texts and text that is safe to print.
namespace cli {

// Room for any number text below: the largest double in full.
using NumberBuffer =
    std::array<char, std::numeric_limits<double>::max_exponent10 + 8>;

// Nine significant digits, as the working values are shown; a zero has no
// sign.
std::string General9(float value);
std::string_view General9(float value, NumberBuffer &buffer);

// Rounded to 0.01, as the planning figures are shown; a zero has no sign.
// "" for a value that is not finite.
std::string Fixed2(double value);
std::string_view Fixed2(double value, NumberBuffer &buffer);

// The value as Fixed2 prints it, read back; NaN when it prints as "".
double AsPrinted2(double value);

// Bytes that are not UTF-8 become U+FFFD, each byte on its own.
void ReplaceBrokenUtf8(std::string &text);

// The text when it is UTF-8, else its repair written into `repaired`.
std::string_view ValidUtf8(std::string_view text, std::string &repaired);

// As ReplaceBrokenUtf8, then control characters and the backslash written
// as escapes (\t, \n, \r, \\, \xHH), so that the text stays on one line.
std::string EscapedLine(const std::string &text);

} // namespace cli
