// linkbudget-cli: the calculator's results from the command line, for
// scripts, batches, sweeps and plots.

#include "Options.h"
#include "Run.h"
#include "rtl/Convert.h"

int main(int argc, char **argv) {
  // Scripts must not change meaning with the locale.
  rtl::SetDecimalSeparator('.');
  cli::Settings settings;
  if (const std::optional<int> code =
          cli::ParseCommandLine(argc, argv, settings))
    return *code;
  return cli::Run(settings);
}
