#pragma once

#include "Output.h"

#include <string>
#include <string_view>

// Fields of records as CSV and JSON Lines write them, straight to the
// output: a record of any width costs no object of its own.
namespace cli {

// A CSV field, in RFC 4180 quotes when it holds a comma, a quote or a line
// break.
void PutCsv(Output &out, std::string_view field);

// A JSON string as the JSON library writes one: control characters, '"'
// and '\' escaped, the rest of the (valid) UTF-8 as it is. Writes to Output,
// or to a string through StringOut.
template <typename Out> void PutJsonString(Out &out, std::string_view text) {
  out.Put('"');
  std::size_t plain = 0; // the start of characters not yet put
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\')
      continue;
    out.Put(text.substr(plain, i - plain));
    plain = i + 1;
    out.Put('\\');
    switch (byte) {
    case '"':
    case '\\':
      out.Put(static_cast<char>(byte));
      break;
    case '\b':
      out.Put('b');
      break;
    case '\t':
      out.Put('t');
      break;
    case '\n':
      out.Put('n');
      break;
    case '\f':
      out.Put('f');
      break;
    case '\r':
      out.Put('r');
      break;
    default: {
      static const char kHex[] = "0123456789abcdef";
      const char escape[] = {'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
      out.Put(std::string_view(escape, sizeof escape));
    }
    }
  }
  out.Put(text.substr(plain));
  out.Put('"');
}

struct StringOut {
  std::string &text;
  void Put(char c) { text.push_back(c); }
  void Put(std::string_view more) { text.append(more); }
};

// A number's text as JSON: a whole number as an integer, else the double
// it reads as by JsonRealText ("5.5" for "5.50", "100.0" for "100.00"),
// null for text that is neither.
void PutJsonNumber(Output &out, std::string_view text);

// A finite double as JSON writers print reals: the shortest digits that
// read back as it (std::to_chars), placed as printf's %g would with up to
// 15 digits before the point and 4 zeros after it, else with an exponent of
// at least two digits ("1e+300", "1.5e-07"); a whole number ends in ".0" so
// that it reads back as a real. Writes at most 32 characters from `first`;
// returns the end, or nullptr if std::to_chars failed.
char *JsonRealText(char *first, double value);

} // namespace cli
