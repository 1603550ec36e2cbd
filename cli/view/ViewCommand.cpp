// linkbudget-cli view: a coverage map in a web browser, served from this
// machine. Built into the module linkbudget-view, which the command line
// loads only for this subcommand. The server (Server.h) does the work; this
// parses and reports.

#include "Page.h"
#include "ServedMap.h"
#include "Server.h"
#include "ViewHelp.h"
#include "cli/common/Arguments.h"
#include "cli/common/GdalReport.h"
#include "cli/common/Program.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <gdal_priv.h>

namespace {

using cli::UsageError;

constexpr GIntBig kCacheBytes = 64 << 20;

void Report(const std::string &message) { cli::Report("view: " + message); }

int UsageFailure(const std::string &message) {
  return cli::SubcommandUsageFailure("view", message);
}

// "ADDR:PORT", the address in brackets when it is IPv6, PORT 0 to 65535;
// returns "" or why not.
std::string ParseListen(const std::string &text, view::Listen &listen) {
  const std::size_t colon = text.rfind(':');
  std::string why = "'" + text + "' is not ADDR:PORT";
  if (colon == std::string::npos || colon == 0)
    return why;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.back() != ']' || host.size() < 3)
      return why;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return why;
  }
  const std::string port = text.substr(colon + 1);
  int value = -1;
  const auto [end, ec] =
      std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() ||
      value < 0 || value > 65535)
    return "port '" + port + "' is not 0 to 65535";
  listen = {host, value};
  return "";
}

struct Settings {
  view::ServeRequest serve;
  std::vector<std::string> dems;
  bool help = false;
};

void DeclareOptions(CLI::App &app, Settings &s) {
  app.set_help_flag();
  app.add_flag("--help", s.help, "display the help")->disable_flag_override();
  app.add_option("map", s.serve.mapFile, "the coverage map (GeoTIFF)");
  app.add_option("--dem", s.dems, "elevation raster")->allow_extra_args(false);
  app.add_option_function<std::string>(
         "--listen",
         [&s](const std::string &text) { ParseListen(text, s.serve.listen); },
         "address and port")
      ->check(CLI::Validator(
          [](std::string &text) {
            view::Listen listen;
            return ParseListen(text, listen);
          },
          ""));
  app.add_flag("--open", s.serve.open, "open the page")
      ->disable_flag_override();
}

int Main(int argc, char **argv) {
  cli::ReportGdalAs("view");
  Settings s;
  try {
    CLI::App app;
    DeclareOptions(app, s);
    cli::ParseArguments(app, argc, argv);
    if (s.help) {
      const std::string error = cli::PrintText(view::ViewHelpText());
      if (error.empty())
        return 0;
      Report(error);
      return 1;
    }
    if (s.serve.mapFile.empty())
      throw UsageError("give the map: linkbudget-cli view MAP.tif");
  } catch (const UsageError &e) {
    return UsageFailure(e.what());
  }
  std::string error;
  const std::optional<std::vector<view::PageFile>> page = view::LoadPage(error);
  if (!page) {
    Report(error);
    return 1;
  }
  GDALAllRegister();
  // The map is read a cell or a block at a time; a cache as large as GDAL's
  // default (5 % of the memory) would grow the server with the map.
  GDALSetCacheMax64(kCacheBytes);
  try {
    const view::ServedMap map(s.serve.mapFile, s.dems);
    return view::Serve(s.serve, map, *page);
  } catch (const std::runtime_error &e) {
    Report(e.what());
    return 1;
  }
}

} // namespace

// Nothing may unwind into the caller.
extern "C" __attribute__((visibility("default"))) int
linkbudget_view_main(int argc, char **argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception &e) {
    Report(e.what());
    return 1;
  }
}
