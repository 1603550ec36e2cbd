#pragma once

#include "base/Gdal.h"

#include <array>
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
  // Opens every file; throws base::Error naming the file and GDAL's reason.
  // cacheBytes bounds GDAL's block cache for the whole process.
  explicit Terrain(const std::vector<std::string> &files,
                   std::size_t cacheBytes = std::size_t(64) << 20);
  ~Terrain();
  Terrain(const Terrain &) = delete;
  Terrain &operator=(const Terrain &) = delete;

  bool Smooth() const { return rasters_.empty(); }

  // A note for each Int16 raster that declares no nodata, whose -32768 (the
  // SRTM void) is taken as nodata all the same; a front end prints them.
  std::vector<std::string> VoidNotes() const;

  // The first raster's CRS and pixel grid; only with rasters.
  struct Georeference {
    std::string crsWkt;
    std::array<double, 6> geoTransform{}; // GDAL's
    int width = 0, height = 0;
    bool geographic = true;
    double metresPerUnit = 1; // of a projected CRS
  };
  Georeference FirstGeoreference() const;

  // Heights above sea level at WGS84 points (degrees), bilinear between the
  // four nearest pixel centres; NaN where no raster has a valid value.
  void Heights(const double *lat, const double *lon, std::size_t n,
               double *heights);

private:
  friend class TerrainWindow;
  class Raster;
  std::vector<std::unique_ptr<Raster>> rasters_;
};

} // namespace path
