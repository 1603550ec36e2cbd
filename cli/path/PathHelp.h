#pragma once

namespace cli {

// What "linkbudget-cli path --help" prints.
const char *PathHelpText();

} // namespace cli
