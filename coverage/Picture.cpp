/*
 * Draws a received-level map as a PNG. Each cell becomes a scale by scale block of pixels,
 * coloured by ColourSteps and optionally shaded by a hillshade laid on the same pixel grid. A line
 * marks each cell side that faces a neighbour below the fade level. WritePicture then pastes the
 * legend, writes the PNG to a temporary path with a world file from the finer grid, and commits
 * the side files before the picture.
 */
#include "Picture.h"

#include "GdalCall.h"
#include "Hillshade.h"
#include "SideFiles.h"
#include "path/OutputFile.h"

#include <algorithm>
#include <cpl_conv.h>
#include <cstdio>

namespace coverage {

namespace {

// Shaded colours keep this much of their brightness in full shadow.
constexpr int kShadowFloor = 115;

Rgba Shaded(Rgba colour, std::uint8_t shade) {
  if (shade == 0)
    return colour;
  // Brightness goes from kShadowFloor at shade 1 up to 255 at shade 255 in integer steps: shade
  // 128 gives 115 + 140*128/255 = 185, so each channel keeps 185/255 of its value.
  const int light = kShadowFloor + (255 - kShadowFloor) * shade / 255;
  const auto dim = [&](std::uint8_t c) {
    return std::uint8_t(c * light / 255);
  };
  return {dim(colour.r), dim(colour.g), dim(colour.b), 255};
}

// Which sides of a cell face a neighbour below the fade margin's level
// while the cell is at or above it: where the line is drawn.
struct Sides {
  bool left = false, right = false, top = false, bottom = false;
  bool Any() const { return left || right || top || bottom; }
};

Sides FadeEdges(const Map &map, double fadeLevel, int col, int row) {
  const Grid &grid = map.grid;
  const auto level = [&](int c, int r) {
    return map
        .receivedDbm[std::size_t(r) * std::size_t(grid.width) + std::size_t(c)];
  };
  const float here = level(col, row);
  Sides sides;
  // Cells without a value, or below the level, carry no line, so the line lies on the covered side
  // of the boundary.
  if (here == kNoData || double(here) < fadeLevel)
    return sides;
  const auto below = [&](int c, int r) {
    // Neighbours off the grid or without a value count as not below, so no line runs along the
    // map's border or towards empty cells.
    if (c < 0 || r < 0 || c >= grid.width || r >= grid.height)
      return false;
    const float there = level(c, r);
    return there != kNoData && double(there) < fadeLevel;
  };
  sides.left = below(col - 1, row);
  sides.right = below(col + 1, row);
  sides.top = below(col, row - 1);
  sides.bottom = below(col, row + 1);
  return sides;
}

// Pixels of one cell: its colour, the line on the sides that have it.
void DrawCell(Image &image, int col, int row, int scale, Rgba colour,
              const Sides &line, const std::vector<std::uint8_t> *shade) {
  // The line is a sixth of a cell wide and at least one pixel, so at scale 1 any cell with a line
  // side is drawn wholly as the mark.
  const int width = std::max(1, scale / 6);
  for (int y = row * scale; y < (row + 1) * scale; ++y)
    for (int x = col * scale; x < (col + 1) * scale; ++x) {
      const int dx = x - col * scale, dy = y - row * scale;
      const bool onLine =
          (line.left && dx < width) || (line.right && dx >= scale - width) ||
          (line.top && dy < width) || (line.bottom && dy >= scale - width);
      const std::uint8_t relief =
          shade ? (*shade)[std::size_t(y) * std::size_t(image.Width()) +
                           std::size_t(x)]
                : 0;
      // The line wins over colour. Where the colour is transparent, the relief shows as grey, and
      // with no relief the pixel is left untouched.
      if (onLine)
        image.Set(x, y, ColourSteps::kMark);
      else if (colour.a)
        image.Set(x, y, Shaded(colour, relief));
      else if (relief)
        image.Set(x, y, {relief, relief, relief, 255});
    }
}

} // namespace

int PictureScale(const Grid &grid) {
  const int longer = std::max(grid.width, grid.height);
  // Ceiling division: a 250 by 100 grid gives (600 + 249) / 250 = 3 pixels a cell, a 750-pixel
  // side. max(longer, 1) keeps an empty grid from dividing by zero.
  return longer >= kMinPictureSide
             ? 1
             : (kMinPictureSide + longer - 1) / std::max(longer, 1);
}

Grid PictureGrid(const Grid &grid, int scale) {
  Grid picture = grid;
  picture.width *= scale;
  picture.height *= scale;
  // Only the pixel width and height terms shrink; the origin is kept, because the picture starts
  // at the grid's corner.
  picture.geoTransform[1] /= scale;
  picture.geoTransform[5] /= scale;
  return picture;
}

Image ColourMap(const Map &map, const ColourSteps &steps, int scale,
                const std::vector<std::uint8_t> *shade) {
  const Grid &grid = map.grid;
  Image image(grid.width * scale, grid.height * scale);
  for (int row = 0; row < grid.height; ++row)
    for (int col = 0; col < grid.width; ++col) {
      const float level =
          map.receivedDbm[std::size_t(row) * std::size_t(grid.width) +
                          std::size_t(col)];
      DrawCell(image, col, row, scale, steps.Colour(level),
               FadeEdges(map, steps.FadeLevel(), col, row), shade);
    }
  return image;
}

void WritePicture(const Map &map, const std::string &file,
                  const std::vector<std::string> &hillshadeDems) {
  const gdal::Quiet quiet;
  GDALDriver &png = gdal::Driver("PNG", file);
  path::OutputFile output(file);
  const int scale = PictureScale(map.grid);
  const Grid grid = PictureGrid(map.grid, scale);
  std::vector<std::uint8_t> shade;
  if (!hillshadeDems.empty())
    shade = Hillshade(grid, hillshadeDems);
  const ColourSteps steps = ColourSteps::For(map);
  Image picture =
      ColourMap(map, steps, scale, hillshadeDems.empty() ? nullptr : &shade);
  // Readable at a glance, and no larger a share of a big picture.
  const int legendScale =
      std::max(2, std::min(picture.Width(), picture.Height()) / 500);
  const Image legend = DrawLegend(steps, legendScale);
  const int margin = 4 * legendScale;
  picture.Paste(legend, picture.Width() - legend.Width() - margin,
                picture.Height() - legend.Height() - margin);

  gdal::Dataset source = gdal::OverImage(picture, nullptr);
  gdal::Dataset written(png.CreateCopy(output.TemporaryPath().c_str(),
                                       source.get(), FALSE, nullptr, nullptr,
                                       nullptr));
  if (!written)
    gdal::Fail(file, "cannot write it");
  gdal::Close(written, file);
  std::array<double, 6> transform = grid.geoTransform;
  gdal::Reset();
  if (!GDALWriteWorldFile(output.TemporaryPath().c_str(), "pgw",
                          transform.data()))
    gdal::Fail(file, "cannot write its world file");
  // Side files are committed before the picture itself, so a failing Commit below must remove
  // them.
  const std::vector<std::string> sides = PictureSideFiles(file);
  for (const std::string &side : sides)
    output.CommitSide(CPLGetFilename(side.c_str()));
  try {
    output.Commit();
  } catch (...) {
    // Without its picture, the world file would place nothing.
    for (const std::string &side : sides)
      std::remove(side.c_str());
    throw;
  }
}

} // namespace coverage
