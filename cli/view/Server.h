#pragma once

// The loopback server behind "linkbudget-cli view": the page, the map by
// byte ranges, the relief picture and the JSON routes, nothing else (no
// directory listing, no file named by a request). It runs until SIGINT or
// SIGTERM, which end it cleanly.

#include "Page.h"
#include "ServedMap.h"

#include <string>
#include <vector>

namespace view {

struct Listen {
  std::string host = "127.0.0.1";
  int port = 0; // 0: a free one
};

struct ServeRequest {
  std::string mapFile;
  Listen listen;
  bool open = false; // ask the desktop to open the URL
};

// Binds, prints the URL on standard output, serves until a signal. Returns
// the exit code: 0 when ended by SIGINT or SIGTERM, 1 when the address
// cannot be bound (reported on standard error).
int Serve(const ServeRequest &request, const ServedMap &map,
          const std::vector<PageFile> &page);

} // namespace view
