#pragma once

// The map as a picture a planner shows: the received levels in 10 dB
// colour steps from the sensitivity up, each cell a block of pixels with
// the aspect of its ground (drawn sharp, no smoothing; see PictureGrid), at
// least kMinPictureSide pixels on the map's longer side; cells below the
// sensitivity light grey and cells without a value hatched (see Legend.h); the
// fade margin's level as a thin black line along the cells' edges; every site
// marked with its name. Around the map a white margin holds the title (the site
// or the number of sites, the frequency, the heights, the model, the levels),
// the legend on the right and a scale bar below, so nothing covers the map.
// Optionally over the DEM's hillshade, which then shows where cells are below
// the sensitivity. Text is set with cairo (see Canvas.h).
//
// Beside the PNG, a world file (FILE with .pgw) places its pixels, margin
// included, on the map's grid, and FILE.aux.xml holds the CRS: GDAL, and
// so QGIS, reads a PNG's CRS from that file and ignores a .prj.

#include "coverage/output/Image.h"
#include "coverage/output/Legend.h"
#include "coverage/Map.h"
#include "coverage/output/Placemark.h"
#include "coverage/output/SideFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace coverage {

// A cell's ground width over its ground height at the map's middle: the
// geodesic lengths of its sides on a geographic grid (about cos(latitude)
// for cells as many degrees wide as high), the sides' ratio otherwise.
double CellAspect(const Grid &grid);

// The grid of the picture's pixels over the map: each cell drawn with the
// aspect of its ground (CellAspect), at least one pixel a cell, at least
// kMinPictureSide pixels on the longer side. Whole pixels a cell in each
// direction when whole counts (at most 1.5 times the least) hold the aspect
// within kAspectTolerance; otherwise the least size, each pixel the cell
// under its centre. The pixels are then not square on the map's grid:
// their sizes in x and y are in the geotransform, and so in the world file.
constexpr int kMinPictureSide = 1200;
constexpr double kAspectTolerance = 0.03;
Grid PictureGrid(const Grid &grid);

// The cells drawn on `pixels` (the map's grid, or PictureGrid), without
// the fade margin's line.
// `opaque` (the picture): cells below the sensitivity in
// kBelowSensitivity, or their relief when `shade` (a value a pixel, see
// Hillshade) is given, and cells without a value hatched (NoDataPixel);
// the colours shaded by the relief. Otherwise (the KMZ's overlay) those
// cells are clear.
Image ColourMap(const Map &map, const ColourSteps &steps, const Grid &pixels,
                const std::vector<std::uint8_t> *shade, bool opaque);

// Writes the PNG, its world file and its CRS through base::OutputFile; the
// hillshade of the DEMs beneath when any are given. Sites outside the map
// are not marked. Throws base::Error (cause Output) naming the file, (cause
// Terrain) naming a DEM that cannot be read.
void WritePicture(const Map &map, const std::string &file,
                  const std::vector<Placemark> &sites,
                  const std::vector<std::string> &hillshadeDems = {});

} // namespace coverage
