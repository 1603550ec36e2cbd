// linkbudget-cli: the calculator's results from the command line, for
// scripts, batches, sweeps and plots.

#include "Figures.h"
#include "Input.h"
#include "Modules.h"
#include "Plot.h"
#include "Records.h"
#include "Sweep.h"
#include "rtl/Convert.h"
#include "rtl/Exceptions.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>

namespace {

using cli::UsageError;

const char kHelp[] =
    R"(Usage: linkbudget-cli [OPTION]... TX RX FREQ ENV GTX GRX
  or:  linkbudget-cli [OPTION]... -p DBM -s DBM -f MHZ -e DB --tx-gain=DB --rx-gain=DB
  or:  linkbudget-cli [OPTION]... --batch < FILE
Print how far a radio link reaches: the free-space distance and the
estimated actual distance in the real environment, in whole metres, as the
RF Link Budget Calculator finds them on its grid of distances from 1 m to
100000 m.

Figures, by position in this order or by name:
  -p, --tx-power=DBM          transmit power, dBm
  -s, --rx-sensitivity=DBM    receive sensitivity, dBm
  -f, --frequency=MHZ         frequency, MHz
  -e, --environment-loss=DB   environment loss, dB (a negative loss
                                shortens the estimated actual distance)
      --tx-gain=DB            transmit antenna gain, dB
      --rx-gain=DB            receive antenna gain, dB
Numbers take '.' as the decimal separator, whatever the locale. An
argument that starts with '-' and a digit or '.' is a figure; '--' ends
the options.

Runs:
      --batch                 read one calculation a line from standard
                                input: the six figures separated by tabs
                                (a line with a tab) or by commas (with
                                RFC 4180 quotes); a first line that names
                                the figures (tx-power or tx_power, ...) in
                                any order sets the columns, and other
                                columns are ignored
      --sweep=NAME=START:STOP:STEP
                              step one figure from START to STOP (both
                              included when the step lands on them); NAME
                              is the figure's long option without dashes;
                              values are exact decimals; give --sweep
                              twice for two figures (the second varies
                              fastest); a swept figure needs no value of
                              its own

Output:
      --format=FORMAT         text (the default), csv, tsv or json (JSON
                                Lines: one object a line)
      --explain               add the nine working values of each
                                calculation
      --at=METRES             planning aid: the free-space path loss at
                                this distance, the margin left in free
                                space and with the environment loss, and a
                                verdict against the fade margin
      --fade-margin=DB        the margin the verdict asks for (default 10):
                                'clear' when the margin with the
                                environment loss keeps it, 'marginal' when
                                it stays at 0 dB or more, else 'fails'
      --plot=FILE             with --sweep: draw both distances against the
                                (first) swept figure into FILE.svg or
                                FILE.png; needs no display
      --help                  display this help and exit
      --version               output version information and exit

Text output is one line a calculation, 'FREE ACTUAL', e.g. '9949 995';
with --sweep the swept values come first ('frequency=433 ...'). A distance
of 100000 m means the search ran to its end; a note on standard error says
so. In --batch and sweeps a failed calculation prints 'error: ' and its
message; a single calculation prints the message on standard error.

CSV, TSV and JSON records echo the six figures as given and carry
free_space_m and actual_m, each with a status (free_space_status,
actual_status): 'ok'; 'at_cap' when the search ran to 100000 m, so the
distance may be larger; 'below_grid' when it stopped at 1 m, so it may be
smaller; 'error' when the calculation failed, with the message in 'error'.
Every record gives the radius of the first Fresnel zone at the midpoint of
each distance (free_space_fresnel_m, actual_fresnel_m: 8.657 sqrt(d km /
f GHz)); --at adds at_m, path_loss_db (32.44 + 20 log f MHz + 20 log d km),
free_space_margin_db, actual_margin_db, fade_margin_db and verdict;
--explain adds the working values with their units. The planning figures
are worked in double precision and rounded to 0.01; the distances are the
calculator's exact grid results. CSV and TSV start with a header row; TSV
writes a tab, newline, carriage return or backslash inside a field as \t,
\n, \r or \\.

A line longer than 1048576 bytes is a failed calculation; the next line is
read as usual.

Exit status:
  0  every calculation succeeded
  1  a calculation failed, or standard input or output failed
  2  bad usage: an unknown option, a missing or extra figure, a bad sweep

Examples:
  linkbudget-cli 20 -100 2400 -20 0 0
  linkbudget-cli -p 14 -s -137 -f 868 -e -10 --tx-gain=2 --rx-gain=2
  linkbudget-cli --format=csv --sweep frequency=433:2400:50 20 -100 2400 -20 0 0
  linkbudget-cli --sweep tx-power=0:30:0.5 --sweep tx-gain=0:6:3 \
    --plot=reach.svg 0 -100 2400 -20 0 0
  linkbudget-cli --at=5000 --fade-margin=10 20 -100 2400 -20 0 0
  printf 'frequency,tx-power,rx-sensitivity,environment-loss,tx-gain,rx-gain\n868,14,-137,-10,2,2\n' |
    linkbudget-cli --batch --format=json
)";

