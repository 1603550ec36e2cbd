/*
 * Routes GDAL's own messages through this program's standard-error reporter, each prefixed with
 * the subcommand name that ReportGdalAs stores once.
 */
#include "GdalReport.h"

#include "Program.h"

#include <cpl_error.h>
#include <string>

namespace cli {

namespace {

const char *subcommandName = "";

void Report(CPLErr level, CPLErrorNum, const char *message) {
  const char *kind = level == CE_Debug     ? "debug: "
                     : level == CE_Warning ? "GDAL warning: "
                                           : "GDAL: ";
  // Qualified so the call reaches the one-argument reporter in Program.h rather than this handler.
  cli::Report(std::string(subcommandName) + ": " + kind +
              (message ? message : ""));
}

} // namespace

void ReportGdalAs(const char *subcommand) {
  subcommandName = subcommand;
  CPLSetErrorHandler(Report);
}

} // namespace cli
