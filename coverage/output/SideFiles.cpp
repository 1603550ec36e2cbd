#include "SideFiles.h"

#include <cpl_conv.h>

namespace coverage {

std::vector<std::string> PictureSideFiles(const std::string &png) {
  return {CPLResetExtension(png.c_str(), "pgw"), png + ".aux.xml"};
}

} // namespace coverage
