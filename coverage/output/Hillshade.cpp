/*
 * Shades the relief under a grid for its picture. HeightsOnGrid warps the DEMs onto an in-memory
 * Float32 raster of the grid. Hillshade then swaps that raster's geotransform for one in metres
 * from MetricTransform, and GDAL's DEM processing shades it into an in-memory byte raster that is
 * read out row-major. With no DEMs every cell is 0.
 */
#include "Hillshade.h"

#include "MemoryDataset.h"
#include "base/Constants.h"

#include <cmath>
#include <cpl_string.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

namespace coverage {

namespace {

// GDAL's utilities take their options as an argument list.
template <class Options, class Make>
std::unique_ptr<Options, void (*)(Options *)>
UtilityOptions(Make make, void (*destroy)(Options *),
               const std::vector<const char *> &arguments) {
  CPLStringList list;
  for (const char *argument : arguments)
    list.AddString(argument);
  // A null from make gives a null pointer, which HeightsOnGrid tests.
  return {make(list.List(), nullptr), destroy};
}

// The grid's geotransform in metres, for the hillshade's slopes.
std::array<double, 6> MetricTransform(const Grid &grid) {
  std::array<double, 6> gt = grid.geoTransform;
  OGRSpatialReference crs;
  // A missing or unreadable CRS leaves the transform unchanged.
  if (grid.crsWkt.empty() || crs.importFromWkt(grid.crsWkt.c_str()) != 0)
    return gt;
  if (crs.IsGeographic()) {
    const double middle = gt[3] + gt[5] * grid.height / 2;
    const double degree = base::kMeanEarthRadiusM * base::kPi / 180;
    // The middle latitude is the top edge plus half the grid's height in degrees. At latitude 60
    // the cosine is 0.5, so an east-west step takes half the metres of a north-south one.
    gt[1] *= degree * std::cos(middle * base::kPi / 180);
    gt[5] *= degree;
  } else {
    // Metres per unit of a projected CRS, for example 0.3048 for a CRS in feet.
    const double unit = crs.GetLinearUnits();
    gt[1] *= unit;
    gt[5] *= unit;
  }
  return gt;
}

gdal::Dataset HeightsOnGrid(const Grid &grid,
                            const std::vector<std::string> &demFiles) {
  std::vector<gdal::Dataset> dems;
  std::vector<GDALDatasetH> handles;
  for (const std::string &file : demFiles) {
    // The datasets are kept in dems so that their handles stay open through the warp.
    dems.emplace_back(
        GDALDataset::Open(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!dems.back())
      gdal::Fail(file, "cannot open it", base::Error::Cause::Terrain);
    handles.push_back(dems.back().get());
  }
  gdal::Dataset heights = gdal::InMemory(grid, 1, GDT_Float32);
  // Cells that no DEM covers start at nodata, -9999, and stay there.
  const auto options = UtilityOptions(
      GDALWarpAppOptionsNew, GDALWarpAppOptionsFree,
      {"-r", "bilinear", "-dstnodata", "-9999", "-wo", "INIT_DEST=NO_DATA"});
  int usageError = 0;
  if (!options || !GDALWarp(nullptr, heights.get(), int(handles.size()),
                            handles.data(), options.get(), &usageError))
    gdal::Fail(demFiles.front(), "cannot resample it onto the map's grid",
               base::Error::Cause::Terrain);
  return heights;
}

} // namespace

std::vector<std::uint8_t> Hillshade(const Grid &grid,
                                    const std::vector<std::string> &demFiles) {
  const gdal::ErrorRecorder errors;
  if (demFiles.empty())
    return std::vector<std::uint8_t>(grid.Cells(), 0);
  gdal::Dataset heights = HeightsOnGrid(grid, demFiles);
  std::array<double, 6> metric = MetricTransform(grid);
  heights->SetGeoTransform(metric.data());
  // -compute_edges makes the grid's border cells get a shade too.
  const auto options = UtilityOptions(
      GDALDEMProcessingOptionsNew, GDALDEMProcessingOptionsFree,
      {"-of", "MEM", "-compute_edges", "-az", "315", "-alt", "45"});
  int usageError = 0;
  gdal::Dataset shaded(GDALDataset::FromHandle(GDALDEMProcessing(
      "", heights.get(), "hillshade", nullptr, options.get(), &usageError)));
  if (!shaded)
    gdal::Fail(demFiles.front(), "cannot shade its relief",
               base::Error::Cause::Terrain);
  std::vector<std::uint8_t> shade(grid.Cells());
  if (shaded->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, grid.width, grid.height,
                                         shade.data(), grid.width, grid.height,
                                         GDT_Byte, 0, 0, nullptr) != CE_None)
    gdal::Fail(demFiles.front(), "cannot shade its relief",
               base::Error::Cause::Terrain);
  return shade;
}

} // namespace coverage
