#pragma once

#include "Path.h"

#include <string>

namespace path {

// Writes the path (along the geodesic, on the ground) and both sites (the
// antenna tops, as heights above the ground) as KML through GDAL's OGR
// drivers. Throws path::Error naming the file and GDAL's reason.
void WriteKml(const std::string &file, const Request &request,
              const Result &result, const std::string &name = "link");

} // namespace path
