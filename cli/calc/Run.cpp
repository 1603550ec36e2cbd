/*
 * Runs one invocation: a batch from standard input, a sweep, or a single calculation, each filling
 * the shared record_, evaluating it and emitting it through the writer chosen from the layout.
 * Start calls the writer's Begin at most once and lazily, so in a batch the header line can first
 * set the passed-on columns in the runner's own copy of the layout. Emit records whether any
 * calculation failed; Finish then flushes output, reports read and write errors, writes the plot
 * of the points AddToPlot gathered, and picks the exit code.
 */
#include "Run.h"

#include "cli/common/Arguments.h"

#include "cli/common/Figures.h"
#include "cli/common/Input.h"
#include "cli/common/Program.h"
#include "cli/common/Text.h"
#include "cli/plot/Plot.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace cli {

namespace {

std::string WithUnit(std::size_t figure, const std::string &value) {
  return std::string(kFigures[figure].option) + " = " + EscapedLine(value) +
         " " + kFigures[figure].unit;
}

class Runner {
public:
  explicit Runner(const Settings &s)
      : s_(s), layout_(s.layout), out_(stdout), writer_(MakeWriter(layout_)) {}

  int Run() {
    // The plot is checked before any calculation, so an unusable plot file stops the run before a
    // record is printed.
    if (!s_.plot.empty()) {
      if (!PlotsAvailable())
        return UsageFailure(WritePlot(s_.plot, {}));
      const std::string error = CheckWritable("--plot", s_.plot);
      if (!error.empty()) {
        Report(error);
        return 1;
      }
    }
    try {
      if (s_.batch) {
        RunBatch();
      } else if (!s_.sweeps.empty()) {
        RunSweep();
      } else {
        Start();
        record_.inputs = s_.figures;
        Evaluate(record_, layout_.planning);
        Emit(record_);
      }
    } catch (const UsageError &e) { // a batch header that cannot be used
      out_.Flush();
      return UsageFailure(e.what());
    }
    // Also reached when nothing was emitted, e.g. an empty batch input, so Begin still runs once
    // before Finish.
    Start();
    return Finish();
  }

private:
  void Start() {
    if (!started_)
      writer_->Begin(out_);
    started_ = true;
  }

  void Emit(const Record &record) {
    // Sticky: one failed record anywhere makes the exit code 1.
    failed_ = failed_ || record.failed;
    writer_->Write(out_, record);
  }

  void EmitFailed(std::string error) {
    // record_ is reused from the previous calculation; the statuses are reset so a stale distance
    // status is never reported with this error.
    record_.failed = true;
    record_.error = std::move(error);
    record_.freeSpaceStatus = record_.actualStatus = DistanceStatus::Error;
    Emit(record_);
  }

  void RunBatch();
  bool TakeHeader(const SplitLine &split);
  void EmitLine(const SplitLine &split);
  void RunSweep();
  void StartPlot(const Sweep &outer, const Sweep *inner);
  void AddToPlot(PlotCurves &curves, std::size_t xFigure);
  int Finish();

