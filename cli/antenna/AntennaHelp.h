#pragma once

namespace cli {

// What "linkbudget-cli antenna --help" prints.
const char *AntennaHelpText();

} // namespace cli
