/*
 * Reads batch input line by line and splits each line into fields. LineReader yields lines in
 * bounded memory, and SplitFields picks the separator afresh for each line while reusing the field
 * strings of earlier calls. ReadHeader decides whether a line names the figures; if so, it maps
 * each figure to a column and passes the other named columns on. A caller keeps one SplitLine
 * across lines so its strings are reused.
 */
#include "Input.h"

#include "Program.h"
#include "Text.h"

#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace cli {

// Refills from the start of the buffer. A zero-length read marks the end for good and records an
// errno only when the stream reports an error, so End and ReadError can be told apart.
bool LineReader::Fill() {
  if (eof_)
    return false;
  pos_ = 0;
  len_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (len_ == 0) {
    eof_ = true;
    if (std::ferror(file_))
      errno_ = errno != 0 ? errno : EIO;
  }
  return len_ != 0;
}

LineReader::Result LineReader::Next(std::string &line) {
  line.clear();
  bool tooLong = false;
  bool any = false;
  for (;;) {
    // A failed refill ends the line: an error takes precedence, then nothing read at all means
    // End, and otherwise the gathered bytes form a last line without a newline.
    if (pos_ == len_ && !Fill()) {
      if (errno_ != 0)
        return Result::ReadError;
      if (!any)
        return Result::End;
      break; // a last line without "\n"
    }
    any = true;
    const char *begin = buffer_.data() + pos_;
    const void *newline = std::memchr(begin, '\n', len_ - pos_);
    // Takes bytes up to the newline, or the rest of the buffer when the line runs on into the next
    // fill.
    const std::size_t take =
        newline ? static_cast<const char *>(newline) - begin : len_ - pos_;
    if (!tooLong) {
      // Once past the limit the line is emptied and its memory released. Later chunks are only
      // skipped up to the newline, so an oversized line never sits in memory.
      if (line.size() + take > kMaxLineBytes + 1) { // + 1: a "\r" may end it
        tooLong = true;
        line.clear();
        line.shrink_to_fit();
      } else {
        line.append(begin, take);
      }
    }
    pos_ += take;
    if (newline) {
      ++pos_;
      break;
    }
  }
  if (!tooLong && !line.empty() && line.back() == '\r')
    line.pop_back();
  // The second test catches a line of exactly kMaxLineBytes + 1 bytes that did not end in a
  // carriage return, which the limit above let through.
  if (tooLong || line.size() > kMaxLineBytes)
    return Result::TooLong;
  return Result::Line;
}

void DropByteOrderMark(std::string &line) {
  // A line shorter than three bytes compares unequal and is left alone.
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
    line.erase(0, 3);
}

bool IsBlank(const std::string &line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

namespace {

bool HasTabOutsideQuotes(const std::string &line) {
  // Each double quote toggles the quoted state, so a tab between a pair of quotes does not count.
  bool quoted = false;
  for (const char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == '\t' && !quoted)
      return true;
  }
  return false;
}

// The next field to fill: the strings of earlier lines are reused, so that
// splitting a line allocates nothing.
std::string &NextField(SplitLine &split, std::size_t &count) {
  // Reuses the string in this slot when an earlier line left one; otherwise it appends a new one.
  if (count == split.fields.size())
    split.fields.emplace_back();
  else
    split.fields[count].clear();
  return split.fields[count++];
}

// Fields separated by one character, taken as they stand.
void SplitAt(const std::string &line, char separator, SplitLine &split,
             std::size_t &count) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = line.find(separator, from);
    // When no separator is left, end is npos and assign takes the rest of the line, so an empty
    // line yields one empty field.
    NextField(split, count).assign(line, from, end - from);
    if (end == std::string::npos)
      break;
    from = end + 1;
  }
}

