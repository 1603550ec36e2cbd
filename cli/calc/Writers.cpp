/*
 * Turns evaluated records into output in one of four formats. The text writer prints each record
 * itself, while CSV, TSV and JSON Lines all go through Cells, which hands a record's cells in one
 * fixed column order to a CellSink. The sinks differ in what they do with them: TableSink writes a
 * row, NameSink a header, KeySink builds the JSON keys, JsonSink writes one object, MergingSink
 * collapses repeated names and NameList collects names. Writers keep the Layout by reference, so
 * it must outlive them. The JSON writer must have Begin called before Write, because Begin builds
 * the keys that every object reuses.
 */
#include "Writers.h"

#include "cli/common/Fields.h"
#include "cli/common/Figures.h"
#include "cli/common/Program.h"
#include "cli/common/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace cli {

namespace {

// Receives the cells of a record in column order, as their texts: written
// straight to the output, so that a record costs no allocation.
class CellSink {
public:
  virtual ~CellSink() = default;
  virtual void Text(const char *name, std::string_view text) = 0;
  virtual void Number(const char *name, std::string_view text) = 0;
  virtual void Empty(const char *name) = 0;
};

// The working values: as --explain names them in text, as columns.
const struct {
  const char *name;
  const char *column;
  // A member pointer into TWorkingValues, so this one table drives both the --explain text lines
  // and the columns, in the table's order.
  float TWorkingValues::*value;
} kWorkingValues[] = {
    {"TxPower", "tx_power_dbm", &TWorkingValues::TxPower},
    {"RxSensitivity", "rx_sensitivity_dbm", &TWorkingValues::RxSensitivity},
    {"Frequency", "frequency_mhz", &TWorkingValues::Frequency},
    {"PowerMargin", "power_margin_db", &TWorkingValues::PowerMargin},
    {"FreeSpaceLogDistance", "free_space_log10_m",
     &TWorkingValues::FreeSpaceLogDistance},
    {"ActualLogDistance", "actual_log10_m", &TWorkingValues::ActualLogDistance},
    {"TxAntennaGain", "tx_antenna_gain_db", &TWorkingValues::TxAntennaGain},
    {"RxAntennaGain", "rx_antenna_gain_db", &TWorkingValues::RxAntennaGain},
    {"EnvironmentLoss", "environment_loss_db",
     &TWorkingValues::EnvironmentLoss},
};

// Adds the cells of a record in column order. A failed record's results are
// empty cells, so the columns are the same for every record.
class CellList {
public:
  // With ok false, every Result cell becomes empty, while Text, Integer and Real cells with no
  // known flag are still written, so a failed record keeps its inputs and layout values.
  CellList(CellSink &sink, bool ok) : sink_(sink), ok_(ok) {}
  void Text(const char *name, std::string_view value) {
    // The list's own repaired_ string is handed to ValidUtf8 for every text cell of the record,
    // instead of a new string per cell.
    sink_.Text(name, ValidUtf8(value, repaired_));
  }
  void Result(const char *name, std::string_view value) {
    if (ok_)
      sink_.Number(name, value);
    else
      sink_.Empty(name);
  }
  // Fixed2 works in number_, which every number cell of the list reuses, so a sink must use the
  // text before the next cell. Empty text, whether from known being false or from Fixed2, gives an
  // empty cell rather than an empty number.
  void Real(const char *name, double value, bool known = true) {
    const std::string_view text =
        known ? Fixed2(value, number_) : std::string_view();
    if (text.empty())
      sink_.Empty(name);
    else
      sink_.Number(name, text);
  }
  void Working(const char *name, float value) {
    Result(name, General9(value, number_));
  }
  // The ok flag is not consulted, so a failed batch record still carries its line number.
  void Integer(const char *name, long long value) {
    const auto written =
        std::to_chars(number_.data(), number_.data() + number_.size(), value);
    sink_.Number(name, std::string_view(number_.data(),
                                        static_cast<std::size_t>(
                                            written.ptr - number_.data())));
  }
  void Empty(const char *name) { sink_.Empty(name); }
  bool Ok() const { return ok_; }

private:
  CellSink &sink_;
  bool ok_;
  std::string repaired_;
  NumberBuffer number_;
};

// at_m and fade_margin_db come from the layout's planning and are written even for a failed
// record; the record's own values are empty then. The verdict is also empty when it is Unknown.
void AtCells(CellList &add, const Record &r, const Planning &planning) {
  const bool ok = add.Ok();
  add.Real("at_m", planning.atMetres);
  add.Real("path_loss_db", r.pathLoss, ok);
  add.Real("free_space_margin_db", r.freeSpaceMargin, ok);
  add.Real("actual_margin_db", r.actualMargin, ok);
  add.Real("fade_margin_db", planning.fadeMarginDb);
  if (ok && r.verdict != planning::Verdict::Unknown)
    add.Text("verdict", planning::VerdictName(r.verdict));
  else
    add.Empty("verdict");
  add.Real("at_fresnel_m", r.atFresnel, ok);
}

// The only place that fixes the column order: line (batch only), each figure's input, the header's
// passed-on columns, results and statuses, the at cells, the working values (--explain) and error.
// Headers, JSON keys and ColumnNames call it with a default Record, so the names and their order
// never depend on a record's values.
void Cells(const Record &r, const Layout &layout, CellSink &sink) {
  const bool ok = !r.failed;
  CellList add(sink, ok);
  if (layout.batch)
    add.Integer("line", r.line);
  for (std::size_t i = 0; i < kFigures.size(); ++i)
    add.Text(kFigures[i].column, r.inputs[i]);
  // A record with fewer passed-on values than the header has columns gets empty text for the rest,
  // keeping the column count the same.
  for (std::size_t i = 0; i < layout.passedOn.size(); ++i)
    add.Text(layout.passedOn[i].c_str(),
             i < r.passedOn.size() ? r.passedOn[i] : std::string_view());
  add.Result("free_space_m", r.outcome.freeSpaceDistance);
  add.Text("free_space_status", StatusName(r.freeSpaceStatus));
  add.Result("actual_m", r.outcome.actualDistance);
  add.Text("actual_status", StatusName(r.actualStatus));
  add.Real("free_space_budget_m", r.freeSpaceBudgetMetres, ok);
  add.Real("actual_budget_m", r.actualBudgetMetres, ok);
  add.Real("free_space_fresnel_m", r.freeSpaceFresnel, ok);
  add.Real("actual_fresnel_m", r.actualFresnel, ok);
  if (layout.planning.at)
    AtCells(add, r, layout.planning);
  if (layout.explain)
    for (const auto &v : kWorkingValues)
      add.Working(v.column, r.values.*v.value);
  // The error column is present in every record, empty on success, so rows line up.
  if (r.failed)
    add.Text("error", r.error);
  else
    add.Empty("error");
}

// --- text: the distances on one line, then the asked-for blocks

class TextWriter : public RecordWriter {
public:
  explicit TextWriter(const Layout &layout) : layout_(layout) {}
  void Write(Output &out, const Record &r) override {
    // Each swept figure is printed first as "option=value ", so every line of a sweep says which
    // point it is.
    for (const int figure : layout_.swept) {
      out.Put(kFigures[figure].option);
      out.Put('=');
      out.Put(EscapedLine(r.inputs[figure]));
      out.Put(' ');
    }
    if (r.failed) {
      // A single command-line calculation reports its error through Report, and nothing goes to
      // the output. In batches and sweeps an inline "error:" line keeps one line per record.
      if (layout_.single) {
        Report(r.error);
      } else {
        out.Put("error: ");
        out.Put(EscapedLine(r.error));
        out.Put('\n');
      }
      return;
    }
    out.Put(r.outcome.freeSpaceDistance);
    out.Put(' ');
    out.Put(r.outcome.actualDistance);
    out.Put('\n');
    NoteTheCap(r);
    if (layout_.explain)
      Explain(out, r);
    if (layout_.planning.at)
      At(out, r);
  }

private:
  static void Line(Output &out, const char *name, const std::string &value,
                   const char *unit) {
    out.Put(name);
    out.Put(' ');
    out.Put(value.empty() ? "-" : value);
    out.Put(unit);
    out.Put('\n');
  }

