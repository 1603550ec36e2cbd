#pragma once

namespace cli {

// What --help prints; the man page is made from it.
const char *HelpText();

} // namespace cli
