#pragma once

#include <string>

// Locale-free number texts and text that is safe to print.
namespace cli {

// Nine significant digits, as the working values are shown; a zero has no
// sign.
std::string General9(float value);

// Rounded to 0.01, as the planning figures are shown; a zero has no sign.
// "" for a value that is not finite.
std::string Fixed2(double value);

// The value as Fixed2 prints it, read back; NaN when it prints as "".
double AsPrinted2(double value);

// Bytes that are not UTF-8 become U+FFFD, each byte on its own.
void ReplaceBrokenUtf8(std::string &text);

// As ReplaceBrokenUtf8, then control characters and the backslash written
// as escapes (\t, \n, \r, \\, \xHH), so that the text stays on one line.
std::string EscapedLine(const std::string &text);

} // namespace cli