  // noted_ limits the cap note to the first record that reaches the cap, for the writer's whole
  // life.
  void NoteTheCap(const Record &r) {
    if (noted_ || (r.freeSpaceStatus != DistanceStatus::AtCap &&
                   r.actualStatus != DistanceStatus::AtCap))
      return;
    noted_ = true;
    char note[160];
    std::snprintf(note, sizeof note,
                  "note: %.0f m is where the search stops; the distance may "
                  "be larger",
                  kCapMetres);
    Report(note);
  }

  // Written after the distances line, one "Name value" line per working value, then the two budget
  // distances in metres.
  static void Explain(Output &out, const Record &r) {
    for (const auto &v : kWorkingValues)
      Line(out, v.name, General9(r.values.*v.value), "");
    Line(out, "FreeSpaceBudgetDistance", Fixed2(r.freeSpaceBudgetMetres), " m");
    Line(out, "ActualBudgetDistance", Fixed2(r.actualBudgetMetres), " m");
  }

  // Line prints "-" for any value whose Fixed2 text is empty.
  void At(Output &out, const Record &r) const {
    const Planning &planning = layout_.planning;
    Line(out, "At", Fixed2(planning.atMetres), " m");
    Line(out, "PathLoss", Fixed2(r.pathLoss), " dB");
    Line(out, "FreeSpaceMargin", Fixed2(r.freeSpaceMargin), " dB");
    Line(out, "ActualMargin", Fixed2(r.actualMargin), " dB");
    Line(out, "FadeMargin", Fixed2(planning.fadeMarginDb), " dB");
    Line(out, "Verdict", planning::VerdictName(r.verdict), "");
    Line(out, "Fresnel", Fixed2(r.atFresnel), " m");
  }