constexpr const char *kName = "linkbudget-cli";

int UsageFailure(const std::string &message) {
  std::cerr << kName << ": " << message << "\nTry '" << kName
            << " --help' for more information.\n";
  return 2;
}

// CLI11 would read "-.5" as the short option "-."; such arguments stand in
// masked and are restored after parsing.
struct Masked {
  std::vector<std::string> args; // reversed, as CLI11 takes them
  std::vector<std::string> originals;
  std::vector<std::string> standIns;
  std::string Restore(const std::string &text) const {
    for (std::size_t i = 0; i < standIns.size(); ++i)
      if (text == standIns[i])
        return originals[i];
    return text;
  }
};

Masked Mask(int argc, char **argv) {
  Masked masked;
  for (int i = argc - 1; i >= 1; --i) {
    std::string arg = argv[i];
    if (arg.size() > 1 && arg[0] == '-' && arg[1] == '.') {
      masked.originals.push_back(arg);
      arg = "\x01masked" + std::to_string(masked.originals.size());
      masked.standIns.push_back(arg);
    }
    masked.args.push_back(arg);
  }
  return masked;
}

struct Settings {
  cli::Layout layout;
  bool batch = false;
  std::vector<cli::Sweep> sweeps;
  FieldTexts figures;
  std::string plot;
};

// A number for --at and --fade-margin, read as the figures are.
double PlanningNumber(const std::string &option, const std::string &text) {
  try {
    return static_cast<double>(rtl::StrToFloat(text));
  } catch (const rtl::Exception &) {
    throw UsageError(option + ": '" + text + "' is not a number");
  }
}

// Parses the command line; returns the exit code when the run ends here.
std::optional<int> ParseCommandLine(int argc, char **argv, Settings &s) {
  CLI::App app;
  app.set_help_flag();
  bool help = false, version = false;
  app.add_flag("--help", help);
  app.add_flag("--version", version);
  std::vector<std::string> positional;
  app.add_option("figures", positional);
  std::string named[6];
  CLI::Option *namedOptions[6];
  const char *shortForms[6] = {"-p", "-s", "-f", "-e", nullptr, nullptr};
  for (int i = 0; i < 6; ++i) {
    std::string name = std::string("--") + cli::kFigures[i].option;
    if (shortForms[i])
      name += std::string(",") + shortForms[i];
    namedOptions[i] = app.add_option(name, named[i]);
  }
  app.add_flag("--batch", s.batch);
  app.add_flag("--explain", s.layout.explain);
  std::vector<std::string> sweepSpecs;
  app.add_option("--sweep", sweepSpecs)->allow_extra_args(false);
  std::string format = "text";
  app.add_option("--format", format);
  std::string at, fadeMargin;
  CLI::Option *atOption = app.add_option("--at", at);
  CLI::Option *fadeOption = app.add_option("--fade-margin", fadeMargin);
  app.add_option("--plot", s.plot);

  Masked masked = Mask(argc, argv);
  try {
    app.parse(masked.args);
  } catch (const CLI::ExtrasError &) {
    for (const std::string &extra : app.remaining())
      if (!extra.empty() && extra[0] == '-')
        return UsageFailure("unknown option '" + extra + "'");
    return UsageFailure("unexpected arguments");
  } catch (const CLI::ParseError &e) {
    return UsageFailure(e.what());
  }
  if (help) {
    std::cout << kHelp;
    return 0;
  }
  if (version) {
    std::cout << kName << ' ' << LINKBUDGET_VERSION << '\n';
    return 0;
  }

  static const std::map<std::string, cli::Format> kFormats = {
      {"text", cli::Format::Text},
      {"csv", cli::Format::Csv},
      {"tsv", cli::Format::Tsv},
      {"json", cli::Format::Json}};
  const auto found = kFormats.find(format);
  if (found == kFormats.end())
    throw UsageError("--format: '" + format +
                     "' is not one of text, csv, tsv, json");
  s.layout.format = found->second;

  for (const std::string &spec : sweepSpecs)
    s.sweeps.push_back(cli::Sweep::Parse(masked.Restore(spec)));
  if (s.sweeps.size() > 2)
    throw UsageError("--sweep: at most two figures can be swept");
  if (s.sweeps.size() == 2 && s.sweeps[0].Figure() == s.sweeps[1].Figure())
    throw UsageError("--sweep: the same figure is swept twice");
  for (const cli::Sweep &sweep : s.sweeps)
    s.layout.swept.push_back(sweep.Figure());
  if (!s.plot.empty() && s.sweeps.empty())
    throw UsageError("--plot draws a sweep: give --sweep too");
  if (!s.plot.empty() && cli::PlotTypeOf(s.plot) == cli::PlotType::Unknown)
    throw UsageError("--plot: the file name must end in .svg or .png");

  if (atOption->count() != 0) {
    s.layout.planning.at = true;
    s.layout.planning.atMetres = PlanningNumber("--at", masked.Restore(at));
    if (!(s.layout.planning.atMetres > 0))
      throw UsageError("--at: the distance must be above 0 m");
  }
  if (fadeOption->count() != 0)
    s.layout.planning.fadeMarginDb =
        PlanningNumber("--fade-margin", masked.Restore(fadeMargin));

  bool anyNamed = false;
  for (CLI::Option *option : namedOptions)
    anyNamed = anyNamed || option->count() != 0;
  if (s.batch) {
    if (!positional.empty() || anyNamed || !s.sweeps.empty())
      throw UsageError("--batch reads the figures from standard input: give "
                       "no figures or sweeps");
    return std::nullopt;
  }
  if (!positional.empty() && anyNamed)
    throw UsageError("give the figures by position or by name, not both");
  if (!positional.empty()) {
    if (positional.size() != 6)
      throw UsageError("expected 6 figures (TX RX FREQ ENV GTX GRX), got " +
                       std::to_string(positional.size()));
    for (int i = 0; i < 6; ++i)
      s.figures[i] = masked.Restore(positional[i]);
    return std::nullopt;
  }
  std::string missing;
  int missingCount = 0;
  for (int i = 0; i < 6; ++i) {
    bool swept = false;
    for (const cli::Sweep &sweep : s.sweeps)
      swept = swept || sweep.Figure() == i;
    if (namedOptions[i]->count() != 0) {
      s.figures[i] = masked.Restore(named[i]);
    } else if (!swept) {
      missing += (missingCount++ == 0 ? "--" : ", --");
      missing += cli::kFigures[i].option;
    }
  }
  if (missingCount != 0)
    throw UsageError(
        (missingCount == 1 ? "missing figure: " : "missing figures: ") +
        missing);
  return std::nullopt;
}

