// The summary records in CSV and JSON, and the writer that picks the
// format (the text's own lines are in PathText.cpp).

#include "PathColumns.h"

#include <cstring>
#include <iterator>

namespace cli {

namespace {

// A summary figure in JSON: its number as CSV prints it, so that both
// formats agree to the last digit, a word, or null.
void PutJsonCell(Output &out, const Cell &cell) {
  // Fixed formats into this buffer, which belongs to this call.
  NumberBuffer buffer;
  // Checks text first, then a word, then a number, the same order Csv uses, so each cell takes the
  // same kind in both formats. Only a number goes through Fixed, with the column's own decimals.
  if (cell.isText)
    PutJsonString(out, cell.text);
  else if (cell.word)
    PutJsonString(out, cell.word);
  else
    PutJsonNumber(out, Fixed(cell.number, cell.decimals, buffer));
}

} // namespace

// Stores the passed-on names and the text heading indices for every later record. Only CSV writes
// anything here. Example: a batch passing on {"name"} without --profile gives
// "line,name,distance_m,...,status,error". Each record's lead (PutLead) must match this header for
// the columns to line up.
void PathWriter::Begin(std::vector<std::string> passedOn,
                       std::vector<std::size_t> heading) {
  passedOn_ = std::move(passedOn);
  heading_ = std::move(heading);
  // Text and JSON have no header row; their records name their own fields or lines.
  if (format_ != PathFormat::Csv)
    return;
  // The lead columns, "line" and then each passed-on name CSV-quoted, appear only in a batch, just
  // as CsvLead writes them on each row.
  if (batch_) {
    out_.Put("line,");
    for (const std::string &name : passedOn_) {
      PutCsv(out_, name);
      out_.Put(',');
    }
  }
  // With the profile there is one row per sample, so the header names sample fields.
  // PutSampleHeader ends without a comma in CSV, so one is added before "status".
  if (profile_) {
    PutSampleHeader(out_, format_);
    out_.Put(',');
  } else {
    // Every summary name is followed by a comma, so the last one runs straight into
    // "status,error".
    for (const SummaryColumn &c : SummaryColumns()) {
      out_.Put(c.name);
      out_.Put(',');
    }
  }
  out_.Put("status,error\n");
  // Flushed at once, so the header reaches the stream before the first record is worked out.
  out_.Flush();
}

std::string PathWriter::WriteError() const {
  // Builds the message from the errno Output recorded for its failed write.
  return std::string("error writing standard output: ") +
         std::strerror(out_.Errno());
}

void PathWriter::Write(const PathRecord &record) {
  // The record is written in the format fixed at construction.
  switch (format_) {
  case PathFormat::Text:
    Text(record);
    break;
  case PathFormat::Csv:
    Csv(record);
    break;
  case PathFormat::Json:
    Json(record);
    break;
  }
  // A flush after every record lets each path's output appear as soon as it is made, not when the
  // batch ends.
  out_.Flush();
}

void PathWriter::CsvLead(const PathRecord &record) {
  // Outside a batch a row has no lead, and the header has none either.
  if (batch_)
    PutLead(out_, PathFormat::Csv, record, passedOn_, repaired_);
}

void PathWriter::Csv(const PathRecord &record) {
  const path::Result *r = record.result;
  // Closes a row with the status and error cells. A worked path gets "ok" and an empty error cell.
  // A failed one gets "error" and its message, repaired to UTF-8 in repaired_ and CSV-quoted.
  const auto tail = [this, r, &record] {
    if (r) {
      out_.Put("ok,\n");
    } else {
      out_.Put("error,");
      PutCsv(out_, ValidUtf8(record.error, repaired_));
      out_.Put('\n');
    }
  };
  // Summary mode writes one row per path. For a failed path every summary cell is left empty but
  // still followed by its comma, so the row keeps the header's column count.
  if (!profile_) {
    CsvLead(record);
    NumberBuffer buffer;
    for (const SummaryColumn &c : SummaryColumns()) {
      if (r) {
        // A text cell is CSV-quoted. A word or a formatted number goes out raw.
        const Cell cell = c.At(*r);
        if (cell.isText)
          PutCsv(out_, cell.text);
        else
          out_.Put(cell.word ? std::string_view(cell.word)
                             : Fixed(cell.number, cell.decimals, buffer));
      }
      out_.Put(',');
    }
    tail();
  } else if (!r) {
    CsvLead(record);
    out_.Put(std::string(std::size(kSample), ','));
    tail();
  } else {
    // A worked path gives one row per sample, each repeating the lead and the "ok" status. A path
    // with an empty profile therefore writes no row at all.
    for (const path::Sample &s : r->profile) {
      CsvLead(record);
      PutSample(out_, PathFormat::Csv, s);
      out_.Put(',');
      tail();
    }
  }
}

void PathWriter::Json(const PathRecord &record) {
  // One JSON object per path on one line. In a batch the lead members come first inside the
  // braces.
  out_.Put('{');
  if (batch_)
    PutLead(out_, PathFormat::Json, record, passedOn_, repaired_);
  const path::Result *r = record.result;
  // Every summary column is present in every object: its value for a worked path, null for a
  // failed one. Each is followed by a comma, so "status" can follow without a check.
  for (const SummaryColumn &c : SummaryColumns()) {
    PutJsonString(out_, c.name);
    out_.Put(':');
    if (r)
      PutJsonCell(out_, c.At(*r));
    else
      out_.Put("null");
    out_.Put(',');
  }
  // A worked path gets an explicit null error. A failed one gets its message, repaired to UTF-8,
  // as a JSON string.
  out_.Put(r ? "\"status\":\"ok\",\"error\":null" : "\"status\":\"error\"");
  if (!r) {
    out_.Put(",\"error\":");
    PutJsonString(out_, ValidUtf8(record.error, repaired_));
  }
  out_.Put(",\"obstacles\":");
  // Obstacles is null for a failed path and an array, possibly empty, for a worked one.
  if (!r) {
    out_.Put("null");
  } else {
    out_.Put('[');
    for (const path::Obstacle &o : r->obstacles) {
      // The first obstacle is found by comparing its address with the vector's data, so only the
      // first one goes without a leading comma.
      out_.Put(&o == r->obstacles.data() ? "{" : ",{");
      PutJsonMembers(out_, o, kObstacle);
      out_.Put('}');
    }
    out_.Put(']');
  }
  // The samples array is added only for a worked path with the profile on. A failed path has no
  // "profile" member at all.
  if (r && profile_) {
    out_.Put(",\"profile\":[");
    bool first = true;
    for (const path::Sample &s : r->profile) {
      if (!first)
        out_.Put(',');
      first = false;
      PutSample(out_, PathFormat::Json, s);
    }
    out_.Put(']');
  }
  out_.Put("}\n");
}

} // namespace cli
