#pragma once

// Where the map is received, as polygons for web maps and phones: the
// cells at or above the sensitivity, and at or above the sensitivity plus
// the fade margin, outlined by GDAL's polygonizer and written as GeoJSON in
// WGS84 (RFC 7946). One feature a band of levels, a MultiPolygon: the
// cells received without the fade margin (level_dbm the sensitivity,
// below_dbm the fade margin's level) and the cells received with it
// (level_dbm that level, below_dbm null); a band no cell falls in is left
// out, and so is the fade margin's band when the margin is not positive.
//
// The outlines follow the cells' edges, as the picture shows them, rather
// than contours interpolated between cell centres: GDAL's contour
// generator (POLYGONIZE=YES) spent 293 s of processor on a rough map of 13
// million cells where the polygonizer takes 2.3 s, its rings' nesting
// growing with their square.

#include "coverage/Map.h"

#include <string>

namespace coverage {

// Writes the GeoJSON through base::OutputFile. Throws base::Error (cause
// Output) naming the file and GDAL's reason.
void WriteContours(const Map &map, const std::string &file);

} // namespace coverage
