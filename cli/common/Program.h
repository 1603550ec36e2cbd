#pragma once

#include "base/Error.h"

#include <stdexcept>
#include <string>

namespace cli {

constexpr const char *kProgramName = "linkbudget-cli";

// Where the grid's search stops: a distance there may be larger.
constexpr double kCapMetres = 100000;

// A usage error: the message says what is wrong; the program exits 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes "linkbudget-cli: MESSAGE" as one line on standard error, control
// characters escaped and bytes that are not UTF-8 replaced.
void Report(const std::string &message);

// Puts /dev/null on each of descriptors 0 to 2 that is closed, before the
// program opens anything that would take its number (a DEM read as
// standard input): standard input for writing alone and the outputs for
// reading alone, so that using one fails as the closed descriptor would.
void HoldStandardDescriptors();

// Reports a usage error with the pointer to --help; returns exit code 2.
int UsageFailure(const std::string &message);

// A subcommand's: "PROGRAM: SUBCOMMAND: MESSAGE" and the pointer to the
// --help of `help` (the subcommand itself when null, or such as "coverage
// merge"); returns exit code 2.
int SubcommandUsageFailure(const char *subcommand, const std::string &message,
                           const char *help = nullptr);

// The one place a library's failure becomes an exit code: where the request
// itself is wrong (cause Request) a usage error, `usage` reporting it and
// returning 2; else a failed run, `failure` reporting it and returning 1.
template <class Usage, class Failure>
int ReportError(const base::Error &e, Usage usage, Failure failure) {
  // The whole message: what() stops at a NUL a file's word may hold.
  return e.cause() == base::Error::Cause::Request ? usage(e.message())
                                                  : failure(e.message());
}

} // namespace cli
