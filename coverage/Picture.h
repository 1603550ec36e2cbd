#pragma once

// The map as a picture: received levels in 10 dB colour steps from the
// sensitivity up (cells below it and cells without a value transparent),
// the fade margin's level drawn as a black line along the cells' edges,
// the legend in the bottom right corner; optionally over the DEM's
// hillshade, which then shows where there is no colour. A world file
// beside the PNG places it on the map's grid.

#include "coverage/Image.h"
#include "coverage/Legend.h"
#include "coverage/Map.h"

#include <cstdint>
#include <string>
#include <vector>

namespace coverage {

// Pixels a cell: whole pixels, so many that the picture's longer side has
// at least kMinPictureSide (a small map would hide under its legend), one
// for larger maps.
constexpr int kMinPictureSide = 600;
int PictureScale(const Grid &grid);

// The grid of the picture's pixels: the map's, `scale` times finer.
Grid PictureGrid(const Grid &grid, int scale);

// The coloured cells at `scale` pixels a cell; with `shade` (a value a
// pixel, see Hillshade), the colours are shaded by it and it shows alone
// where there is no colour.
Image ColourMap(const Map &map, const ColourSteps &steps, int scale,
                const std::vector<std::uint8_t> *shade);

// Writes the PNG and its world file (FILE with the extension .pgw), both
// through base::OutputFile; the hillshade of the DEMs beneath when any
// are given. Throws base::Error (cause Output) naming the file, (cause
// Terrain) naming a DEM that cannot be read.
void WritePicture(const Map &map, const std::string &file,
                  const std::vector<std::string> &hillshadeDems = {});

} // namespace coverage
