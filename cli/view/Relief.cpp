#include "Relief.h"

#include "coverage/output/Hillshade.h"
#include "coverage/output/Image.h"
#include "coverage/output/MemoryDataset.h"

#include <algorithm>
#include <cpl_string.h>
#include <cpl_vsi.h>

namespace view {

coverage::Grid ReliefGrid(const coverage::Grid &map) {
  const int longer = std::max(map.width, map.height);
  if (longer <= kMaxReliefSide)
    return map;
  coverage::Grid grid = map;
  const double factor = double(longer) / kMaxReliefSide;
  grid.width = std::max(1, int(std::ceil(map.width / factor)));
  grid.height = std::max(1, int(std::ceil(map.height / factor)));
  // The same extent exactly: the page lays the picture over the map's.
  grid.geoTransform[1] = map.geoTransform[1] * map.width / grid.width;
  grid.geoTransform[5] = map.geoTransform[5] * map.height / grid.height;
  return grid;
}

std::string ReliefPng(const coverage::Grid &grid,
                      const std::vector<std::string> &dems) {
  const coverage::gdal::ErrorRecorder errors;
  const std::vector<std::uint8_t> shade = coverage::Hillshade(grid, dems);
  coverage::Image image(grid.width, grid.height);
  for (int row = 0; row < grid.height; ++row)
    for (int col = 0; col < grid.width; ++col) {
      const std::uint8_t v =
          shade[std::size_t(row) * std::size_t(grid.width) + std::size_t(col)];
      if (v != 0)
        image.Set(col, row, {v, v, v, 255});
    }
  const std::string name = coverage::gdal::MemoryName(".png");
  coverage::gdal::Dataset source = coverage::gdal::OverImage(image, nullptr);
  // zlib's fastest level: a third of the default's time (1.1 s for a
  // 2048-pixel relief on this machine) for a file 6 % larger, which a
  // loopback connection carries at once.
  const char *options[] = {"ZLEVEL=1", nullptr};
  coverage::gdal::Dataset written(
      coverage::gdal::Driver("PNG", "relief.png")
          .CreateCopy(name.c_str(), source.get(), FALSE,
                      CPLStringList(options).List(), nullptr, nullptr));
  if (!written)
    coverage::gdal::Fail("relief.png", "cannot draw it");
  coverage::gdal::Close(written, "relief.png");
  vsi_l_offset length = 0;
  GByte *bytes = VSIGetMemFileBuffer(name.c_str(), &length, FALSE);
  std::string png(reinterpret_cast<const char *>(bytes),
                  static_cast<std::size_t>(length));
  VSIUnlink(name.c_str());
  return png;
}

} // namespace view
