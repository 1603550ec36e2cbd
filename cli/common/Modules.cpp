/*
 * Finds the executable's folder through /proc and loads private modules from it by absolute path.
 * The executable's own folder is tried first, then the package's module folder beneath it.
 */
#include "Modules.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace cli {

std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink writes no NUL and may cut the path short, so a length that fills the whole buffer is
  // not trusted.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
    return "";
  const std::string exe(path, static_cast<std::size_t>(length));
  return exe.substr(0, exe.rfind('/'));
}

void *ModuleSymbol(const char *module, const char *symbol, std::string &error) {
  const std::string folder = ExecutableFolder();
  const std::string file = std::string(module) + ".so";
  // Absolute paths only: a module is never looked up on the library path.
  void *handle = nullptr;
  std::string why;
  for (const char *within : {"/", "/" LINKBUDGET_MODULE_DIR_FROM_BIN "/"}) {
    if (folder.empty())
      break;
    std::string candidate = folder;
    candidate.append(within).append(file);
    if (access(candidate.c_str(), F_OK) != 0)
      continue;
    // RTLD_NOW resolves every symbol at load time, so a broken module fails here rather than at a
    // later call; the handle is kept open.
    handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle)
      break;
    why = dlerror();
  }
  if (!handle) {
    // why holds the last dlopen failure. When no candidate file exists, it stays empty and the
    // module counts as not installed.
    error = "cannot load the module " + file + ": " +
            (why.empty() ? "not installed" : why);
    return nullptr;
  }
  void *found = dlsym(handle, symbol);
  if (!found)
    error = "the module " + file + " has no " + symbol;
  return found;
}

} // namespace cli
