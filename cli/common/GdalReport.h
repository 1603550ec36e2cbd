#pragma once

namespace cli {

// Sends GDAL's own messages (those no quiet scope catches: while closing a
// file, CPL_DEBUG output) to standard error as the subcommand's, under
// "linkbudget-cli: SUBCOMMAND: ". For the rest of the process: GDAL may
// still report while it shuts down, and the modules are never unloaded.
void ReportGdalAs(const char *subcommand);

} // namespace cli
