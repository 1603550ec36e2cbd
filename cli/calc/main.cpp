// linkbudget-cli: the calculator's results from the command line, for
// scripts, batches, sweeps and plots; "linkbudget-cli path" for the terrain
// between two sites.

#include "Options.h"
#include "Run.h"
#include "cli/common/Modules.h"
#include "cli/common/Program.h"
#include "rtl/Convert.h"

#include <cstring>

int main(int argc, char **argv) {
  cli::HoldStandardDescriptors();
  // The terrain path needs GDAL: its module is loaded for it alone.
  if (argc > 1 && std::strcmp(argv[1], "path") == 0) {
    std::string error;
    if (auto *run = cli::ModuleFunction<int(int, char **)>(
            "linkbudget-path", "linkbudget_path_main", error))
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
