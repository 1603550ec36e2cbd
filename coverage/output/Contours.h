#pragma once

// Where the map is received, as polygons for web maps and phones: the
// cells at or above the sensitivity, and at or above the sensitivity plus
// the fade margin, outlined by GDAL's polygonizer and written as GeoJSON in
// WGS84 (RFC 7946). One feature a level, a MultiPolygon of every cell at or
// above it, so the areas nest: the fade margin's lies within the
// sensitivity's, and a GIS that fills the sensitivity's sees all that is
// received. Its property level_dbm is the level. A level no cell reaches
// is left out, and so is the fade margin's when the margin is not positive.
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
