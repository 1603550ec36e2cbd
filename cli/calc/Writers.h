#pragma once

#include "Evaluation.h"
#include "cli/common/Output.h"

#include <memory>
#include <string>
#include <vector>

namespace cli {

enum class Format { Text, Csv, Tsv, Json };

struct Layout {
  Format format = Format::Text;
  bool explain = false;
  Planning planning;
  std::vector<int> swept;            // figures a sweep sets, for text lines
  bool single = false;               // one calculation from the command line
  bool batch = false;                // records carry their input line
  std::vector<std::string> passedOn; // a batch header's other columns
};

// Writes records in one format. The layout is read when writing, so a batch
// header may add its columns before Begin.
class RecordWriter {
public:
  virtual ~RecordWriter() = default;
  virtual void Begin(Output &) {}
  virtual void Write(Output &out, const Record &record) = 0;
};

// The columns of CSV, TSV and JSON records in this layout.
std::vector<std::string> ColumnNames(const Layout &layout);

std::unique_ptr<RecordWriter> MakeWriter(const Layout &layout);

} // namespace cli
