#pragma once

// The relief under a map, so that its picture reads without a GIS: the
// DEMs resampled (bilinear, GDAL's warper) onto the picture's grid, then
// GDAL's hillshade of them (light from the north-west, 45 degrees up).
// On a geographic grid the shading takes the metres of a degree at the
// grid's middle latitude, on a sphere of the earth's mean radius; a
// shading aid, not a measurement.

#include "coverage/Map.h"

#include <cstdint>
#include <string>
#include <vector>

namespace coverage {

// Row-major, one a grid cell: 1 (dark) to 255 (lit), 0 where no DEM has
// ground. Throws base::Error (cause Terrain) naming a DEM GDAL cannot open
// or read.
std::vector<std::uint8_t> Hillshade(const Grid &grid,
                                    const std::vector<std::string> &demFiles);

} // namespace coverage
