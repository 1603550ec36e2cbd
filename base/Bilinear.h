#pragma once

#include <algorithm>
#include <limits>

namespace base {

// The height at (column, row), in pixel units from the raster's top-left
// corner (GDAL's inverse geotransform), bilinear between the four nearest
// pixel centres of a width x height raster; between the outermost centres
// and the edge the nearest centres stand in. NaN off the raster, and next
// to a nodata pixel (NaN). corners(i0, j0, i1, j1, z) reads the pixels
// (i0, j0), (i1, j0), (i0, j1), (i1, j1) into z[0..3], in that order.
template <class Corners>
double Bilinear(double column, double row, int width, int height,
                const Corners &corners) {
  if (!(column >= 0 && column <= width && row >= 0 && row <= height))
    return std::numeric_limits<double>::quiet_NaN();
  const double fx = std::clamp(column - 0.5, 0.0, double(width - 1));
  const double fy = std::clamp(row - 0.5, 0.0, double(height - 1));
  const int i0 = static_cast<int>(fx), j0 = static_cast<int>(fy);
  const int i1 = std::min(i0 + 1, width - 1);
  const int j1 = std::min(j0 + 1, height - 1);
  const double tx = fx - i0, ty = fy - j0;
  double z[4];
  corners(i0, j0, i1, j1, z);
  return (z[0] * (1 - tx) + z[1] * tx) * (1 - ty) +
         (z[2] * (1 - tx) + z[3] * tx) * ty;
}

} // namespace base
