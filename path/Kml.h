#pragma once

#include "Path.h"

#include <string>

namespace path {

// What the front end calls the link and what it says of it.
struct KmlText {
  std::string name;        // "" names each site by its coordinates
  std::string description; // the results, as the front end prints them
};

// Whether WriteKml writes this name: it ends in .kml or .kmz, in any case.
bool IsKmlName(const std::string &file);

// Writes the path as KML, or as KMZ for a .kmz name, through GDAL's OGR
// drivers: both sites (the antenna tops, as heights above the ground), the
// path on the ground along the geodesic, and the line of sight between the
// antenna tops at its heights above sea level, bent as the k-factor bends
// it; the results in the path's description. The file appears whole or not
// at all. Throws base::Error naming the file: cause Request for a name
// that is not .kml or .kmz, Output when it cannot be written.
void WriteKml(const std::string &file, const Request &request,
              const Result &result, const KmlText &text);

} // namespace path
