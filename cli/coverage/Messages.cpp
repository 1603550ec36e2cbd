#include "Messages.h"

#include "cli/common/Program.h"

#include <cstdio>

namespace cli {

void CoverageReport(const std::string &message) {
  Report("coverage: " + message);
}

int CoverageFailure(const std::string &message) {
  CoverageReport(message);
  return 1;
}

int CoverageUsageFailure(const std::string &message, const char *command) {
  CoverageReport(message);
  std::fprintf(stderr, "Try '%s %s --help' for more information.\n",
               kProgramName, command);
  return 2;
}

} // namespace cli
