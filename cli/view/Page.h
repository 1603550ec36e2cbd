#pragma once

// The page the server sends: the HTML, the bundle (OpenLayers and our
// script, built from web/ with npm at build time) and its style sheet,
// read once at start from the folder the build or the package put them
// in. Only these files are ever served from it, by fixed names: no path
// from a request reaches the filesystem.

#include <optional>
#include <string>
#include <vector>

namespace view {

struct PageFile {
  std::string route;       // "/", "/app.js", ...
  std::string contentType; // with its charset
  std::string bytes;
};

// The page's files, or nullopt with `error` saying where they were looked
// for: a build configured without the page (LINKBUDGET_BUILD_VIEW_PAGE
// off) has none.
std::optional<std::vector<PageFile>> LoadPage(std::string &error);

} // namespace view
