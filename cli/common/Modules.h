#pragma once

#include <string>

namespace cli {

// The folder of the running executable, "" when /proc cannot tell: what
// the modules and the view's page are found from.
std::string ExecutableFolder();

// What needs Qt or GDAL lives in private modules, loaded only when a plot or
// a path is asked for, so that a plain calculation maps neither.
//
// Returns the named symbol of <module>.so, looked for beside the executable
// (a build tree) and then in the package's private library folder; nullptr
// when the module or the symbol cannot be loaded, with `error` saying which
// and why.
void *ModuleSymbol(const char *module, const char *symbol, std::string &error);

// A module's function of the expected type, or nullptr as above.
template <typename Function>
Function *ModuleFunction(const char *module, const char *symbol,
                         std::string &error) {
  return reinterpret_cast<Function *>(ModuleSymbol(module, symbol, error));
}

} // namespace cli
