#pragma once

// A JSON route's query read as the command line reads its options: each
// parameter NAME=VALUE is the option --NAME VALUE of a CLI11 app the
// route declares with the command line's own checks, so that a bad value
// gets the message the command line would give.

#include <CLI/CLI.hpp>
#include <map>
#include <string>

namespace view {

// Parses the query into the app's options; returns "" or the message (an
// unknown parameter is refused as an unknown option is).
std::string ParseQuery(CLI::App &app,
                       const std::multimap<std::string, std::string> &query);

} // namespace view
