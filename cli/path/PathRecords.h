#pragma once

#include "path/OutputFile.h"
#include "path/Path.h"

#include <cstdio>
#include <memory>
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
  const path::Request *request = nullptr; // what the path was worked for
  const path::Result *result = nullptr;   // nullptr when it failed
  std::string error;
};

// The files a profile goes to alone, by their name's ending in any case:
// .csv, or JSON Lines (.jsonl, .ndjson, .json).
enum class SamplesFormat { Csv, JsonLines, Unknown };
SamplesFormat SamplesFormatOf(const std::string &file);

// The samples of every path in a file of their own, one CSV row or JSON
// object a sample; in a batch each leads with the input's line and columns,
// as the summary records do. The file appears when Commit() succeeds, else
// not at all.
class SamplesFile {
public:
  // Throws path::Error naming the file when its folder cannot take it.
  SamplesFile(const std::string &file, bool batch);
  ~SamplesFile();
  SamplesFile(const SamplesFile &) = delete;
  SamplesFile &operator=(const SamplesFile &) = delete;

  // The samples of a path that worked out; nothing for one that failed.
  // Throws path::Error naming the file when a write fails.
  void Write(const PathRecord &record);
  // Closes and renames the file into place; throws path::Error naming the
  // file and the reason.
  void Commit();

private:
  path::OutputFile output_;
  std::FILE *file_ = nullptr;
  SamplesFormat format_;
  bool batch_;
  bool headerWritten_ = false;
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
  // The terrain as the text echoes it, a line each: the rasters' names or
  // the given profile; none for a smooth earth.
  void SetTerrain(std::vector<std::string> dems) { dems_ = std::move(dems); }
  // The columns, by their index in a record, that head a path in text (a
  // batch's columns that are passed on, not read).
  void SetHeading(std::vector<std::size_t> columns) {
    heading_ = std::move(columns);
  }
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
  std::vector<std::string> dems_;
  std::vector<std::size_t> heading_;
  bool headerWritten_ = false;
  bool ok_ = true;
  int errno_ = 0;
};

} // namespace cli
