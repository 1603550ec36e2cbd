// Command-line front end to the Calculate command, for scripting and sweeps.

#include "engine/LinkBudget.h"
#include "rtl/Exceptions.h"
#include "rtl/Log10.h"
#include "ui/Calculate.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: linkbudget-cli [--explain] TX RX FREQ ENV GTX GRX\n"
    "       linkbudget-cli [--explain] --batch\n"
    "\n"
    "Prints the free-space distance and the estimated actual distance, in\n"
    "whole metres, separated by one blank, e.g. '9949 995'.\n"
    "\n"
    "  TX    transmit power, dBm         ENV  environment loss, dB\n"
    "  RX    receive sensitivity, dBm    GTX  transmit antenna gain, dB\n"
    "  FREQ  frequency, MHz              GRX  receive antenna gain, dB\n"
    "\n"
    "A figure that starts with '-' is a figure: only the options below are\n"
    "options, and '--' ends them.\n"
    "\n"
    "  --explain  after the result line, print the nine working values,\n"
    "             one 'Name value' a line, 9 significant digits\n"
    "  --batch    read standard input, one calculation a line, the six\n"
    "             figures separated by tabs; print the result line or\n"
    "             'error: ' and the message for each, until end of input\n"
    "  --help     print this text\n"
    "\n"
    "A failure prints its message to standard error and exits 1 (in batch\n"
    "mode it is printed as the line's result). A log10 error is reported on\n"
    "standard error and the calculation goes on. Bad usage exits 2.\n";

int Usage() {
  std::cerr << kUsage;
  return 2;
}

void Explain(std::ostream &out) {
  const struct {
    const char *name;
    float value;
  } fields[] = {
      {"TxPower", WorkingValues.TxPower},
      {"RxSensitivity", WorkingValues.RxSensitivity},
      {"Frequency", WorkingValues.Frequency},
      {"PowerMargin", WorkingValues.PowerMargin},
      {"FreeSpaceLogDistance", WorkingValues.FreeSpaceLogDistance},
      {"ActualLogDistance", WorkingValues.ActualLogDistance},
      {"TxAntennaGain", WorkingValues.TxAntennaGain},
      {"RxAntennaGain", WorkingValues.RxAntennaGain},
      {"EnvironmentLoss", WorkingValues.EnvironmentLoss},
  };
  for (const auto &field : fields) {
    char value[64];
    std::snprintf(value, sizeof value, "%.9g",
                  static_cast<double>(field.value));
    out << field.name << ' ' << value << '\n';
  }
}

// Runs one calculation; returns the result line, or throws.
std::string Run(const FieldTexts &texts) {
  const CalculateOutcome outcome = Calculate(texts, /*englishMode=*/true);
  if (outcome.emptyField)
    throw rtl::Exception(outcome.errorText);
  return outcome.freeSpaceDistance + ' ' + outcome.actualDistance;
}

int RunBatch(bool explain) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::vector<std::string> parts;
    std::stringstream stream(line);
    std::string part;
    while (std::getline(stream, part, '\t'))
      parts.push_back(part);
    if (!line.empty() && line.back() == '\t')
      parts.emplace_back();
    if (parts.size() != 6) {
      std::cout << "error: expected 6 tab-separated figures, got "
                << parts.size() << '\n';
      continue;
    }
    FieldTexts texts;
    for (std::size_t i = 0; i < 6; ++i)
      texts[i] = parts[i];
    try {
      std::cout << Run(texts) << '\n';
      if (explain)
        Explain(std::cout);
    } catch (const rtl::Exception &e) {
      std::cout << "error: " << e.Message() << '\n';
    }
    std::cout.flush();
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  bool explain = false;
  bool batch = false;
  bool optionsEnded = false;
  std::vector<std::string> figures;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--explain") {
      explain = true;
    } else if (!optionsEnded && arg == "--batch") {
      batch = true;
    } else if (!optionsEnded && arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else {
      figures.push_back(arg);
    }
  }

  if (batch)
    return figures.empty() ? RunBatch(explain) : Usage();
  if (figures.size() != 6)
    return Usage();

  FieldTexts texts;
  for (std::size_t i = 0; i < 6; ++i)
    texts[i] = figures[i];
  try {
    std::cout << Run(texts) << '\n';
    if (explain)
      Explain(std::cout);
  } catch (const rtl::Exception &e) {
    std::cerr << e.Message() << '\n';
    return 1;
  }
  return 0;
}
