#pragma once

#include "Planning.h"
#include "engine/LinkBudget.h"
#include "ui/Calculate.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class DistanceStatus { Ok, AtCap, BelowGrid, Error };

// What one calculation gives: the inputs as given, the grid distances or
// the failure, and the planning figures.
struct Record {
  FieldTexts inputs;
  bool failed = false;
  std::string error;
  CalculateOutcome outcome;
  TWorkingValues values = {};
  DistanceStatus freeSpaceStatus = DistanceStatus::Error;
  DistanceStatus actualStatus = DistanceStatus::Error;
  double freeSpaceFresnel = 0;
  double actualFresnel = 0;
  // With --at:
  double pathLoss = 0;
  double freeSpaceMargin = 0;
  double actualMargin = 0;
  Verdict verdict = Verdict::Unknown;
};

struct Planning {
  bool at = false;
  double atMetres = 0;
  double fadeMarginDb = 10;
};

// Runs Calculate on the texts; a failure becomes the record's error.
Record Evaluate(const FieldTexts &inputs, const Planning &planning);
// A line that could not be read as figures.
Record Failed(std::string error);

// Standard output, buffered, remembering the first write error.
class Output {
public:
  explicit Output(std::FILE *file) : file_(file) {}
  void Put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushAt)
      Flush();
  }
  void Put(char c) { buffer_.push_back(c); }
  // Returns false once a write has failed.
  bool Flush();
  bool Failed() const { return errno_ != 0; }
  int Errno() const { return errno_; }

private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  std::FILE *file_;
  std::string buffer_;
  int errno_ = 0;
};

enum class Format { Text, Csv, Tsv, Json };

struct Layout {
  Format format = Format::Text;
  bool explain = false;
  Planning planning;
  std::vector<int> swept; // figures a sweep sets, for text lines
  bool single = false;    // one calculation from the command line
};

class RecordWriter {
public:
  virtual ~RecordWriter() = default;
  virtual void Begin(Output &) {}
  virtual void Write(Output &out, const Record &record) = 0;
};

std::unique_ptr<RecordWriter> MakeWriter(const Layout &layout);

} // namespace cli