// The columns a batch header names, or nothing when the line is data.
std::optional<std::vector<int>> HeaderColumns(const cli::SplitLine &line) {
  std::vector<int> columnOf(6, -1);
  bool header = false;
  for (std::size_t c = 0; c < line.fields.size(); ++c) {
    std::string name = line.fields[c];
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    const int figure = cli::FigureIndex(name);
    if (figure < 0)
      continue;
    header = true;
    if (columnOf[figure] >= 0)
      throw UsageError("batch header: " + name + " is named twice");
    columnOf[figure] = static_cast<int>(c);
  }
  if (!header)
    return std::nullopt;
  for (int i = 0; i < 6; ++i)
    if (columnOf[i] < 0)
      throw UsageError(std::string("batch header: no column for ") +
                       cli::kFigures[i].option);
  return columnOf;
}

class Runner {
public:
  explicit Runner(const Settings &s)
      : s_(s), out_(stdout), writer_(cli::MakeWriter(s.layout)) {}

  int Run() {
    writer_->Begin(out_);
    try {
      if (s_.batch)
        RunBatch();
      else if (!s_.sweeps.empty())
        RunSweep();
      else
        Emit(cli::Evaluate(s_.figures, s_.layout.planning));
    } catch (const UsageError &e) { // a batch header that cannot be used
      out_.Flush();
      return UsageFailure(e.what());
    }
    return Finish();
  }

private:
  void Emit(const cli::Record &record) {
    failed_ = failed_ || record.failed;
    writer_->Write(out_, record);
  }

  void RunBatch() {
    cli::LineReader reader(stdin);
    std::string line;
    std::optional<std::vector<int>> columns;
    bool first = true;
    for (;;) {
      const auto result = reader.Next(line);
      if (result == cli::LineReader::Result::End)
        break;
      if (result == cli::LineReader::Result::ReadError) {
        readErrno_ = reader.Errno();
        break;
      }
      if (result == cli::LineReader::Result::TooLong) {
        Emit(cli::Failed("line longer than " +
                         std::to_string(cli::kMaxLineBytes) + " bytes"));
      } else {
        const cli::SplitLine split = cli::SplitFields(line);
        if (first && (columns = HeaderColumns(split)))
          expectedFields_ = split.fields.size();
        else
          EmitLine(split, columns);
      }
      first = false;
      if (out_.Failed())
        break;
    }
  }

