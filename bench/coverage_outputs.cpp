// The cost of each file a coverage map is written as: reads a map GeoTIFF
// and writes it again, as a picture, a picture over the hillshade of a
// DEM on the map's grid (rolling hills this program writes), a KMZ and
// contours, into FOLDER; seconds and processor seconds of each on standard
// output.
//   usage: coverage_outputs MAP.tif FOLDER

#include "coverage/output/Contours.h"
#include "coverage/output/GeoTiff.h"
#include "coverage/output/Kmz.h"
#include "coverage/output/Picture.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <gdal_priv.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Time(const char *what, const std::function<void()> &step) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t processor = std::clock();
  step();
  std::printf(
      "%-10s %8.2f s %8.2f s of processor\n", what,
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count(),
      double(std::clock() - processor) / CLOCKS_PER_SEC);
}

// Hills a few kilometres across on the map's grid, as a GeoTIFF.
void WriteHills(const coverage::Grid &grid, const std::string &file) {
  GDALAllRegister();
  GDALDataset *dem = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
      file.c_str(), grid.width, grid.height, 1, GDT_Float32, nullptr);
  if (!dem)
    throw std::runtime_error("cannot write " + file);
  std::array<double, 6> transform = grid.geoTransform;
  dem->SetGeoTransform(transform.data());
  dem->SetProjection(grid.crsWkt.c_str());
  std::vector<float> row(std::size_t(grid.width));
  CPLErr written = CE_None;
  for (int y = 0; y < grid.height && written == CE_None; ++y) {
    for (int x = 0; x < grid.width; ++x)
      row[std::size_t(x)] =
          float(600 + 300 * std::sin(0.011 * x) * std::cos(0.013 * y) +
                80 * std::sin(0.07 * x + 0.05 * y));
    written = dem->GetRasterBand(1)->RasterIO(GF_Write, 0, y, grid.width, 1,
                                              row.data(), grid.width, 1,
                                              GDT_Float32, 0, 0, nullptr);
  }
  GDALClose(dem);
  if (written != CE_None)
    throw std::runtime_error("cannot write " + file);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: coverage_outputs MAP.tif FOLDER\n");
    return 2;
  }
  const std::string folder = argv[2];
  const std::string dem = folder + "/hills.tif";
  try {
    coverage::Map map;
    Time("read", [&] { map = coverage::ReadGeoTiff(argv[1]); });
    Time("geotiff", [&] { coverage::WriteGeoTiff(map, folder + "/map.tif"); });
    const std::vector<coverage::Placemark> sites = {
        {"site", 46.5, 7.5, "tx_height 30 m"}};
    Time("png",
         [&] { coverage::WritePicture(map, folder + "/map.png", sites); });
    WriteHills(map.grid, dem);
    Time("hillshade", [&] {
      coverage::WritePicture(map, folder + "/shaded.png", sites, {dem});
    });
    Time("kmz", [&] { coverage::WriteKmz(map, sites, folder + "/map.kmz"); });
    Time("contours",
         [&] { coverage::WriteContours(map, folder + "/map.geojson"); });
  } catch (const std::exception &error) {
    std::fprintf(stderr, "coverage_outputs: %s\n", error.what());
    return 1;
  }
  return 0;
}
