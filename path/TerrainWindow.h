#pragma once

#include "Terrain.h"
#include "base/Gdal.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace path {

// A terrain's rasters over one region, read into memory once: for a map's
// millions of heights, from several threads (GDAL's block cache and
// coordinate transformations serve one thread at a time). Heights are
// Terrain::Heights' (the same interpolation and nodata, the first raster
// with a value), with the pixels held as Float32, exact for integer and
// Float32 rasters.
class TerrainWindow {
public:
  // Reads each raster's pixels around the WGS84 box (degrees, west below
  // east). Throws base::Error naming a raster that cannot be read, or when
  // the pixels would exceed maxPixels.
  TerrainWindow(const Terrain &terrain, double south, double west, double north,
                double east, std::size_t maxPixels);
  ~TerrainWindow();
  TerrainWindow(const TerrainWindow &) = delete;
  TerrainWindow &operator=(const TerrainWindow &) = delete;

  std::size_t Rasters() const { return windows_.size(); }
  std::size_t Pixels() const;

  // Raster r's pixel coordinates (from its top-left corner) of a point in
  // its own CRS.
  void ToPixel(std::size_t r, double x, double y, double &column,
               double &row) const;
  // Raster r's height at its pixel coordinates; NaN off the region read.
  double HeightAt(std::size_t r, double column, double row) const;

  // One thread's way from WGS84 points to the heights.
  class Sampler {
  public:
    explicit Sampler(const TerrainWindow &window);
    ~Sampler();
    Sampler(const Sampler &) = delete;
    Sampler &operator=(const Sampler &) = delete;
    // The height Terrain::Heights gives at the point (0 over a smooth
    // earth); NaN where no raster has a value, or off the region read.
    double Height(double lat, double lon);
    // Raster r's pixel coordinates of the point; false when the point has
    // none in its CRS.
    bool Pixel(std::size_t r, double lat, double lon, double &column,
               double &row);

  private:
    const TerrainWindow &window_;
    std::vector<base::gdal::Transform>
        transforms_; // null where the raster's CRS is WGS84
  };

  struct Window; // one raster's pixels, which Terrain reads

private:
  std::vector<std::unique_ptr<Window>> windows_;
};

} // namespace path
