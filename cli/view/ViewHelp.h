#pragma once

#include <string>

namespace view {

// "linkbudget-cli view --help": the text the man page is made from.
const std::string &ViewHelpText();

} // namespace view