void SplitAtCommas(const std::string &line, SplitLine &split,
                   std::size_t &count) {
  // Stays empty unless a comma outside quotes is met, so a single quoted field such as "a,b"
  // reports no separator.
  split.separator = "";
  std::string *field = &NextField(split, count);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes, a doubled quote adds one quote and a lone quote ends the quoting: the text
      // "a""b" gives a"b.
      if (c != '"')
        *field += c;
      else if (i + 1 < line.size() && line[i + 1] == '"')
        *field += line[++i];
      else
        quoted = false;
    } else if (c == '"') {
      // A quote opens quoting anywhere in a field, not only at its start, and the quote itself is
      // dropped.
      quoted = true;
    } else if (c == ',') {
      split.separator = "comma";
      field = &NextField(split, count);
    } else {
      *field += c;
    }
  }
}

std::string Trimmed(const std::string &text) {
  // Trims spaces only, not tabs; a name of nothing but spaces becomes empty.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

} // namespace

void SplitFields(const std::string &line, SplitLine &split) {
  // A line with neither quotes nor tabs is split directly at its commas.
  bool quoteOrTab = false;
  for (const char c : line)
    quoteOrTab = quoteOrTab || c == '"' || c == '\t';
  std::size_t count = 0;
  if (!quoteOrTab) {
    SplitAt(line, ',', split, count);
    // A line without a comma gives one field and no separator.
    split.separator = count > 1 ? "comma" : "";
  } else if (HasTabOutsideQuotes(line)) {
    SplitAt(line, '\t', split, count);
    split.separator = "tab";
  } else {
    SplitAtCommas(line, split, count);
  }
  // Drops the slots left over from a longer earlier line.
  split.fields.resize(count);
}

namespace {

// A header's column that is not a figure, passed on under its name, which
// `named` holds from then on.
void PassOn(BatchColumns &columns, std::size_t column, std::string name,
            const std::vector<std::string> &taken,
            std::unordered_set<std::string> &named) {
  // A name that is empty after trimming and replacement is not passed on, and its column is
  // ignored.
  ReplaceBrokenUtf8(name);
  if (name.empty())
    return;
  // Records name their columns as C strings: a NUL would cut the name.
  if (name.find('\0') != std::string::npos)
    throw UsageError("batch header: a column name holds a NUL byte");
  // named gathers every passed-on name of this header, so a repeated name is refused.
  if (!named.insert(name).second)
    throw UsageError("batch header: " + name + " is named twice");
  for (const std::string &output : taken)
    if (output == name)
      throw UsageError("batch header: column " + name +
                       " would pass on under the name of a result");
  columns.passedOn.push_back(column);
  columns.passedOnNames.push_back(std::move(name));
}

} // namespace

std::optional<BatchColumns> ReadHeader(const SplitLine &line,
                                       const std::vector<std::string> &taken) {
  BatchColumns columns;
  columns.count = line.fields.size();
  std::array<bool, kFigureCount> named{};
  std::vector<std::size_t> others;
  // A field names a figure when FigureIndex matches its trimmed text; the other fields are set
  // aside until every field has been seen.
  for (std::size_t c = 0; c < line.fields.size(); ++c) {
    const std::string name = Trimmed(line.fields[c]);
    const int figure = FigureIndex(name);
    if (figure < 0) {
      others.push_back(c);
      continue;
    }
    const auto f = static_cast<std::size_t>(figure);
    if (named[f])
      throw UsageError("batch header: " + name + " is named twice");
    named[f] = true;
    columns.figures[f] = c;
  }
  // No field named a figure, so the line is data rather than a header.
  if (others.size() == line.fields.size())
    return std::nullopt;
  // Figures are checked before the other columns, so a missing figure is reported ahead of any
  // clash among the rest.
  for (std::size_t i = 0; i < kFigureCount; ++i)
    if (!named[i])
      throw UsageError(std::string("batch header: no column for ") +
                       kFigures[i].option);
  std::unordered_set<std::string> passedOn;
  for (const std::size_t c : others)
    PassOn(columns, c, Trimmed(line.fields[c]), taken, passedOn);
  return columns;
}

} // namespace cli
