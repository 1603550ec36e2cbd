/*
 * Finds a figure by its option or column name, ignoring ASCII case, and returns its index in
 * kFigures, or -1 when neither matches.
 */
#include "Figures.h"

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

} // namespace cli
