#pragma once

#include <algorithm>
#include <limits>

namespace path {

// The height at (column, row), in pixel units from the raster's top-left
// corner (GDAL's inverse geotransform), bilinear between the four nearest
// pixel centres of a width x height raster; between the outermost centres
// and the edge the nearest centres stand in. NaN off the raster, and next
// to a pixel for which pixel(i, j) gives NaN (nodata).
template <class Pixel>
double Bilinear(double column, double row, int width, int height,
                const Pixel &pixel) {
  if (!(column >= 0 && column <= width && row >= 0 && row <= height))
    return std::numeric_limits<double>::quiet_NaN();
  const double fx = std::clamp(column - 0.5, 0.0, double(width - 1));
  const double fy = std::clamp(row - 0.5, 0.0, double(height - 1));
  const int i0 = static_cast<int>(fx), j0 = static_cast<int>(fy);
  const int i1 = std::min(i0 + 1, width - 1);
  const int j1 = std::min(j0 + 1, height - 1);
  const double tx = fx - i0, ty = fy - j0;
  const double z00 = pixel(i0, j0), z10 = pixel(i1, j0);
  const double z01 = pixel(i0, j1), z11 = pixel(i1, j1);
  return (z00 * (1 - tx) + z10 * tx) * (1 - ty) +
         (z01 * (1 - tx) + z11 * tx) * ty;
}

} // namespace path
