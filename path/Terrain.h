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

  // The files of Int16 rasters that declare no nodata, whose -32768 (the
  // SRTM void) is taken as nodata all the same; a front end says so.
  std::vector<std::string> VoidsAssumed() const;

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
