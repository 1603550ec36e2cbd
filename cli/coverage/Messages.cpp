/*
 * Prefixes messages with "coverage: " on the program's reporter, giving exit status 1 for failures
 * and 2 for usage errors.
 */
#include "Messages.h"

#include "cli/common/Program.h"

namespace cli {

void CoverageReport(const std::string &message) {
  Report("coverage: " + message);
}

int CoverageFailure(const std::string &message) {
  CoverageReport(message);
  return 1;
}

int CoverageUsageFailure(const std::string &message, const char *command) {
  return SubcommandUsageFailure("coverage", message, command);
}

} // namespace cli
