// linkbudget-cli: the calculator's results from the command line, for
// scripts, batches, sweeps and plots; "linkbudget-cli path" for the terrain
// between two sites, "linkbudget-cli coverage" for the map around a site.

#include "Options.h"
#include "Run.h"
#include "cli/common/Modules.h"
#include "cli/common/Program.h"
#include "rtl/Convert.h"

#include <cstring>

namespace {

// The subcommands: each a module loaded for it alone, so that GDAL (path,
// coverage) stays out of a plain calculation.
struct Subcommand {
  const char *name, *module, *entry;
};
constexpr Subcommand kSubcommands[] = {
    {"path", "linkbudget-path", "linkbudget_path_main"},
    {"coverage", "linkbudget-coverage", "linkbudget_coverage_main"},
    {"antenna", "linkbudget-antenna", "linkbudget_antenna_main"},
    {"view", "linkbudget-view", "linkbudget_view_main"},
};

} // namespace

int main(int argc, char **argv) {
  cli::HoldStandardDescriptors();
  for (const Subcommand &sub : kSubcommands) {
    if (argc < 2 || std::strcmp(argv[1], sub.name) != 0)
      continue;
    std::string error;
    if (auto *run = cli::ModuleFunction<int(int, char **)>(sub.module,
                                                           sub.entry, error))
      return run(argc - 1, argv + 1);
    cli::Report(error);
    return 1;
  }
  // Scripts must not change meaning with the locale.
  rtl::SetDecimalSeparator('.');
  cli::Settings settings;
  if (const std::optional<int> code =
          cli::ParseCommandLine(argc, argv, settings))
    return *code;
  return cli::Run(settings);
}
