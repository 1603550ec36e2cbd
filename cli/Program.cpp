#include "Program.h"

#include "Figures.h"
#include "Text.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace cli {

namespace {

bool SameName(const std::string &name, const char *known) {
  return name.size() == std::strlen(known) &&
         strcasecmp(name.c_str(), known) == 0;
}

} // namespace

int FigureIndex(const std::string &name) {
  for (std::size_t i = 0; i < kFigures.size(); ++i)
    if (SameName(name, kFigures[i].option) ||
        SameName(name, kFigures[i].column))
      return static_cast<int>(i);
  return -1;
}

void Report(const std::string &message) {
  const std::string line =
      std::string(kProgramName) + ": " + EscapedLine(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int UsageFailure(const std::string &message) {
  Report(message);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
  return 2;
}

} // namespace cli
