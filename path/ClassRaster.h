#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace path {

// "51.50000, -0.10000": a point in messages.
std::string PointText(double lat, double lon);

// A raster of class codes (land cover, radio-climatic zones) in any CRS
// GDAL knows, read at WGS84 points: each point takes the code of the pixel
// it falls in, never a blend of neighbours, since codes are names, not
// quantities. Pixels are read a block at a time through GDAL's block
// cache; the profile's points mostly follow one another through a block.
// One thread at a time (a GDAL dataset and its transformation serve one):
// threads each open their own.
class ClassRaster {
public:
  // Opens the file; `role` names it in messages ("clutter raster").
  // Throws base::Error (Request) naming the file and GDAL's reason when it
  // cannot be opened, has no band, geotransform or CRS.
  ClassRaster(const std::string &file, std::string role);
  ~ClassRaster();
  ClassRaster(const ClassRaster &) = delete;
  ClassRaster &operator=(const ClassRaster &) = delete;

  const std::string &File() const;

  // The codes at n points (degrees), into codes[0..n). Throws base::Error:
  // Request when a point lies outside the raster or on a nodata pixel
  // ("the clutter raster does not cover the path at lat, lon"), or on a
  // value that is not a whole number; Terrain when a block cannot be read.
  void Codes(const double *lat, const double *lon, std::size_t n, long *codes);

private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace path
