#pragma once

namespace cli {

// What "linkbudget-cli coverage --help" prints.
const char *CoverageHelpText();

// What "linkbudget-cli coverage merge --help" prints.
const char *MergeHelpText();

} // namespace cli
