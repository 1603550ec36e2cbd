/*
 * Loads the page's fixed assets into memory, trying two folders beside the executable in turn.
 * kAssets pairs each route with its file name and content type; LoadPage copies route and type
 * into a PageFile and reads the file's bytes into it.
 */
#include "Page.h"

#include "cli/common/Modules.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace view {

namespace {

struct Asset {
  const char *route, *file, *type;
};
constexpr Asset kAssets[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/app.js", "app.js", "text/javascript; charset=utf-8"},
    {"/app.css", "app.css", "text/css; charset=utf-8"},
};

bool ReadFile(const std::string &name, std::string &bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  // A read counts as good when the stream has no error or stopped only at end of file.
  return static_cast<bool>(in) || in.eof();
}

} // namespace

std::optional<std::vector<PageFile>> LoadPage(std::string &error) {
  const std::string folder = cli::ExecutableFolder();
  // Beside the executable in a build tree, under share/ when installed.
  const std::string candidates[] = {
      folder + "/view-page/", folder + "/" LINKBUDGET_VIEW_DIR_FROM_BIN "/"};
  for (const std::string &within : candidates) {
    // An empty executable folder means no folder is searched, and the error is returned.
    if (folder.empty())
      break;
    std::vector<PageFile> page;
    for (const Asset &asset : kAssets) {
      PageFile file{asset.route, asset.type, {}};
      if (!ReadFile(within + asset.file, file.bytes))
        break;
      page.push_back(std::move(file));
    }
    // A folder is used only if all three assets were read; a partial set falls through to the next
    // candidate.
    if (page.size() == std::size(kAssets))
      return page;
  }
  error = "the page was not built (configure with "
          "-DLINKBUDGET_BUILD_VIEW_PAGE=ON, which needs npm)";
  return std::nullopt;
}

} // namespace view
