#include "Input.h"

#include <cerrno>
#include <cstring>

namespace cli {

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
    const std::size_t take =
        newline ? static_cast<const char *>(newline) - begin : len_ - pos_;
    if (!tooLong) {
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
  if (tooLong || line.size() > kMaxLineBytes)
    return Result::TooLong;
  return Result::Line;
}

SplitLine SplitFields(const std::string &line) {
  SplitLine split;
  if (line.empty()) {
    split.separator = "tab"; // as batch input has always said
    return split;
  }
  if (line.find('\t') != std::string::npos) {
    split.separator = "tab";
    std::size_t from = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', from);
      split.fields.push_back(line.substr(from, tab - from));
      if (tab == std::string::npos)
        break;
      from = tab + 1;
    }
    return split;
  }
  split.separator = "comma";
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"')
        field += c;
      else if (i + 1 < line.size() && line[i + 1] == '"')
        field += line[++i];
      else
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      split.fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  split.fields.push_back(std::move(field));
  return split;
}

} // namespace cli
