#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace path {

// Ground heights from one or more rasters GDAL opens, in any CRS. A point
// takes its height from the first raster that has a valid value there.
// Pixels are read by blocks through GDAL's block cache, whose size is
// bounded, so a raster of any size costs the same memory.
class Terrain {
public:
  // No rasters: a smooth earth at 0 m.
  Terrain();
  // Opens every file; throws path::Error naming the file and GDAL's reason.
  // cacheBytes bounds GDAL's block cache for the whole process.
  explicit Terrain(const std::vector<std::string> &files,
                   std::size_t cacheBytes = std::size_t(64) << 20);
  ~Terrain();
  Terrain(const Terrain &) = delete;
  Terrain &operator=(const Terrain &) = delete;

  bool Smooth() const { return rasters_.empty(); }

  // Heights above sea level at WGS84 points (degrees), bilinear between the
  // four nearest pixel centres; NaN where no raster has a valid value.
  void Heights(const double *lat, const double *lon, std::size_t n,
               double *heights);

  // The distance along a path with this azimuth that crosses one pixel of
  // the first raster near the point, in metres; 0 without rasters.
  double PixelStepMetres(double lat, double lon, double azimuthDeg);

private:
  class Raster;
  std::vector<std::unique_ptr<Raster>> rasters_;
};

} // namespace path
