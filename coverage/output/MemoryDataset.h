#pragma once

// GDAL datasets in memory over a map's cells and pictures, for the outputs
// to hand to GDAL's drivers and utilities.

#include "base/Gdal.h"
#include "coverage/output/Image.h"
#include "coverage/Map.h"

#include <vector>

namespace coverage::gdal {

using namespace base::gdal;

// An in-memory dataset on the grid, its CRS and geotransform set, whose
// bands are the given rows of cells themselves (no copy; GDAL only reads
// them).
Dataset OverCells(const Grid &grid, const std::vector<const float *> &bands);

// An in-memory dataset over the image's pixels (four Byte bands, red,
// green, blue, alpha; no copy), on the grid when one is given.
Dataset OverImage(const Image &image, const Grid *grid);

// An in-memory dataset on the grid with `bands` bands of `type`, zeroed.
Dataset InMemory(const Grid &grid, int bands, GDALDataType type);

} // namespace coverage::gdal
