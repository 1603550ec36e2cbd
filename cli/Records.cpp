#include "Records.h"

#include "Figures.h"
#include "rtl/Exceptions.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace cli {

namespace {

DistanceStatus StatusOf(float metres) {
  static const float cap = GridValue(GridSize()); // the walk's end
  if (metres >= cap)
    return DistanceStatus::AtCap;
  if (metres <= GridValue(0))
    return DistanceStatus::BelowGrid;
  return DistanceStatus::Ok;
}

const char *StatusName(DistanceStatus status) {
  switch (status) {
  case DistanceStatus::Ok:
    return "ok";
  case DistanceStatus::AtCap:
    return "at_cap";
  case DistanceStatus::BelowGrid:
    return "below_grid";
  case DistanceStatus::Error:
    break;
  }
  return "error";
}

// Locale-free number texts.
std::string General9(float value) {
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, static_cast<double>(value),
                    std::chars_format::general, 9)
          .ptr;
  return std::string(text, end);
}

std::string Fixed2(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value,
                                 std::chars_format::fixed, 2)
                       .ptr;
  std::string result(text, end);
  return result == "-0.00" ? "0.00" : result;
}

// One cell of a record, for the tabular and JSON writers.
struct Cell {
  enum Kind { Text, Number, Null };
  Cell(const char *name, Kind kind = Null, std::string text = {})
      : name(name), kind(kind), text(std::move(text)) {}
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

// The cells of a record in column order; a failed record's figures are
// empty cells, so the columns are the same for every record.
void Cells(const Record &r, const Layout &layout, std::vector<Cell> &cells) {
  cells.clear();
  const bool ok = !r.failed;
  const auto text = [&cells](const char *name, std::string value) {
    cells.push_back({name, Cell::Text, std::move(value)});
  };
  const auto number = [&cells, ok](const char *name, std::string value) {
    cells.push_back(ok ? Cell{name, Cell::Number, std::move(value)}
                       : Cell{name});
  };
  const auto real = [&cells](const char *name, double value, bool known) {
    if (known && std::isfinite(value))
      cells.emplace_back(name, Cell::Number, Fixed2(value));
    else
      cells.emplace_back(name);
  };
  for (std::size_t i = 0; i < kFigures.size(); ++i)
    text(kFigures[i].column, r.inputs[i]);
  number("free_space_m", r.outcome.freeSpaceDistance);
  text("free_space_status", StatusName(r.freeSpaceStatus));
  number("actual_m", r.outcome.actualDistance);
  text("actual_status", StatusName(r.actualStatus));
  real("free_space_fresnel_m", r.freeSpaceFresnel, ok);
  real("actual_fresnel_m", r.actualFresnel, ok);
  if (layout.planning.at) {
    real("at_m", layout.planning.atMetres, true);
    real("path_loss_db", r.pathLoss, ok);
    real("free_space_margin_db", r.freeSpaceMargin, ok);
    real("actual_margin_db", r.actualMargin, ok);
    real("fade_margin_db", layout.planning.fadeMarginDb, true);
    if (ok && r.verdict != Verdict::Unknown)
      text("verdict", VerdictName(r.verdict));
    else
      cells.emplace_back("verdict");
  }
  if (layout.explain)
    for (const auto &v : kWorkingValues)
      number(v.column, General9(r.values.*v.value));
  if (r.failed)
    text("error", r.error);
  else
    cells.emplace_back("error");
}

std::vector<std::string> ColumnNames(const Layout &layout) {
  std::vector<Cell> cells;
  Cells(Record(), layout, cells);
  std::vector<std::string> names;
  for (const Cell &cell : cells)
    names.emplace_back(cell.name);
  return names;
}

// --- text: the result line as it has always been

class TextWriter : public RecordWriter {
public:
  explicit TextWriter(const Layout &layout) : layout_(layout) {}
  void Write(Output &out, const Record &r) override {
    for (const int figure : layout_.swept) {
      out.Put(kFigures[figure].option);
      out.Put('=');
      out.Put(r.inputs[figure]);
      out.Put(' ');
    }
    if (r.failed) {
      if (layout_.single) {
        std::fwrite(r.error.data(), 1, r.error.size(), stderr);
        std::fputc('\n', stderr);
      } else {
        out.Put("error: ");
        out.Put(r.error);
        out.Put('\n');
      }
      return;
    }
    out.Put(r.outcome.freeSpaceDistance);
    out.Put(' ');
    out.Put(r.outcome.actualDistance);
    out.Put('\n');
    if (!noted_ && (r.freeSpaceStatus == DistanceStatus::AtCap ||
                    r.actualStatus == DistanceStatus::AtCap)) {
      noted_ = true;
      std::fputs("linkbudget-cli: note: 100000 m is where the search stops; "
                 "the distance may be larger\n",
                 stderr);
    }
    if (layout_.explain) {
      for (const auto &v : kWorkingValues) {
        out.Put(v.name);
        out.Put(' ');
        out.Put(General9(r.values.*v.value));
        out.Put('\n');
      }
    }
    if (layout_.planning.at) {
      const auto line = [&out](const char *name, const std::string &value,
                               const char *unit) {
        out.Put(name);
        out.Put(' ');
        out.Put(value.empty() ? "-" : value);
        out.Put(unit);
        out.Put('\n');
      };
      const auto real = [](double v) {
        return std::isfinite(v) ? Fixed2(v) : "";
      };
      line("At", real(layout_.planning.atMetres), " m");
      line("PathLoss", real(r.pathLoss), " dB");
      line("FreeSpaceMargin", real(r.freeSpaceMargin), " dB");
      line("ActualMargin", real(r.actualMargin), " dB");
      line("FadeMargin", real(layout_.planning.fadeMarginDb), " dB");
      line("Verdict", VerdictName(r.verdict), "");
      line("FreeSpaceFresnel", real(r.freeSpaceFresnel), " m");
      line("ActualFresnel", real(r.actualFresnel), " m");
    }
  }

private:
  Layout layout_;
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
    const std::vector<std::string> names = ColumnNames(layout_);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i != 0)
        out.Put(csv_ ? ',' : '\t');
      out.Put(names[i]);
    }
    out.Put('\n');
  }
  void Write(Output &out, const Record &r) override {
    Cells(r, layout_, cells_);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (i != 0)
        out.Put(csv_ ? ',' : '\t');
      csv_ ? PutCsv(out, cells_[i].text) : PutTsv(out, cells_[i].text);
    }
    out.Put('\n');
  }

