/*
 * A TerrainWindow reads, at construction, each raster's pixels around one WGS84 box into memory,
 * all rasters drawing on one maxPixels budget, and then answers heights without touching GDAL's
 * cache. A Sampler, built over a window that must outlive it, creates its own WGS84-to-CRS
 * transformation per window from the stored WKT. Height tries the windows in raster order and
 * returns the first height that is not NaN, mirroring Terrain::Heights.
 */
#include "TerrainWindow.h"

#include "TerrainRaster.h"
#include "base/Bilinear.h"
#include "base/Error.h"

#include <array>
#include <cmath>
#include <limits>
#include <ogr_spatialref.h>

namespace path {

using base::Bilinear;
using base::Error;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

TerrainWindow::TerrainWindow(const Terrain &terrain, double south, double west,
                             double north, double east, std::size_t maxPixels) {
  // maxPixels is passed by reference, so each raster's window draws down what the ones before it
  // left.
  for (const auto &raster : terrain.rasters_)
    windows_.push_back(raster->ReadWindow(south, west, north, east, maxPixels));
}

TerrainWindow::~TerrainWindow() = default;

std::size_t TerrainWindow::Pixels() const {
  std::size_t n = 0;
  for (const auto &w : windows_)
    n += w->pixels.size();
  return n;
}

void TerrainWindow::ToPixel(std::size_t r, double x, double y, double &column,
                            double &row) const {
  const std::array<double, 6> &inv = windows_[r]->inverse;
  column = inv[0] + x * inv[1] + y * inv[2];
  row = inv[3] + x * inv[4] + y * inv[5];
}

double TerrainWindow::HeightAt(std::size_t r, double column, double row) const {
  const Window &w = *windows_[r];
  return Bilinear(column, row, w.width, w.height,
                  [&w](int i0, int j0, int i1, int j1, double *z) {
                    const int i = i0 - w.column0, j = j0 - w.row0;
                    // All four inside: the common case, read directly.
                    if (i >= 0 && j >= 0 && i1 - w.column0 < w.columns &&
                        j1 - w.row0 < w.rows) {
                      const std::size_t columns = std::size_t(w.columns);
                      const float *p = w.pixels.data() +
                                       std::size_t(j) * columns +
                                       std::size_t(i);
                      const std::size_t right = std::size_t(i1 - i0);
                      const std::size_t down = std::size_t(j1 - j0) * columns;
                      z[0] = p[0];
                      z[1] = p[right];
                      z[2] = p[down];
                      z[3] = p[down + right];
                      return;
                    }
                    // Near the window's edge At returns NaN for any corner outside it.
                    z[0] = w.At(i0, j0);
                    z[1] = w.At(i1, j0);
                    z[2] = w.At(i0, j1);
                    z[3] = w.At(i1, j1);
                  });
}

TerrainWindow::Sampler::Sampler(const TerrainWindow &window) : window_(window) {
  for (const auto &w : window.windows_) {
    // An empty entry is added first so transforms_ stays indexed like windows_, even for windows
    // already in WGS84.
    transforms_.emplace_back();
    if (w->wgs84Crs)
      continue;
    OGRSpatialReference wgs84, target;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    target.importFromWkt(w->wkt.c_str());
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const base::gdal::ErrorRecorder errors;
    transforms_.back().reset(
        OGRCreateCoordinateTransformation(&wgs84, &target));
    if (!transforms_.back())
      throw Error(w->file + ": no transformation from WGS84 to its CRS: " +
                  base::gdal::LastMessage("unknown reason"));
  }
}

TerrainWindow::Sampler::~Sampler() = default;

bool TerrainWindow::Sampler::Pixel(std::size_t r, double lat, double lon,
                                   double &column, double &row) {
  double x = lon, y = lat;
  if (transforms_[r]) {
    int ok = TRUE;
    const base::gdal::ErrorRecorder errors;
    transforms_[r]->Transform(1, &x, &y, nullptr, &ok);
    // A point this raster's transformation cannot reach moves on to the next raster.
    if (!ok)
      return false;
  }
  window_.ToPixel(r, x, y, column, row);
  return true;
}

double TerrainWindow::Sampler::Height(double lat, double lon) {
  // Without rasters the earth is smooth at 0 m, as in Terrain::Heights.
  if (window_.windows_.empty())
    return 0;
  for (std::size_t r = 0; r < window_.windows_.size(); ++r) {
    double column, row;
    if (!Pixel(r, lat, lon, column, row))
      continue;
    const double h = window_.HeightAt(r, column, row);
    if (!std::isnan(h))
      return h;
  }
  // NaN when no window has a valid height at the point.
  return kNaN;
}

} // namespace path