  const Layout &layout_;
  bool noted_ = false;
};

// --- CSV (RFC 4180 quoting) and TSV (backslash escapes, no tab in a field)

// The TSV escape of a character, or nullptr when it stands as it is.
const char *TsvEscape(char c) {
  switch (c) {
  case '\t':
    return "\\t";
  case '\n':
    return "\\n";
  case '\r':
    return "\\r";
  case '\\':
    return "\\\\";
  default:
    return nullptr;
  }
}

// Puts runs of plain characters whole and escapes between them. For "a\tb", it puts "a", then
// "\\t", sets plain to 2 and finally puts "b".
void PutTsv(Output &out, std::string_view field) {
  std::size_t plain = 0; // the start of characters not yet put
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (const char *escape = TsvEscape(field[i])) {
      out.Put(field.substr(plain, i - plain));
      out.Put(escape);
      plain = i + 1;
    }
  }
  out.Put(field.substr(plain));
}

class TableSink : public CellSink {
public:
  TableSink(Output &out, bool csv) : out_(out), csv_(csv) {}
  void Text(const char *, std::string_view text) override { Field(text); }
  // Digits, signs, '.' and 'e' never need quotes or escapes.
  void Number(const char *, std::string_view text) override {
    Separate();
    out_.Put(text);
  }
  void Empty(const char *) override { Separate(); }
  // Resetting first_ keeps the next row from starting with a separator.
  void EndRow() {
    out_.Put('\n');
    first_ = true;
  }

private:
  // Every cell but the first of a row is preceded by ',' for CSV or a tab for TSV.
  void Separate() {
    if (!first_)
      out_.Put(csv_ ? ',' : '\t');
    first_ = false;
  }
  void Field(std::string_view text) {
    Separate();
    csv_ ? PutCsv(out_, text) : PutTsv(out_, text);
  }
  Output &out_;
  bool csv_;
  bool first_ = true;
};

// Hands each cell's column name on as its text: the header row.
class NameSink : public CellSink {
public:
  // Names are passed on as Text, so header cells get the same CSV quoting or TSV escaping as data.
  explicit NameSink(CellSink &sink) : sink_(sink) {}
  void Text(const char *name, std::string_view) override { Name(name); }
  void Number(const char *name, std::string_view) override { Name(name); }
  void Empty(const char *name) override { Name(name); }

private:
  void Name(const char *name) { sink_.Text(name, name); }
  CellSink &sink_;
};

class TableWriter : public RecordWriter {
public:
  explicit TableWriter(const Layout &layout)
      : layout_(layout), csv_(layout.format == Format::Csv) {}
  // The header comes from a default Record, because Cells gives the same names for any record.
  void Begin(Output &out) override {
    TableSink row(out, csv_);
    NameSink names(row);
    Cells(Record(), layout_, names);
    row.EndRow();
  }
  // A fresh TableSink per record starts with first_ set, so each row begins without a separator.
  void Write(Output &out, const Record &r) override {
    TableSink row(out, csv_);
    Cells(r, layout_, row);
    row.EndRow();
  }

private:
  const Layout &layout_;
  bool csv_;
};

// --- JSON Lines: one object a record, written as the JSON library writes
// one: no spaces, control characters escaped, the rest of the (valid) UTF-8
// as it is.

// Writes the cells of one object. Its keys, with the '{' or ',' before
// them, were written once for the layout, in the order the cells come.
class JsonSink : public CellSink {
public:
  // keys_ is the writer's vector, built by Begin. The first key carries the '{' and later ones a
  // ','. The cells must come in the same number and order as when the keys were made.
  JsonSink(Output &out, const std::vector<std::string> &keys)
      : out_(out), keys_(keys) {}
  void Text(const char *, std::string_view text) override {
    Key();
    PutJsonString(out_, text);
  }
  void Number(const char *, std::string_view text) override {
    Key();
    PutJsonNumber(out_, text);
  }
  void Empty(const char *) override {
    Key();
    out_.Put("null");
  }
  // When no cell was put, next_ is 0 and no '{' has been written, so the whole object "{}" is
  // written.
  void End() { out_.Put(next_ == 0 ? "{}\n" : "}\n"); }

private:
  // Each cell consumes the next prepared key, so the object is written with no per-record key
  // building.
  void Key() { out_.Put(keys_[next_++]); }
  Output &out_;
  const std::vector<std::string> &keys_;
  std::size_t next_ = 0;
};

