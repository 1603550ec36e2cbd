/*
 * Wraps a map's cells and a picture's pixels as GDAL MEM datasets without copying them, and makes
 * blank MEM datasets for GDAL to write into. OverCells and OverImage create a dataset with no
 * bands, then add each band with a DATAPOINTER option into the caller's memory, so those buffers
 * must outlive the dataset. SetGrid gives each dataset its CRS and geotransform, except an image
 * passed without a grid. Each failure goes to Fail with "(in memory)" as the file.
 */
#include "MemoryDataset.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <string>

namespace coverage::gdal {

namespace {

void SetGrid(GDALDataset &dataset, const Grid &grid) {
  std::array<double, 6> transform = grid.geoTransform;
  if (dataset.SetGeoTransform(transform.data()) != CE_None ||
      dataset.SetProjection(grid.crsWkt.c_str()) != CE_None)
    Fail("(in memory)", "cannot set the grid");
}

// The MEM driver's option that makes a band of memory it does not own.
std::string DataPointer(const void *data) {
  // One byte is kept back so the zeroed buffer always ends in a terminator.
  char pointer[64] = {};
  // GDAL only reads the band; the option's type takes no const.
  CPLPrintPointer(pointer, const_cast<void *>(data), sizeof(pointer) - 1);
  return std::string("DATAPOINTER=") + pointer;
}

} // namespace

Dataset OverCells(const Grid &grid, const std::vector<const float *> &bands) {
  GDALDriver &memory = Driver("MEM", "(in memory)");
  // The dataset starts with no bands, so each added band can carry its own data pointer.
  Dataset dataset(
      memory.Create("", grid.width, grid.height, 0, GDT_Float32, nullptr));
  if (!dataset)
    Fail("(in memory)", "cannot make a dataset");
  SetGrid(*dataset, grid);
  for (const float *cells : bands) {
    CPLStringList options;
    options.AddString(DataPointer(cells).c_str());
    if (dataset->AddBand(GDT_Float32, options.List()) != CE_None)
      Fail("(in memory)", "cannot add a band");
  }
  return dataset;
}

Dataset OverImage(const Image &image, const Grid *grid) {
  GDALDriver &memory = Driver("MEM", "(in memory)");
  Dataset dataset(
      memory.Create("", image.Width(), image.Height(), 0, GDT_Byte, nullptr));
  if (!dataset)
    Fail("(in memory)", "cannot make a dataset");
  if (grid)
    SetGrid(*dataset, *grid);
  const GDALColorInterp channels[] = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand,
                                      GCI_AlphaBand};
  for (int i = 0; i < 4; ++i) {
    CPLStringList options;
    // Band i starts at byte i of the interleaved RGBA pixels and steps 4 bytes a pixel and width ×
    // 4 a row; a 100-pixel row is 400 bytes.
    options.AddString(DataPointer(image.Data() + i).c_str());
    options.AddString("PIXELOFFSET=4");
    options.AddString(
        ("LINEOFFSET=" + std::to_string(std::size_t(image.Width()) * 4))
            .c_str());
    if (dataset->AddBand(GDT_Byte, options.List()) != CE_None)
      Fail("(in memory)", "cannot add a band");
    dataset->GetRasterBand(i + 1)->SetColorInterpretation(channels[i]);
  }
  return dataset;
}

Dataset InMemory(const Grid &grid, int bands, GDALDataType type) {
  GDALDriver &memory = Driver("MEM", "(in memory)");
  Dataset dataset(
      memory.Create("", grid.width, grid.height, bands, type, nullptr));
  if (!dataset)
    Fail("(in memory)", "cannot make a dataset");
  SetGrid(*dataset, grid);
  return dataset;
}

} // namespace coverage::gdal
