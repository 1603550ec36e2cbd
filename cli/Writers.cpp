#include "Writers.h"

#include "Figures.h"
#include "Program.h"
#include "Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace cli {

namespace {

// One cell of a record, for the tabular and JSON writers.
struct Cell {
  enum Kind { Text, Number, Null };
  Cell(const char *column, Kind cellKind = Null, std::string cellText = {})
      : name(column), kind(cellKind), text(std::move(cellText)) {}
  const char *name; // the column
  Kind kind;
  std::string text; // also the number as written
};

// The working values: as --explain names them in text, as columns.
const struct {
  const char *name;
  const char *column;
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
  CellList(std::vector<Cell> &cells, bool ok) : cells_(cells), ok_(ok) {
    cells_.clear();
  }
  void Text(const char *name, std::string value) {
    ReplaceBrokenUtf8(value);
    cells_.emplace_back(name, Cell::Text, std::move(value));
  }
  void Result(const char *name, std::string value) {
    if (ok_)
      cells_.emplace_back(name, Cell::Number, std::move(value));
    else
      cells_.emplace_back(name);
  }
  void Real(const char *name, double value, bool known = true) {
    std::string text = known ? Fixed2(value) : std::string();
    if (text.empty())
      cells_.emplace_back(name);
    else
      cells_.emplace_back(name, Cell::Number, std::move(text));
  }
  void Empty(const char *name) { cells_.emplace_back(name); }
  bool Ok() const { return ok_; }

private:
  std::vector<Cell> &cells_;
  bool ok_;
};

void AtCells(CellList &add, const Record &r, const Planning &planning) {
  const bool ok = add.Ok();
  add.Real("at_m", planning.atMetres);
  add.Real("path_loss_db", r.pathLoss, ok);
  add.Real("free_space_margin_db", r.freeSpaceMargin, ok);
  add.Real("actual_margin_db", r.actualMargin, ok);
  add.Real("fade_margin_db", planning.fadeMarginDb);
  if (ok && r.verdict != Verdict::Unknown)
    add.Text("verdict", VerdictName(r.verdict));
  else
    add.Empty("verdict");
  add.Real("at_fresnel_m", r.atFresnel, ok);
}

void Cells(const Record &r, const Layout &layout, std::vector<Cell> &cells) {
  const bool ok = !r.failed;
  CellList add(cells, ok);
  if (layout.batch)
    cells.emplace_back("line", Cell::Number, std::to_string(r.line));
  for (std::size_t i = 0; i < kFigures.size(); ++i)
    add.Text(kFigures[i].column, r.inputs[i]);
  for (std::size_t i = 0; i < layout.passedOn.size(); ++i)
    add.Text(layout.passedOn[i].c_str(),
             i < r.passedOn.size() ? r.passedOn[i] : std::string());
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
      add.Result(v.column, General9(r.values.*v.value));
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
    for (const int figure : layout_.swept) {
      out.Put(kFigures[figure].option);
      out.Put('=');
      out.Put(EscapedLine(r.inputs[figure]));
      out.Put(' ');
    }
    if (r.failed) {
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

  static void Explain(Output &out, const Record &r) {
    for (const auto &v : kWorkingValues)
      Line(out, v.name, General9(r.values.*v.value), "");
    Line(out, "FreeSpaceBudgetDistance", Fixed2(r.freeSpaceBudgetMetres), " m");
    Line(out, "ActualBudgetDistance", Fixed2(r.actualBudgetMetres), " m");
  }

  void At(Output &out, const Record &r) const {
    const Planning &planning = layout_.planning;
    Line(out, "At", Fixed2(planning.atMetres), " m");
    Line(out, "PathLoss", Fixed2(r.pathLoss), " dB");
    Line(out, "FreeSpaceMargin", Fixed2(r.freeSpaceMargin), " dB");
    Line(out, "ActualMargin", Fixed2(r.actualMargin), " dB");
    Line(out, "FadeMargin", Fixed2(planning.fadeMarginDb), " dB");
    Line(out, "Verdict", VerdictName(r.verdict), "");
    Line(out, "Fresnel", Fixed2(r.atFresnel), " m");
  }

  const Layout &layout_;
  bool noted_ = false;
};

// --- CSV (RFC 4180 quoting) and TSV (backslash escapes, no tab in a field)

void PutCsv(Output &out, const std::string &field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out.Put(field);
    return;
  }
  out.Put('"');
  for (const char c : field) {
    if (c == '"')
      out.Put('"');
    out.Put(c);
  }
  out.Put('"');
}

void PutTsv(Output &out, const std::string &field) {
  for (const char c : field) {
    switch (c) {
    case '\t':
      out.Put("\\t");
      break;
    case '\n':
      out.Put("\\n");
      break;
    case '\r':
      out.Put("\\r");
      break;
    case '\\':
      out.Put("\\\\");
      break;
    default:
      out.Put(c);
    }
  }
}

class TableWriter : public RecordWriter {
public:
  explicit TableWriter(const Layout &layout)
      : layout_(layout), csv_(layout.format == Format::Csv) {}
  void Begin(Output &out) override {
    Cells(Record(), layout_, cells_);
    for (Cell &cell : cells_)
      cell.text = cell.name;
    PutRow(out);
  }
  void Write(Output &out, const Record &r) override {
    Cells(r, layout_, cells_);
    PutRow(out);
  }

private:
  void PutRow(Output &out) {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (i != 0)
        out.Put(csv_ ? ',' : '\t');
      csv_ ? PutCsv(out, cells_[i].text) : PutTsv(out, cells_[i].text);
    }
    out.Put('\n');
  }
  const Layout &layout_;
  bool csv_;
  std::vector<Cell> cells_;
};

// --- JSON Lines: one object a record

class JsonWriter : public RecordWriter {
public:
  explicit JsonWriter(const Layout &layout) : layout_(layout) {}
  void Write(Output &out, const Record &r) override {
    Cells(r, layout_, cells_);
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Cell &cell : cells_) {
      nlohmann::ordered_json &value = object[cell.name];
      if (cell.kind == Cell::Text)
        value = cell.text;
      else if (cell.kind == Cell::Number)
        value = NumberOf(cell.text);
    }
    out.Put(object.dump());
    out.Put('\n');
  }

private:
  static nlohmann::ordered_json NumberOf(const std::string &text) {
    long long integer = 0;
    const char *end = text.data() + text.size();
    const auto whole = std::from_chars(text.data(), end, integer);
    if (whole.ec == std::errc() && whole.ptr == end)
      return integer;
    double real = 0;
    const auto fraction = std::from_chars(text.data(), end, real);
    if (fraction.ec != std::errc() || fraction.ptr != end)
      return nullptr;
    return real;
  }
  const Layout &layout_;
  std::vector<Cell> cells_;
};

} // namespace

std::vector<std::string> ColumnNames(const Layout &layout) {
  std::vector<Cell> cells;
  Cells(Record(), layout, cells);
  std::vector<std::string> names;
  names.reserve(cells.size());
  for (const Cell &cell : cells)
    names.emplace_back(cell.name);
  return names;
}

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
