/*
 * Holds the error reporting and exit codes the subcommands share. Each message goes through Report
 * as one escaped line on standard error, and usage failures add the pointer to --help and return
 * 2.
 */
#include "Program.h"

#include "Text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

void Report(const std::string &message) {
  const std::string line =
      std::string(kProgramName) + ": " + EscapedLine(message) + "\n";
  // The line is built first and written in one call, so it reaches standard error whole.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void HoldStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Skips any descriptor that is open, or whose check failed for a reason other than being
    // closed.
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    // The lowest free number: fd itself, as the ones below it are open.
    const int held = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    // Should open return another number, that descriptor is closed again rather than left open.
    if (held != fd && held >= 0)
      close(held);
  }
}

int UsageFailure(const std::string &message) {
  Report(message);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
  return 2;
}

int SubcommandUsageFailure(const char *subcommand, const std::string &message,
                           const char *help) {
  Report(std::string(subcommand) + ": " + message);
  std::fprintf(stderr, "Try '%s %s --help' for more information.\n",
               kProgramName, help ? help : subcommand);
  return 2;
}

} // namespace cli
