#pragma once

// Where the map is received, as polygons for web maps and phones: GDAL's
// contour generator (polygons) at the sensitivity and at the sensitivity
// plus the fade margin, written as GeoJSON in WGS84 (RFC 7946). Two
// features: the area received without the fade margin, level_dbm the
// sensitivity and below_dbm the fade margin's level; and the area received
// with it, level_dbm that level and below_dbm null. Cells without a value
// belong to neither.

#include "coverage/Map.h"

#include <string>

namespace coverage {

// Writes the GeoJSON through path::OutputFile. Throws path::Error (cause
// Output) naming the file and GDAL's reason.
void WriteContours(const Map &map, const std::string &file);

} // namespace coverage
