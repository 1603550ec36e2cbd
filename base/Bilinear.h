#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace base {

// The height at (column, row), in pixel units from the raster's top-left
// corner (GDAL's inverse geotransform), bilinear between the four nearest
// pixel centres of a width x height raster; between the outermost centres
// and the edge the nearest centres stand in. Next to a nodata pixel (NaN)
// the centres that have a value share its weight in proportion to theirs:
// a point on valid ground at the edge of a void (a coast, a masked lake,
// a DEM's gap) keeps the height its valid pixels give, for path and the
// coverage map alike, while a point whose weighted centres are all void
// stays NaN, so no height is made up inside a void. NaN off the raster.
// corners(i0, j0, i1, j1, z) reads the pixels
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
  const double h = (z[0] * (1 - tx) + z[1] * tx) * (1 - ty) +
                   (z[2] * (1 - tx) + z[3] * tx) * ty;
  if (!std::isnan(h))
    return h;
  const double weight[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty,
                            tx * ty};
  double sum = 0, total = 0;
  for (int k = 0; k < 4; ++k)
    if (weight[k] > 0 && !std::isnan(z[k])) {
      sum += z[k] * weight[k];
      total += weight[k];
    }
  return total > 0 ? sum / total : std::numeric_limits<double>::quiet_NaN();
}

} // namespace base
