/*
 * Heights come from the rasters in the order their files were given: Heights starts every point at
 * NaN and each raster fills only the points still NaN, so the first raster with a valid value
 * there wins.
 */
#include "Terrain.h"

#include "TerrainRaster.h"

#include <algorithm>
#include <gdal_priv.h>
#include <limits>

namespace path {

Terrain::Terrain() = default;

std::vector<std::string> Terrain::VoidNotes() const {
  std::vector<std::string> notes;
  for (const auto &raster : rasters_)
    if (raster->VoidAssumed())
      notes.push_back(raster->File() +
                      ": an Int16 DEM without a nodata value: -32768 taken as "
                      "a void (no height)");
  return notes;
}

Terrain::Terrain(const std::vector<std::string> &files,
                 std::size_t cacheBytes) {
  GDALSetCacheMax64(static_cast<GIntBig>(cacheBytes));
  for (const std::string &file : files)
    rasters_.push_back(std::make_unique<Raster>(file));
}

Terrain::~Terrain() = default;

void Terrain::Heights(const double *lat, const double *lon, std::size_t n,
                      double *heights) {
  // With no rasters nothing fills the array, so the smooth earth's 0 m is written here instead of
  // NaN.
  std::fill(heights, heights + n,
            Smooth() ? 0.0 : std::numeric_limits<double>::quiet_NaN());
  for (auto &raster : rasters_)
    raster->Fill(lat, lon, n, heights);
}

Terrain::Georeference Terrain::FirstGeoreference() const {
  return rasters_.front()->Georeference();
}

} // namespace path