  void EmitLine(const cli::SplitLine &split,
                const std::optional<std::vector<int>> &columns) {
    if (split.fields.size() != expectedFields_) {
      Emit(cli::Failed("expected " + std::to_string(expectedFields_) + " " +
                       split.separator + "-separated " +
                       (columns ? "fields" : "figures") + ", got " +
                       std::to_string(split.fields.size())));
      return;
    }
    FieldTexts texts;
    for (std::size_t i = 0; i < 6; ++i)
      texts[i] = split.fields[columns ? (*columns)[i] : i];
    Emit(cli::Evaluate(texts, s_.layout.planning));
  }

  void RunSweep() {
    const cli::Sweep &outer = s_.sweeps[0];
    const cli::Sweep *inner = s_.sweeps.size() > 1 ? &s_.sweeps[1] : nullptr;
    const std::uint64_t innerCount = inner ? inner->Count() : 1;
    FieldTexts texts = s_.figures;
    const bool plotting = !s_.plot.empty();
    if (plotting) {
      plot_.xTitle = XTitle(outer.Figure());
      plot_.curves.resize(innerCount);
    }
    for (std::uint64_t i = 0; i < outer.Count() && !out_.Failed(); ++i) {
      texts[outer.Figure()] = outer.ValueText(i);
      for (std::uint64_t j = 0; j < innerCount && !out_.Failed(); ++j) {
        if (inner)
          texts[inner->Figure()] = inner->ValueText(j);
        const cli::Record record = cli::Evaluate(texts, s_.layout.planning);
        Emit(record);
        if (plotting && !record.failed)
          AddToPlot(plot_.curves[j], texts, outer, inner, record);
      }
    }
  }

  static void AddToPlot(cli::PlotCurves &curves, const FieldTexts &texts,
                        const cli::Sweep &outer, const cli::Sweep *inner,
                        const cli::Record &record) {
    if (inner && curves.label.empty())
      curves.label = std::string(cli::kFigures[inner->Figure()].option) + "=" +
                     texts[inner->Figure()];
    double x = 0;
    const std::string &value = texts[outer.Figure()];
    std::from_chars(value.data(), value.data() + value.size(), x);
    curves.points.push_back(
        {x, record.outcome.freeSpaceMetres, record.outcome.actualMetres});
  }

  static std::string XTitle(int figure) {
    static const char *const kTitles[6] = {"transmit power (dBm)",
                                           "receive sensitivity (dBm)",
                                           "frequency (MHz)",
                                           "environment loss (dB)",
                                           "transmit antenna gain (dB)",
                                           "receive antenna gain (dB)"};
    return kTitles[figure];
  }

  int Finish() {
    int code = failed_ ? 1 : 0;
    if (!out_.Flush()) {
      std::cerr << kName << ": error writing standard output: "
                << std::strerror(out_.Errno()) << '\n';
      return 1;
    }
    if (readErrno_ != 0) {
      std::cerr << kName << ": error reading standard input: "
                << std::strerror(readErrno_) << '\n';
      code = 1;
    }
    if (!s_.plot.empty()) {
      const std::string error = cli::WritePlot(s_.plot, plot_);
      if (!error.empty()) {
        std::cerr << kName << ": " << error << '\n';
        code = 1;
      }
    }
    return code;
  }

  const Settings &s_;
  cli::Output out_;
  std::unique_ptr<cli::RecordWriter> writer_;
  std::size_t expectedFields_ = 6;
  bool failed_ = false;
  int readErrno_ = 0;
  cli::PlotData plot_;
};

} // namespace

int main(int argc, char **argv) {
  // The terrain path needs GDAL: its module is loaded for it alone.
  if (argc > 1 && std::strcmp(argv[1], "path") == 0) {
    std::string error;
    if (auto *run = cli::ModuleFunction<int(int, char **)>(
            "linkbudget-path", "linkbudget_path_main", error))
      return run(argc - 1, argv + 1);
    std::cerr << kName << ": " << error << '\n';
    return 1;
  }
  // Scripts must not change meaning with the locale.
  rtl::SetDecimalSeparator('.');
  Settings settings;
  try {
    if (const std::optional<int> code = ParseCommandLine(argc, argv, settings))
      return *code;
  } catch (const UsageError &e) {
    return UsageFailure(e.what());
  }
  if (!settings.plot.empty() && !cli::PlotsAvailable())
    return UsageFailure(cli::WritePlot(settings.plot, {}));
  settings.layout.single = !settings.batch && settings.sweeps.empty();
  return Runner(settings).Run();
}
