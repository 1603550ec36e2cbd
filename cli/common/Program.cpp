#include "Program.h"

#include "Text.h"

#include <cstdio>

namespace cli {

void Report(const std::string &message) {
  const std::string line =
      std::string(kProgramName) + ": " + EscapedLine(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int UsageFailure(const std::string &message) {
  Report(message);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
  return 2;
}

} // namespace cli