// The keys a JsonSink puts, from the names of the cells it will be given.
class KeySink : public CellSink {
public:
  explicit KeySink(std::vector<std::string> &keys) : keys_(keys) {}
  void Text(const char *name, std::string_view) override { Add(name); }
  void Number(const char *name, std::string_view) override { Add(name); }
  void Empty(const char *name) override { Add(name); }

private:
  // The first name "line" gives the key {"line": and a later name "x" gives ,"x": so each key
  // carries its own separator.
  void Add(const char *name) {
    std::string key(keys_.empty() ? "{" : ",");
    StringOut out{key};
    PutJsonString(out, name);
    key += ':';
    keys_.push_back(std::move(key));
  }
  std::vector<std::string> &keys_;
};

// A record whose column names repeat (a header's name cut at a NUL may
// repeat another): one key each, where it first stands, with the value of
// its last cell, as the JSON library's ordered object keeps them.
class MergingSink : public CellSink {
public:
  void Text(const char *name, std::string_view text) override {
    Keep(name, Kind::Text, text);
  }
  void Number(const char *name, std::string_view text) override {
    Keep(name, Kind::Number, text);
  }
  void Empty(const char *name) override { Keep(name, Kind::Empty, {}); }
  void WriteTo(CellSink &sink) const {
    for (const Cell &cell : cells_) {
      if (cell.kind == Kind::Text)
        sink.Text(cell.name.c_str(), cell.text);
      else if (cell.kind == Kind::Number)
        sink.Number(cell.name.c_str(), cell.text);
      else
        sink.Empty(cell.name.c_str());
    }
  }

private:
  enum class Kind { Text, Number, Empty };
  struct Cell {
    std::string name;
    Kind kind;
    std::string text;
  };
  // A repeated name keeps the place where it first appeared but takes the kind and text of its
  // latest cell. The text is copied because the cell texts may be reused by the next cell.
  void Keep(const char *name, Kind kind, std::string_view text) {
    for (Cell &cell : cells_) {
      if (cell.name == name) {
        cell.kind = kind;
        cell.text = text;
        return;
      }
    }
    cells_.push_back({name, kind, std::string(text)});
  }
  std::vector<Cell> cells_;
};

class JsonWriter : public RecordWriter {
public:
  explicit JsonWriter(const Layout &layout) : layout_(layout) {}
  // A sorted copy of the column names shows whether any name repeats. Only then do records take
  // the slower merging path.
  void Begin(Output &) override {
    std::vector<std::string> names = ColumnNames(layout_);
    std::sort(names.begin(), names.end());
    namesRepeat_ =
        std::adjacent_find(names.begin(), names.end()) != names.end();
    // Clearing keys_ lets a second Begin rebuild them for a layout that has gained columns since.
    keys_.clear();
    KeySink keys(keys_);
    CellsOnce(Record(), keys);
  }
  // Each object is written straight from the record's cells and the keys made in Begin, and ends
  // with a newline.
  void Write(Output &out, const Record &r) override {
    JsonSink object(out, keys_);
    CellsOnce(r, object);
    object.End();
  }

private:
  // The cells of a record, each name once.
  void CellsOnce(const Record &r, CellSink &sink) const {
    if (namesRepeat_) {
      MergingSink merged;
      Cells(r, layout_, merged);
      merged.WriteTo(sink);
    } else {
      Cells(r, layout_, sink);
    }
  }
  const Layout &layout_;
  bool namesRepeat_ = false;
  std::vector<std::string> keys_;
};

// Collects the column names.
class NameList : public CellSink {
public:
  explicit NameList(std::vector<std::string> &names) : names_(names) {}
  void Text(const char *name, std::string_view) override { Add(name); }
  void Number(const char *name, std::string_view) override { Add(name); }
  void Empty(const char *name) override { Add(name); }

private:
  void Add(const char *name) { names_.emplace_back(name); }
  std::vector<std::string> &names_;
};

} // namespace

// The names come in column order and keep any repeats, as Cells gives them to every table and JSON
// record.
std::vector<std::string> ColumnNames(const Layout &layout) {
  std::vector<std::string> names;
  NameList list(names);
  Cells(Record(), layout, list);
  return names;
}

// Text and any value not listed here fall through to the text writer.
std::unique_ptr<RecordWriter> MakeWriter(const Layout &layout) {
  switch (layout.format) {
  case Format::Csv:
  case Format::Tsv:
    return std::make_unique<TableWriter>(layout);
  case Format::Json:
    return std::make_unique<JsonWriter>(layout);
  case Format::Text:
    break;
  }
  return std::make_unique<TextWriter>(layout);
}

} // namespace cli
