#pragma once

// DEMs the terrain suites write with GDAL, in a folder of their own.

#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct DemGrid {
  int epsg;
  double originX, originY; // top-left corner
  double pixel;
  int width, height;
};

// A one-band raster with z(x, y) at every pixel centre (in the grid's CRS),
// written through an in-memory copy so any driver that copies can take it.
inline void WriteDem(const std::string &file, const char *driverName,
                     const DemGrid &grid,
                     const std::function<double(double, double)> &z,
                     GDALDataType type = GDT_Float32,
                     std::optional<double> nodata = std::nullopt) {
  GDALAllRegister();
  GDALDriver *memory = GetGDALDriverManager()->GetDriverByName("MEM");
  GDALDataset *source =
      memory->Create("", grid.width, grid.height, 1, type, nullptr);
  double gt[6] = {grid.originX, grid.pixel, 0, grid.originY, 0, -grid.pixel};
  source->SetGeoTransform(gt);
  OGRSpatialReference srs;
  srs.importFromEPSG(grid.epsg);
  source->SetSpatialRef(&srs);
  std::vector<double> row(static_cast<std::size_t>(grid.width));
  GDALRasterBand *band = source->GetRasterBand(1);
  if (nodata)
    band->SetNoDataValue(*nodata);
  for (int j = 0; j < grid.height; ++j) {
    for (int i = 0; i < grid.width; ++i)
      row[static_cast<std::size_t>(i)] =
          z(grid.originX + (i + 0.5) * grid.pixel,
            grid.originY - (j + 0.5) * grid.pixel);
    ASSERT_EQ(band->RasterIO(GF_Write, 0, j, grid.width, 1, row.data(),
                             grid.width, 1, GDT_Float64, 0, 0),
              CE_None);
  }
  GDALDriver *driver = GetGDALDriverManager()->GetDriverByName(driverName);
  GDALDataset *copy = driver->CreateCopy(file.c_str(), source, FALSE, nullptr,
                                         nullptr, nullptr);
  ASSERT_NE(copy, nullptr) << CPLGetLastErrorMsg();
  GDALClose(copy);
  GDALClose(source);
}
