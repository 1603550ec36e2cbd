/*
 * Builds an argv from the query and parses it with the command line's own parser. Each NAME=VALUE
 * becomes one argument "--NAME=VALUE". A cli::UsageError comes back as its message, and success
 * gives "".
 */
#include "Query.h"

#include "cli/common/Arguments.h"
#include "cli/common/Program.h"

#include <vector>

namespace view {

std::string ParseQuery(CLI::App &app,
                       const std::multimap<std::string, std::string> &query) {
  // argv[0] is read as the program's name, as on a command line, so the parameters begin at
  // argv[1].
  std::vector<std::string> args{"query"};
  args.reserve(query.size() + 1);
  for (const auto &[name, value] : query) {
    // One argument: a value such as "-5" is never taken for an option.
    std::string arg = "--";
    args.push_back(arg.append(name).append("=").append(value));
  }
  std::vector<char *> argv;
  argv.reserve(args.size());
  for (std::string &arg : args)
    argv.push_back(arg.data());
  try {
    cli::ParseArguments(app, static_cast<int>(argv.size()), argv.data());
  } catch (const cli::UsageError &e) {
    return e.what();
  }
  return "";
}

} // namespace view