private:
  Layout layout_;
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
    // Inputs are bytes as given: a broken UTF-8 sequence becomes U+FFFD.
    out.Put(object.dump(-1, ' ', false,
                        nlohmann::ordered_json::error_handler_t::replace));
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
    std::from_chars(text.data(), end, real);
    return real;
  }
  Layout layout_;
  std::vector<Cell> cells_;
};

} // namespace

Record Evaluate(const FieldTexts &inputs, const Planning &planning) {
  Record r;
  r.inputs = inputs;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].empty()) {
      r.failed = true;
      r.error = std::string(kFigures[i].option) + ": empty";
      return r;
    }
  }
  try {
    r.outcome = Calculate(inputs, /*englishMode=*/true);
  } catch (const rtl::Exception &e) {
    r.failed = true;
    r.error = e.Message();
    return r;
  }
  r.values = WorkingValues;
  r.freeSpaceStatus = StatusOf(r.outcome.freeSpaceMetres);
  r.actualStatus = StatusOf(r.outcome.actualMetres);

  const double mhz = r.values.Frequency;
  r.freeSpaceFresnel = FresnelRadiusMetres(r.outcome.freeSpaceMetres, mhz);
  r.actualFresnel = FresnelRadiusMetres(r.outcome.actualMetres, mhz);
  if (planning.at) {
    const double budget = static_cast<double>(r.values.TxPower) -
                          r.values.RxSensitivity + r.values.TxAntennaGain +
                          r.values.RxAntennaGain;
    r.pathLoss = FreeSpacePathLossDb(planning.atMetres, mhz);
    r.freeSpaceMargin = budget - r.pathLoss;
    r.actualMargin = r.freeSpaceMargin + r.values.EnvironmentLoss;
    r.verdict = Judge(r.actualMargin, planning.fadeMarginDb);
  }
  return r;
}

Record Failed(std::string error) {
  Record r;
  r.failed = true;
  r.error = std::move(error);
  return r;
}

bool Output::Flush() {
  if (errno_ == 0 && !buffer_.empty()) {
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) !=
            buffer_.size() ||
        std::fflush(file_) != 0)
      errno_ = errno != 0 ? errno : EIO;
  }
  buffer_.clear();
  return errno_ == 0;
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
