#pragma once

#include "base/OutputFile.h"
#include "cli/common/Output.h"
#include "path/Path.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

enum class PathFormat { Text, Csv, Json };

// One path's outcome as it is printed: the result, or the reason it failed,
// and in a batch its line and the values of the input's columns passed on.
struct PathRecord {
  long line = 0;                          // 0 outside a batch
  std::vector<std::string_view> passedOn; // as PathWriter::Begin names them
  const path::Request *request = nullptr; // what the path was worked for
  const path::Result *result = nullptr;   // nullptr when it failed
  std::string error;
};

// Whether a name is taken by the records themselves (a result, a sample
// field, line, status, error, profile): a batch column may not pass on
// under it.
bool IsPathRecordName(const std::string &name);

// A sample's fields: in CSV its cells between commas, in JSON an object, in
// text a row of the fixed-width table; no line end but the table's.
void PutSample(Output &out, PathFormat format, const path::Sample &sample);
// The names of a sample's fields, laid out as PutSample lays out a sample;
// nothing in JSON, where each sample names its own.
void PutSampleHeader(Output &out, PathFormat format);

// The files a profile goes to alone, by their name's ending in any case:
// .csv, or JSON Lines (.jsonl, .ndjson, .json).
enum class SamplesFormat { Csv, JsonLines, Unknown };
SamplesFormat SamplesFormatOf(const std::string &file);

// The samples of every path in a file of their own, one CSV row or JSON
// object a sample, written as they are made; in a batch each leads with the
// input's line and the columns passed on, as the summary records do. The
// file appears when Commit() succeeds, else not at all.
class SamplesFile {
public:
  // Throws base::Error naming the file when its folder cannot take it.
  SamplesFile(const std::string &file, bool batch);
  ~SamplesFile();
  SamplesFile(const SamplesFile &) = delete;
  SamplesFile &operator=(const SamplesFile &) = delete;

  // Names the columns a batch passes on; writes the CSV header. Once, before
  // the first record.
  void Begin(std::vector<std::string> passedOn = {});
  // The samples of a path that worked out; nothing for one that failed.
  // Throws base::Error naming the file when a write fails.
  void Write(const PathRecord &record);
  // Closes and renames the file into place; throws base::Error naming the
  // file and the reason.
  void Commit();

private:
  base::OutputFile output_;
  std::FILE *file_ = nullptr;
  std::unique_ptr<Output> out_; // over file_
  SamplesFormat format_;
  bool batch_;
  std::vector<std::string> passedOn_;
  std::string repaired_; // a value's UTF-8 repair, reused
};

// Writes records in one format, each as it is made, the samples one by one.
// CSV has one header: a summary row per path, or with the profile one row
// per sample. JSON has one object a line.
class PathWriter {
public:
  PathWriter(std::FILE *out, PathFormat format, bool profile, bool batch)
      : out_(out), format_(format), profile_(profile), batch_(batch) {}
  // Names the columns a batch passes on, and those of them (by their index
  // there) that head a path in text; writes the CSV header. Once, before
  // the first record.
  void Begin(std::vector<std::string> passedOn = {},
             std::vector<std::size_t> heading = {});
  void Write(const PathRecord &record);
  // The terrain as the text echoes it, a line each: the rasters' names or
  // the given profile; none for a smooth earth.
  void SetTerrain(std::vector<std::string> dems) { dems_ = std::move(dems); }
  // Whether every write so far reached the stream.
  bool Ok() const { return !out_.Failed(); }
  // What the first failed write says, e.g. "error writing standard output:
  // No space left on device".
  std::string WriteError() const;

private:
  void Text(const PathRecord &record);
  void Csv(const PathRecord &record);
  void CsvLead(const PathRecord &record);
  void Json(const PathRecord &record);

  Output out_;
  PathFormat format_;
  bool profile_, batch_;
  std::vector<std::string> dems_;
  std::vector<std::string> passedOn_;
  std::vector<std::size_t> heading_;
  std::string repaired_; // a value's UTF-8 repair, reused
};

} // namespace cli
