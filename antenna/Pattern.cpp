#include "Pattern.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace antenna {

PatternError::PatternError(const std::string &file, long line,
                           const std::string &message)
    : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : "") +
                         ": " + message),
      line_(line) {}

namespace {

constexpr int kDegrees = 360;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char &c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// One line cut into its first field and the rest, blanks trimmed.
struct Line {
  long number = 0;
  std::string_view first, rest;
  bool Empty() const { return first.empty(); }
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

Line Split(std::string_view text, long number) {
  Line line;
  line.number = number;
  text = Trim(text);
  std::size_t end = 0;
  while (end < text.size() && !IsBlank(text[end]))
    ++end;
  line.first = text.substr(0, end);
  line.rest = Trim(text.substr(end));
  return line;
}

// The file's lines, "\n" or "\r\n" ended, numbered from 1.
std::vector<Line> Lines(std::string_view text) {
  std::vector<Line> lines;
  long number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(Split(line, ++number));
  }
  return lines;
}

std::optional<double> Number(std::string_view text) {
  double value = 0;
  // from_chars takes no '+', which some writers put before a tilt.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

class Reader {
public:
  Reader(std::string_view text, const std::string &file)
      : file_(file), lines_(Lines(text)) {}

  Pattern Read() {
    const auto first = std::find_if(lines_.begin(), lines_.end(),
                                    [](const Line &l) { return !l.Empty(); });
    if (first == lines_.end())
      Fail(0, "empty file: no pattern");
    if (first->rest.empty() && Number(first->first))
      ReadTextPattern();
    else
      ReadMsi();
    return std::move(pattern_);
  }

private:
  [[noreturn]] void Fail(long line, const std::string &message) const {
    throw PatternError(file_, line, message);
  }

  long LastLine() const { return lines_.empty() ? 0 : lines_.back().number; }

  double NumberOf(const Line &line, std::string_view text,
                  const char *what) const {
    if (const std::optional<double> value = Number(text))
      return *value;
    Fail(line.number,
         std::string(what) + ": '" + std::string(text) + "' is not a number");
  }

  double Attenuation(const Line &line, std::string_view text) const {
    const double value = NumberOf(line, text, "attenuation");
    if (value < 0)
      Fail(line.number, "negative attenuation " + std::string(text) +
                            ": the values are dB below the peak");
    return value;
  }

  void ReadTextPattern() {
    int count = 0;
    for (const Line &line : lines_) {
      if (line.Empty())
        continue;
      if (!line.rest.empty())
        Fail(line.number, "a text pattern has one number a line");
      if (count == 2 * kDegrees)
        Fail(line.number, "more than 720 values: a text pattern has 360 "
                          "horizontal then 360 vertical");
      Cut &cut = count < kDegrees ? pattern_.horizontal : pattern_.vertical;
      cut[static_cast<std::size_t>(count % kDegrees)] =
          Attenuation(line, line.first);
      ++count;
    }
    if (count != 2 * kDegrees)
      Fail(LastLine(), "the file ends after " + std::to_string(count) +
                           " values: a text pattern has 720 (360 "
                           "horizontal then 360 vertical)");
  }

  // A number and the index of its unit among `units` (matched in any
  // case); a bare number has the first.
  std::pair<double, std::size_t>
  WithUnit(const Line &line, const char *keyword,
           std::initializer_list<const char *> units) const {
    const std::string_view value = line.rest;
    std::size_t end = 0;
    while (end < value.size() && !IsBlank(value[end]))
      ++end;
    const double number = NumberOf(line, value.substr(0, end), keyword);
    const std::string_view unit = Trim(value.substr(end));
    if (unit.empty())
      return {number, 0};
    std::string known;
    std::size_t index = 0;
    for (const char *name : units) {
      if (Upper(unit) == Upper(name))
        return {number, index};
      known += (index++ == 0 ? "" : " or ") + std::string(name);
    }
    Fail(line.number, std::string("unknown ") + keyword + " unit '" +
                          std::string(unit) + "': " + known);
  }

  void Keyword(const Line &line) {
    const std::string key = Upper(line.first);
    const std::string value(line.rest);
    Pattern &p = pattern_;
    if (key == "NAME") {
      p.name = value;
    } else if (key == "MAKE") {
      p.make = value;
    } else if (key == "POLARIZATION") {
      p.polarization = value;
    } else if (key == "COMMENT") {
      p.comment += (p.comment.empty() ? "" : "\n") + value;
    } else if (key == "FREQUENCY") {
      const auto [f, unit] = WithUnit(line, "FREQUENCY", {"MHz", "GHz"});
      p.frequencyMhz = unit == 1 ? f * 1000 : f;
    } else if (key == "GAIN") {
      // A bare gain is dBd, the format's own unit.
      const auto [g, unit] = WithUnit(line, "GAIN", {"dBd", "dBi"});
      p.gainDbi = unit == 1 ? g : g + kDbdToDbi;
    } else if (key == "H_WIDTH") {
      p.hWidthDeg = NumberOf(line, line.rest, "H_WIDTH");
    } else if (key == "V_WIDTH") {
      p.vWidthDeg = NumberOf(line, line.rest, "V_WIDTH");
    } else if (key == "FRONT_TO_BACK") {
      p.frontToBackDb = NumberOf(line, line.rest, "FRONT_TO_BACK");
    } else if (key == "ELECTRICAL_TILT") {
      p.electricalTiltDeg = NumberOf(line, line.rest, "ELECTRICAL_TILT");
    } else if (key == "TILT") {
      // A number is the electrical tilt; a word says which tilt the cuts
      // hold.
      if (const std::optional<double> tilt = Number(line.rest))
        p.electricalTiltDeg = tilt;
      else
        p.tiltKind = value;
    } else {
      p.other.emplace_back(std::string(line.first), value);
    }
  }

  // The block whose header is lines_[at]; returns the index after it.
  std::size_t Block(std::size_t at, Cut &cut, std::vector<long> &seenAt) {
    const Line &header = lines_[at];
    const std::string name = Upper(header.first);
    if (NumberOf(header, header.rest, name.c_str()) != kDegrees)
      Fail(header.number, name + " " + std::string(header.rest) +
                              ": only blocks of 360 whole degrees are read");
    int count = 0;
    std::size_t i = at + 1;
    for (; i < lines_.size() && count < kDegrees; ++i) {
      const Line &line = lines_[i];
      if (line.Empty())
        continue;
      if (!Number(line.first))
        break; // the next keyword: the block is short
      const double angle = NumberOf(line, line.first, "angle");
      if (angle < 0 || angle >= kDegrees || angle != std::floor(angle))
        Fail(line.number, "angle " + std::string(line.first) +
                              ": a whole degree from 0 to 359");
      const auto degree = static_cast<std::size_t>(angle);
      if (seenAt[degree] != 0)
        Fail(line.number, "angle " + std::string(line.first) +
                              " given twice (first on line " +
                              std::to_string(seenAt[degree]) + ")");
      seenAt[degree] = line.number;
      if (line.rest.find_first_of(" \t") != std::string_view::npos)
        Fail(line.number, "a block's line is an angle and an attenuation");
      cut[degree] = Attenuation(line, line.rest);
      ++count;
    }
    if (count < kDegrees)
      Fail(i < lines_.size() ? lines_[i].number : LastLine(),
           "the " + name + " block ends after " + std::to_string(count) +
               " of its 360 lines");
    return i;
  }

  void ReadMsi() {
    std::vector<long> horizontalAt(kDegrees), verticalAt(kDegrees);
    bool horizontal = false, vertical = false;
    for (std::size_t i = 0; i < lines_.size();) {
      const Line &line = lines_[i];
      const std::string key = Upper(line.first);
      if (line.Empty()) {
        ++i;
      } else if (key == "HORIZONTAL" || key == "VERTICAL") {
        bool &seen = key == "HORIZONTAL" ? horizontal : vertical;
        if (seen)
          Fail(line.number, "a second " + key + " block");
        seen = true;
        i = key == "HORIZONTAL" ? Block(i, pattern_.horizontal, horizontalAt)
                                : Block(i, pattern_.vertical, verticalAt);
      } else if (Number(line.first)) {
        Fail(line.number, "a data line outside a HORIZONTAL or VERTICAL "
                          "block of 360 lines");
      } else {
        Keyword(line);
        ++i;
      }
    }
    for (const auto &[seen, name] :
         {std::pair<bool, const char *>{horizontal, "HORIZONTAL"},
          {vertical, "VERTICAL"}})
      if (!seen)
        Fail(LastLine(),
             std::string("the file ends without a ") + name + " 360 block");
  }

  const std::string &file_;
  std::vector<Line> lines_;
  Pattern pattern_;
};

} // namespace

Pattern ParsePattern(std::string_view text, const std::string &file) {
  // Editors on some systems start a text file with a byte order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  return Reader(text, file).Read();
}

Pattern ReadPattern(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw PatternError(file, 0, std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad())
    throw PatternError(file, 0, "read error");
  return ParsePattern(text.str(), file);
}

} // namespace antenna
