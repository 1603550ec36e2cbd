#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

// CLI11 would take an argument such as "-.5" or "-.svg" for the short option
// "-.": such arguments reach it as stand-ins, which every option that takes
// a value turns back into the argument before its checks.
class MaskedArguments {
public:
  MaskedArguments(int argc, char **argv);
  // Reversed, as CLI11 takes them.
  std::vector<std::string> &Args() { return args_; }
  // Call once every option is declared.
  void RestoreIn(CLI::App &app) const;

private:
  std::string Restored(const std::string &text) const;
  std::vector<std::string> args_;
  std::vector<std::string> originals_;
};

// "--at=" would otherwise take the next argument as its value, and CLI11
// would read "--explain=no" as a flag set to false. Throws UsageError.
void RefuseMisplacedValues(const CLI::App &app, int argc, char **argv);

// Parses the arguments into the declared options, as MaskedArguments and
// RefuseMisplacedValues ask. Throws UsageError with CLI11's message, or
// naming the first unknown option or "unexpected arguments".
void ParseArguments(CLI::App &app, int argc, char **argv);

// Writes --help or --version to standard output; returns "" or what went
// wrong.
std::string PrintText(const std::string &text);

// Whether an output file can be written, asked before any work; a file that
// did not exist is not left behind. Returns "" or "OPTION: FILE: why".
std::string CheckWritable(const char *option, const std::string &file);

} // namespace cli
