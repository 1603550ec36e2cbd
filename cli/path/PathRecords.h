#pragma once

#include "path/Path.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace cli {

enum class PathFormat { Text, Csv, Json };

// One path's outcome as it is printed: the result, or the reason it failed,
// and in a batch its line and the input's columns.
struct PathRecord {
  long line = 0;                                            // 0 outside a batch
  std::vector<std::pair<std::string, std::string>> columns; // copied through
  const path::Result *result = nullptr; // nullptr when it failed
  std::string error;
};

// Whether a name is taken by the records themselves (a result, a sample
// field, line, status, error, profile): a batch column may not pass on
// under it.
bool IsPathRecordName(const std::string &name);

// Writes records in one format. CSV has one header: a summary row per path,
// or with the profile one row per sample. JSON has one object a line.
class PathWriter {
public:
  PathWriter(std::FILE *out, PathFormat format, bool profile, bool batch)
      : out_(out), format_(format), profile_(profile), batch_(batch) {}
  void Write(const PathRecord &record);
  // Whether every write so far reached the stream.
  bool Ok() const { return ok_; }
  // What the first failed write says, e.g. "error writing standard output:
  // No space left on device".
  std::string WriteError() const;

private:
  void Text(const PathRecord &record);
  void Csv(const PathRecord &record);
  void Json(const PathRecord &record);
  void Put(const std::string &text);
  void Fail();

  std::FILE *out_;
  PathFormat format_;
  bool profile_, batch_;
  bool headerWritten_ = false;
  bool ok_ = true;
  int errno_ = 0;
};

} // namespace cli
