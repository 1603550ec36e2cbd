// A path's samples: in the records (the text table, CSV rows, JSON
// objects) and in a file of their own.

#include "PathColumns.h"

#include "base/Error.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace cli {

// Lays the names out as PutSample lays out the values, so the header and the rows line up. In text
// each name is padded to its column's width, with a space between columns and a newline after the
// last. In CSV the names are joined by commas and given no line end, which callers add. JSON
// writes nothing.
void PutSampleHeader(Output &out, PathFormat format) {
  switch (format) {
  case PathFormat::Text:
    for (const TextColumn &c : kTextSample) {
      PutPadded(out, c.name, c.width);
      // The last column is found by its address, so only it ends the line.
      out.Put(&c == &kTextSample[std::size(kTextSample) - 1] ? '\n' : ' ');
    }
    break;
  case PathFormat::Csv:
    for (const SampleColumn &c : kSample) {
      // kSample decays to a pointer to its first element, so every field but the first is preceded
      // by a comma.
      if (&c != kSample)
        out.Put(',');
      out.Put(c.name);
    }
    break;
  case PathFormat::Json: // each sample names its fields
    break;
  }
}

void PutSample(Output &out, PathFormat format, const path::Sample &s) {
  NumberBuffer buffer;
  switch (format) {
  case PathFormat::Text:
    for (const TextColumn &c : kTextSample) {
      // Each column reads its own Sample field through a pointer to member and formats it with the
      // column's decimals.
      const std::string_view text = Fixed(s.*c.field, c.decimals, buffer);
      // An empty formatted value is shown as "-", so the fixed-width table keeps a visible cell in
      // every column.
      PutPadded(out, text.empty() ? "-" : text, c.width);
      out.Put(&c == &kTextSample[std::size(kTextSample) - 1] ? '\n' : ' ');
    }
    break;
  case PathFormat::Csv:
    for (const SampleColumn &c : kSample) {
      if (&c != kSample)
        out.Put(',');
      // In CSV an empty formatted value stays an empty cell, unlike the text table's "-".
      out.Put(Fixed(s.*c.field, c.decimals, buffer));
    }
    break;
  case PathFormat::Json:
    out.Put('{');
    PutJsonMembers(out, s, kSample);
    out.Put('}');
    break;
  }
}

namespace {

base::Error OutputError(const std::string &file, int error) {
  // An errno of 0 is reported as EIO, so a failure with no recorded cause still reads as an
  // input/output error and not as a success message.
  return base::Error(file + ": " + std::strerror(error != 0 ? error : EIO),
                     base::Error::Cause::Output);
}

} // namespace

SamplesFormat SamplesFormatOf(const std::string &file) {
  // The suffix is compared without regard to case, and the name must be longer than the suffix. So
  // "run.CSV" is Csv, while a bare ".csv" or ".json" is Unknown.
  const auto endsWith = [&file](const char *suffix) {
    const std::size_t n = std::strlen(suffix);
    return file.size() > n &&
           strcasecmp(file.c_str() + file.size() - n, suffix) == 0;
  };
  if (endsWith(".csv"))
    return SamplesFormat::Csv;
  if (endsWith(".jsonl") || endsWith(".ndjson") || endsWith(".json"))
    return SamplesFormat::JsonLines;
  return SamplesFormat::Unknown;
}

SamplesFile::SamplesFile(const std::string &file, bool batch)
    : output_(file), format_(SamplesFormatOf(file)), batch_(batch) {
  file_ = std::fopen(output_.TemporaryPath().c_str(), "wbe");
  if (!file_)
    throw OutputError(file, errno);
  out_ = std::make_unique<Output>(file_);
}

// Commit sets file_ to null before closing it, so this closes the stream only when Commit was
// never reached. Without that, the stream would be closed twice.
SamplesFile::~SamplesFile() {
  if (file_)
    std::fclose(file_);
}

// Any format but Csv, Unknown included, writes no header here and takes the JSON Lines branch in
// Write.
void SamplesFile::Begin(std::vector<std::string> passedOn) {
  passedOn_ = std::move(passedOn);
  if (format_ != SamplesFormat::Csv)
    return;
  if (batch_) {
    out_->Put("line,");
    for (const std::string &name : passedOn_) {
      PutCsv(*out_, name);
      out_->Put(',');
    }
  }
  // PutSampleHeader ends a CSV header without a line end, so one is added here.
  PutSampleHeader(*out_, PathFormat::Csv);
  out_->Put('\n');
}

void SamplesFile::Write(const PathRecord &record) {
  // A failed path adds nothing to this file, not even an empty row, unlike the records' CSV.
  if (!record.result)
    return;
  // In CSV each sample is a row; otherwise each is a JSON object on its own line, its members
  // following the batch lead inside the braces.
  const bool csv = format_ == SamplesFormat::Csv;
  for (const path::Sample &s : record.result->profile) {
    if (!csv)
      out_->Put('{');
    if (batch_)
      PutLead(*out_, csv ? PathFormat::Csv : PathFormat::Json, record,
              passedOn_, repaired_);
    if (csv)
      PutSample(*out_, PathFormat::Csv, s);
    else
      PutJsonMembers(*out_, s, kSample);
    out_->Put(csv ? "\n" : "}\n");
    // Checked after each sample, so the first write Output reports as failed stops the run, with
    // the target's name and the recorded errno.
    if (out_->Failed())
      throw OutputError(output_.Target(), out_->Errno());
  }
}

void SamplesFile::Commit() {
  // file_ is taken and set to null first, so the destructor will not close it again even when this
  // throws. Commit must therefore be called at most once.
  std::FILE *file = file_;
  file_ = nullptr;
  // errno is cleared so a value left over from earlier calls is not reported if ferror finds a
  // stream error that Output did not record.
  errno = 0;
  const bool flushed = out_->Flush() && !std::ferror(file);
  // Output's recorded errno takes precedence when Output itself failed; otherwise whatever the
  // flush or ferror left in errno is used.
  const int error = out_->Failed() ? out_->Errno() : errno;
  if (std::fclose(file) != 0 || !flushed)
    throw OutputError(output_.Target(), flushed ? errno : error);
  // Only once the data is flushed and closed without error is the temporary renamed into place, so
  // a failed file never appears at the target.
  output_.Commit();
}

} // namespace cli
