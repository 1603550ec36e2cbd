#pragma once

#include <string>

namespace cli {

// "linkbudget-cli: coverage: MESSAGE" on standard error, for the run and
// the merge alike.
void CoverageReport(const std::string &message);

// Reports the message; returns 1, a failed run.
int CoverageFailure(const std::string &message);

// Reports a usage error with the pointer to the command's help
// ("coverage" or "coverage merge"); returns 2.
int CoverageUsageFailure(const std::string &message, const char *command);

} // namespace cli