  const Settings &s_;
  Layout layout_;
  Output out_;
  std::unique_ptr<RecordWriter> writer_;
  Record record_;
  SplitLine split_;
  std::optional<BatchColumns> columns_;
  bool started_ = false;
  bool failed_ = false;
  int readErrno_ = 0;
  std::size_t plotted_ = 0;
  PlotData plot_;
};

void Runner::RunBatch() {
  LineReader reader(stdin);
  std::string line;
  bool dataStarted = false;
  // number counts every physical line, blank ones and the header included, so a record's line
  // matches the input; the loop ends as soon as output fails.
  for (long long number = 1; !out_.Failed(); ++number) {
    const auto result = reader.Next(line);
    if (result == LineReader::Result::End)
      break;
    if (result == LineReader::Result::ReadError) {
      readErrno_ = reader.Errno();
      break;
    }
    record_.line = number;
    if (result == LineReader::Result::TooLong) {
      // An overlong line counts as data, so no later line can be taken as a header.
      dataStarted = true;
      Start();
      record_.inputs = {};
      record_.passedOn.clear();
      EmitFailed("line longer than " + std::to_string(kMaxLineBytes) +
                 " bytes");
      continue;
    }
    if (number == 1)
      DropByteOrderMark(line);
    if (IsBlank(line))
      continue;
    SplitFields(line, split_);
    // Only the first non-blank line is offered to TakeHeader; every later line is data even if it
    // names the figures.
    const bool first = !dataStarted; // the only line that may be a header
    dataStarted = true;
    if (first && TakeHeader(split_))
      continue;
    Start();
    EmitLine(split_);
  }
}

// Takes the columns of a header line; false when the line is data.
bool Runner::TakeHeader(const SplitLine &split) {
  // columns_ becomes empty for a data line, and EmitLine then reads the figures in field order.
  columns_ = ReadHeader(split, ColumnNames(layout_));
  if (!columns_)
    return false;
  layout_.passedOn = columns_->passedOnNames;
  return true;
}

void Runner::EmitLine(const SplitLine &split) {
  const std::vector<std::string> &fields = split.fields;
  static const std::string kMissing;
  // A column beyond the line's fields reads as an empty string, so a short line still echoes what
  // it has.
  const auto field = [&fields](std::size_t column) -> const std::string & {
    return column < fields.size() ? fields[column] : kMissing;
  };
  for (std::size_t i = 0; i < kFigureCount; ++i)
    record_.inputs[i] = field(columns_ ? columns_->figures[i] : i);
  record_.passedOn.clear();
  if (columns_)
    for (const std::size_t column : columns_->passedOn)
      record_.passedOn.push_back(field(column));
  const std::size_t expected = columns_ ? columns_->count : kFigureCount;
  // A count mismatch is a failed record without evaluation; with a header the whole header's
  // column count is expected, not just six.
  if (fields.size() == expected) {
    Evaluate(record_, layout_.planning);
    Emit(record_);
    return;
  }
  const std::string what = columns_ ? "fields" : "figures";
  const std::string separator = split.separator;
  EmitFailed("expected " + std::to_string(expected) + " " +
             (separator.empty() ? what + " separated by tabs or commas"
                                : separator + "-separated " + what) +
             ", got " + std::to_string(fields.size()));
}

void Runner::RunSweep() {
  Start();
  const Sweep &outer = s_.sweeps[0];
  const Sweep *inner = s_.sweeps.size() > 1 ? &s_.sweeps[1] : nullptr;
  // Without a second sweep the inner loop runs once, so the first sweep's figure alone varies.
  const std::uint64_t innerCount = inner ? inner->Count() : 1;
  const bool plotting = !s_.plot.empty();
  if (plotting)
    StartPlot(outer, inner);
  record_.inputs = s_.figures;
  const auto outerFigure = static_cast<std::size_t>(outer.Figure());
  for (std::uint64_t i = 0; i < outer.Count() && !out_.Failed(); ++i) {
    record_.inputs[outerFigure] = outer.ValueText(i);
    for (std::uint64_t j = 0; j < innerCount && !out_.Failed(); ++j) {
      if (inner)
        record_.inputs[static_cast<std::size_t>(inner->Figure())] =
            inner->ValueText(j);
      Evaluate(record_, layout_.planning);
      Emit(record_);
      // A failed calculation is still emitted but not drawn; curve j belongs to inner value j, and
      // x is the outer value.
      if (plotting && !record_.failed)
        AddToPlot(plot_.curves[j], outerFigure);
    }
  }
}

void Runner::StartPlot(const Sweep &outer, const Sweep *inner) {
  const Figure &x = kFigures[static_cast<std::size_t>(outer.Figure())];
  plot_.xTitle = std::string(x.title) + " (" + x.unit + ")";
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    bool swept = false;
    for (const Sweep &sweep : s_.sweeps)
      swept = swept || static_cast<std::size_t>(sweep.Figure()) == i;
    if (!swept)
      plot_.subtitle +=
          (plot_.subtitle.empty() ? "" : ", ") + WithUnit(i, s_.figures[i]);
  }
  // One curve for each inner value, labelled with that value and its unit; a single unlabelled
  // curve when only one figure is swept.
  plot_.curves.resize(inner ? inner->Count() : 1);
  if (inner)
    for (std::uint64_t j = 0; j < inner->Count(); ++j)
      plot_.curves[j].label = WithUnit(
          static_cast<std::size_t>(inner->Figure()), inner->ValueText(j));
}

void Runner::AddToPlot(PlotCurves &curves, std::size_t xFigure) {
  double x = 0;
  const std::string &value = record_.inputs[xFigure];
  // The sweep's own text is parsed back with from_chars, which reads '.' whatever the locale.
  const auto read =
      std::from_chars(value.data(), value.data() + value.size(), x);
  if (read.ec != std::errc())
    return; // a value beyond double: not drawn
  curves.points.push_back(
      {x, record_.outcome.freeSpaceMetres, record_.outcome.actualMetres});
  // plotted_ lets Finish tell a plot with no points from an empty one.
  ++plotted_;
}

int Runner::Finish() {
  int code = failed_ ? 1 : 0;
  // A failed flush ends the run at once with 1: no plot is written and a read error goes
  // unreported.
  if (!out_.Flush()) {
    Report(std::string("error writing standard output: ") +
           std::strerror(out_.Errno()));
    return 1;
  }
  if (readErrno_ != 0) {
    Report(std::string("error reading standard input: ") +
           std::strerror(readErrno_));
    // A read error still lets the plot of the lines read so far be written.
    code = 1;
  }
  if (s_.plot.empty())
    return code;
  if (plotted_ == 0) {
    Report("--plot: every point failed; no plot written");
    return 1;
  }
  const std::string error = WritePlot(s_.plot, plot_);
  if (!error.empty()) {
    Report("--plot: " + error);
    code = 1;
  }
  return code;
}

} // namespace

int Run(const Settings &settings) { return Runner(settings).Run(); }

} // namespace cli
