#pragma once

// One raster a Terrain opens: its georeference, bilinear heights read
// through GDAL's block cache, and a region of its pixels read into memory
// for a TerrainWindow. Private to path/: Terrain and TerrainWindow share it.

#include "Terrain.h"
#include "TerrainWindow.h"

#include <array>
#include <cstddef>
#include <gdal_priv.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace path {

class Terrain::Raster {
public:
  // Opens the file; throws base::Error naming it and GDAL's reason.
  explicit Raster(const std::string &file);
  ~Raster();
  Raster(const Raster &) = delete;
  Raster &operator=(const Raster &) = delete;

  // Fills the NaN heights this raster has a value for.
  void Fill(const double *lat, const double *lon, std::size_t n,
            double *heights);

  bool VoidAssumed() const { return voidAssumed_; }
  const std::string &File() const { return file_; }

  Terrain::Georeference Georeference() const;

  // The pixels around a WGS84 box, nodata as NaN; none when the box misses
  // the raster. Counts them against the budget.
  std::unique_ptr<TerrainWindow::Window> ReadWindow(double south, double west,
                                                    double north, double east,
                                                    std::size_t &budget);

private:
  void Place(TerrainWindow::Window &w, double south, double west, double north,
             double east);
  void ReadPixels(TerrainWindow::Window &w);

  struct Slot {
    int column = -1, row = -1;
    GDALRasterBlock *block = nullptr;
    const unsigned char *data = nullptr;
  };

  double Sample(double x, double y);
  double Pixel(int i, int j);
  const unsigned char *Block(int column, int row);
  double Value(const void *p) const;

  std::string file_;
  GDALDatasetUniquePtr dataset_;
  GDALRasterBand *band_ = nullptr;
  std::array<double, 6> gt_{}, inverse_{};
  int width_ = 0, height_ = 0, blockWidth_ = 1, blockHeight_ = 1;
  GDALDataType type_ = GDT_Unknown;
  int pixelBytes_ = 0;
  bool hasNoData_ = false, voidAssumed_ = false;
  double nodata_ = 0;
  bool geographic_ = true;
  std::string wkt_;
  bool wgs84Crs_ = true;
  double metresPerUnit_ = 1;
  base::gdal::Transform transform_;
  std::array<Slot, 4> slots_{};
  std::size_t next_ = 0;
  std::vector<std::size_t> index_;
  std::vector<double> x_, y_;
  std::vector<int> ok_;
};

// One raster's pixels over a TerrainWindow's region, nodata as NaN.
struct TerrainWindow::Window {
  std::string file, wkt;
  bool wgs84Crs = true;
  std::array<double, 6> inverse{};
  int width = 0, height = 0; // the raster's
  int column0 = 0, row0 = 0, columns = 0, rows = 0;
  std::vector<float> pixels;

  double At(int i, int j) const {
    i -= column0;
    j -= row0;
    if (i < 0 || j < 0 || i >= columns || j >= rows)
      return std::numeric_limits<double>::quiet_NaN();
    return pixels[static_cast<std::size_t>(j) *
                      static_cast<std::size_t>(columns) +
                  static_cast<std::size_t>(i)];
  }
};

} // namespace path
