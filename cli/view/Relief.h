#pragma once

// The page's base layer: the DEMs' hillshade on the map's extent, drawn by
// the coverage library's Hillshade and sent as one PNG. So that a map of
// any size gives a picture a browser takes in at once, the grid is at
// most kMaxReliefSide pixels on its longer side.

#include "coverage/Map.h"

#include <array>
#include <string>
#include <vector>

namespace view {

constexpr int kMaxReliefSide = 2048;

// The map's grid, coarsened to at most kMaxReliefSide a side over the same
// extent.
coverage::Grid ReliefGrid(const coverage::Grid &map);

// The PNG's bytes: grey from the hillshade, transparent where no DEM has
// ground. Throws base::Error naming a DEM that cannot be read.
std::string ReliefPng(const coverage::Grid &grid,
                      const std::vector<std::string> &dems);

} // namespace view
