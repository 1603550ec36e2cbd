#include "Terrain.h"

#include "base/Bilinear.h"
#include "base/Constants.h"
#include "base/Error.h"
#include "base/Gdal.h"
#include "base/HugePages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <limits>
#include <ogr_spatialref.h>

namespace path {

using base::Bilinear;
using base::Error;
using base::ReserveHuge;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSrtmVoid = -32768;

} // namespace

class Terrain::Raster {
public:
  explicit Raster(const std::string &file) : file_(file) {
    const base::gdal::ErrorRecorder errors;
    dataset_.reset(GDALDataset::Open(file.c_str(), GDAL_OF_RASTER |
                                                       GDAL_OF_READONLY |
                                                       GDAL_OF_VERBOSE_ERROR));
    if (!dataset_) {
      const std::string why =
          base::gdal::LastMessage("GDAL cannot open it as a raster");
      // GDAL's message mostly names the file already.
      throw Error(why.find(file) == std::string::npos ? file + ": " + why
                                                      : why);
    }
    if (dataset_->GetRasterCount() < 1)
      throw Error(file + ": the file has no raster band");
    band_ = dataset_->GetRasterBand(1);
    if (dataset_->GetGeoTransform(gt_.data()) != CE_None ||
        !GDALInvGeoTransform(gt_.data(), inverse_.data()))
      throw Error(file + ": the raster has no usable geotransform");
    width_ = dataset_->GetRasterXSize();
    height_ = dataset_->GetRasterYSize();
    band_->GetBlockSize(&blockWidth_, &blockHeight_);
    type_ = band_->GetRasterDataType();
    pixelBytes_ = GDALGetDataTypeSizeBytes(type_);
    int hasNoData = 0;
    const double nodata = band_->GetNoDataValue(&hasNoData);
    hasNoData_ = hasNoData != 0;
    if (hasNoData_) {
      // Compared as stored: a Float32 nodata is not the double it was
      // written from.
      std::array<unsigned char, 16> stored{};
      GDALCopyWords(&nodata, GDT_Float64, 0, stored.data(), type_, 0, 1);
      nodata_ = Value(stored.data());
    } else if (type_ == GDT_Int16) {
      // SRTM's void: an Int16 DEM that declares no nodata still means
      // none by it, and taken as ground it makes pits and cliffs.
      hasNoData_ = voidAssumed_ = true;
      nodata_ = kSrtmVoid;
    }

    const OGRSpatialReference *srs = dataset_->GetSpatialRef();
    if (!srs)
      throw Error(file + ": the raster has no coordinate reference system");
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    // x is the longitude, y the latitude, whatever the CRS's axis order.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference target(*srs);
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    geographic_ = target.IsGeographic() != 0;
    char *wkt = nullptr;
    if (target.exportToWkt(&wkt) == OGRERR_NONE && wkt)
      wkt_ = wkt;
    CPLFree(wkt);
    metresPerUnit_ = geographic_ ? 1 : target.GetLinearUnits();
    wgs84Crs_ = wgs84.IsSame(&target) != 0;
    if (!wgs84Crs_) {
      transform_.reset(OGRCreateCoordinateTransformation(&wgs84, &target));
      if (!transform_)
        throw Error(file + ": no transformation from WGS84 to its CRS: " +
                    base::gdal::LastMessage("unknown reason"));
    }
  }

  ~Raster() {
    for (Slot &slot : slots_)
      if (slot.block)
        slot.block->DropLock();
  }
  Raster(const Raster &) = delete;
  Raster &operator=(const Raster &) = delete;

  // Fills the NaN heights this raster has a value for.
  void Fill(const double *lat, const double *lon, std::size_t n,
            double *heights) {
    index_.clear();
    x_.clear();
    y_.clear();
    for (std::size_t i = 0; i < n; ++i)
      if (std::isnan(heights[i])) {
        index_.push_back(i);
        x_.push_back(lon[i]);
        y_.push_back(lat[i]);
      }
    if (index_.empty())
      return;
    ok_.assign(index_.size(), TRUE);
    if (transform_) {
      const base::gdal::ErrorRecorder errors;
      transform_->Transform(static_cast<int>(index_.size()), x_.data(),
                            y_.data(), nullptr, ok_.data());
    }
    for (std::size_t k = 0; k < index_.size(); ++k)
      if (ok_[k])
        heights[index_[k]] = Sample(x_[k], y_[k]);
  }

  bool VoidAssumed() const { return voidAssumed_; }
  const std::string &File() const { return file_; }

  Terrain::Georeference Georeference() const {
    Terrain::Georeference g;
    g.crsWkt = wkt_;
    g.geoTransform = gt_;
    g.width = width_;
    g.height = height_;
    g.geographic = geographic_;
    g.metresPerUnit = metresPerUnit_;
    return g;
  }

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

  // Bilinear at (x, y) in the raster's CRS.
  double Sample(double x, double y) {
    const double column = inverse_[0] + x * inverse_[1] + y * inverse_[2];
    const double row = inverse_[3] + x * inverse_[4] + y * inverse_[5];
    return Bilinear(column, row, width_, height_,
                    [this](int i0, int j0, int i1, int j1, double *z) {
                      z[0] = Pixel(i0, j0);
                      z[1] = Pixel(i1, j0);
                      z[2] = Pixel(i0, j1);
                      z[3] = Pixel(i1, j1);
                    });
  }

  double Pixel(int i, int j) {
    const int column = i / blockWidth_, row = j / blockHeight_;
    const unsigned char *data = Block(column, row);
    const std::size_t offset = (static_cast<std::size_t>(j % blockHeight_) *
                                    static_cast<std::size_t>(blockWidth_) +
                                static_cast<std::size_t>(i % blockWidth_)) *
                               static_cast<std::size_t>(pixelBytes_);
    const double value = Value(data + offset);
    if (std::isnan(value) || (hasNoData_ && value == nodata_))
      return kNaN;
    return value;
  }

  // Keeps the last few blocks locked: neighbouring samples and the four
  // pixels of one sample mostly share them, and a locked block stays out
  // of the cache's eviction.
  const unsigned char *Block(int column, int row) {
    for (const Slot &slot : slots_)
      if (slot.block && slot.column == column && slot.row == row)
        return slot.data;
    Slot &slot = slots_[next_];
    next_ = (next_ + 1) % slots_.size();
    if (slot.block)
      slot.block->DropLock();
    slot = Slot{};
    const base::gdal::ErrorRecorder errors;
    GDALRasterBlock *block = band_->GetLockedBlockRef(column, row);
    if (!block)
      throw Error(file_ + ": cannot read block " + std::to_string(column) +
                      "," + std::to_string(row) + ": " +
                      base::gdal::LastMessage("unknown reason"),
                  Error::Cause::Terrain);
    slot = Slot{column, row, block,
                static_cast<const unsigned char *>(block->GetDataRef())};
    return slot.data;
  }

  double Value(const void *p) const {
    switch (type_) {
    case GDT_Int16:
      return *static_cast<const std::int16_t *>(p);
    case GDT_Float32:
      return double(*static_cast<const float *>(p));
    case GDT_UInt16:
      return *static_cast<const std::uint16_t *>(p);
    case GDT_Float64:
      return *static_cast<const double *>(p);
    default: {
      double value = kNaN;
      GDALCopyWords(p, type_, 0, &value, GDT_Float64, 0, 1);
      return value;
    }
    }
  }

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
      return kNaN;
    return pixels[static_cast<std::size_t>(j) *
                      static_cast<std::size_t>(columns) +
                  static_cast<std::size_t>(i)];
  }
};

std::unique_ptr<TerrainWindow::Window>
Terrain::Raster::ReadWindow(double south, double west, double north,
                            double east, std::size_t &budget) {
  auto w = std::make_unique<TerrainWindow::Window>();
  w->file = file_;
  w->wkt = wkt_;
  w->wgs84Crs = wgs84Crs_;
  w->inverse = inverse_;
  w->width = width_;
  w->height = height_;
  Place(*w, south, west, north, east);
  if (w->columns <= 0 || w->rows <= 0)
    return w;
  const std::size_t count =
      static_cast<std::size_t>(w->columns) * static_cast<std::size_t>(w->rows);
  if (count > budget)
    throw Error(file_ + ": the region takes more than " +
                    std::to_string(budget) + " of its pixels into memory",
                Error::Cause::Request);
  budget -= count;
  ReserveHuge(w->pixels, count);
  w->pixels.resize(count);
  ReadPixels(*w);
  return w;
}

// The window's pixels around a WGS84 box, with two more on every side for
// the interpolation's neighbours; none when the box misses the raster.
void Terrain::Raster::Place(TerrainWindow::Window &w, double south, double west,
                            double north, double east) {
  // The box's edges, densely: a projected raster sees them as curves.
  constexpr int kPerEdge = 64;
  std::vector<double> x, y;
  for (int k = 0; k <= kPerEdge; ++k) {
    const double t = double(k) / kPerEdge;
    const double lon = west + (east - west) * t;
    const double lat = south + (north - south) * t;
    x.insert(x.end(), {lon, lon, west, east});
    y.insert(y.end(), {south, north, lat, lat});
  }
  std::vector<int> ok(x.size(), TRUE);
  if (transform_) {
    const base::gdal::ErrorRecorder errors;
    transform_->Transform(static_cast<int>(x.size()), x.data(), y.data(),
                          nullptr, ok.data());
  }
  double c0 = HUGE_VAL, c1 = -HUGE_VAL, r0 = HUGE_VAL, r1 = -HUGE_VAL;
  for (std::size_t k = 0; k < x.size(); ++k) {
    if (!ok[k])
      continue;
    const double c = inverse_[0] + x[k] * inverse_[1] + y[k] * inverse_[2];
    const double r = inverse_[3] + x[k] * inverse_[4] + y[k] * inverse_[5];
    c0 = std::min(c0, c);
    c1 = std::max(c1, c);
    r0 = std::min(r0, r);
    r1 = std::max(r1, r);
  }
  const auto clampTo = [](double v, int limit) {
    return static_cast<int>(std::clamp(v, 0.0, double(limit)));
  };
  w.column0 = clampTo(std::floor(c0) - 2, width_);
  w.row0 = clampTo(std::floor(r0) - 2, height_);
  w.columns = clampTo(std::ceil(c1) + 2, width_) - w.column0;
  w.rows = clampTo(std::ceil(r1) + 2, height_) - w.row0;
  if (!(c0 <= c1 && r0 <= r1) || w.columns <= 0 || w.rows <= 0)
    w.columns = w.rows = 0;
}

// The window's pixels, nodata as NaN.
void Terrain::Raster::ReadPixels(TerrainWindow::Window &w) {
  constexpr int kRowsAtOnce = 256;
  std::vector<double> chunk(static_cast<std::size_t>(w.columns) * kRowsAtOnce);
  for (int j = 0; j < w.rows; j += kRowsAtOnce) {
    const int n = std::min(kRowsAtOnce, w.rows - j);
    const base::gdal::ErrorRecorder errors;
    if (band_->RasterIO(GF_Read, w.column0, w.row0 + j, w.columns, n,
                        chunk.data(), w.columns, n, GDT_Float64, 0, 0,
                        nullptr) != CE_None)
      throw Error(file_ + ": cannot read its pixels: " +
                      base::gdal::LastMessage("unknown reason"),
                  Error::Cause::Terrain);
    float *out = w.pixels.data() + static_cast<std::size_t>(j) *
                                       static_cast<std::size_t>(w.columns);
    for (std::size_t k = 0;
         k < static_cast<std::size_t>(n) * static_cast<std::size_t>(w.columns);
         ++k) {
      const double v = chunk[k];
      out[k] = std::isnan(v) || (hasNoData_ && v == nodata_)
                   ? std::numeric_limits<float>::quiet_NaN()
                   : static_cast<float>(v);
    }
  }
}

TerrainWindow::TerrainWindow(const Terrain &terrain, double south, double west,
                             double north, double east, std::size_t maxPixels) {
  for (const auto &raster : terrain.rasters_)
    windows_.push_back(raster->ReadWindow(south, west, north, east, maxPixels));
}

TerrainWindow::~TerrainWindow() = default;

std::size_t TerrainWindow::Pixels() const {
  std::size_t n = 0;
  for (const auto &w : windows_)
    n += w->pixels.size();
  return n;
}

void TerrainWindow::ToPixel(std::size_t r, double x, double y, double &column,
                            double &row) const {
  const std::array<double, 6> &inv = windows_[r]->inverse;
  column = inv[0] + x * inv[1] + y * inv[2];
  row = inv[3] + x * inv[4] + y * inv[5];
}

double TerrainWindow::HeightAt(std::size_t r, double column, double row) const {
  const Window &w = *windows_[r];
  return Bilinear(column, row, w.width, w.height,
                  [&w](int i0, int j0, int i1, int j1, double *z) {
                    const int i = i0 - w.column0, j = j0 - w.row0;
                    // All four inside: the common case, read directly.
                    if (i >= 0 && j >= 0 && i1 - w.column0 < w.columns &&
                        j1 - w.row0 < w.rows) {
                      const std::size_t columns = std::size_t(w.columns);
                      const float *p = w.pixels.data() +
                                       std::size_t(j) * columns +
                                       std::size_t(i);
                      const std::size_t right = std::size_t(i1 - i0);
                      const std::size_t down = std::size_t(j1 - j0) * columns;
                      z[0] = p[0];
                      z[1] = p[right];
                      z[2] = p[down];
                      z[3] = p[down + right];
                      return;
                    }
                    z[0] = w.At(i0, j0);
                    z[1] = w.At(i1, j0);
                    z[2] = w.At(i0, j1);
                    z[3] = w.At(i1, j1);
                  });
}

TerrainWindow::Sampler::Sampler(const TerrainWindow &window) : window_(window) {
  for (const auto &w : window.windows_) {
    transforms_.emplace_back();
    if (w->wgs84Crs)
      continue;
    OGRSpatialReference wgs84, target;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    target.importFromWkt(w->wkt.c_str());
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const base::gdal::ErrorRecorder errors;
    transforms_.back().reset(
        OGRCreateCoordinateTransformation(&wgs84, &target));
    if (!transforms_.back())
      throw Error(w->file + ": no transformation from WGS84 to its CRS: " +
                  base::gdal::LastMessage("unknown reason"));
  }
}

TerrainWindow::Sampler::~Sampler() = default;

bool TerrainWindow::Sampler::Pixel(std::size_t r, double lat, double lon,
                                   double &column, double &row) {
  double x = lon, y = lat;
  if (transforms_[r]) {
    int ok = TRUE;
    const base::gdal::ErrorRecorder errors;
    transforms_[r]->Transform(1, &x, &y, nullptr, &ok);
    if (!ok)
      return false;
  }
  window_.ToPixel(r, x, y, column, row);
  return true;
}

double TerrainWindow::Sampler::Height(double lat, double lon) {
  if (window_.windows_.empty())
    return 0;
  for (std::size_t r = 0; r < window_.windows_.size(); ++r) {
    double column, row;
    if (!Pixel(r, lat, lon, column, row))
      continue;
    const double h = window_.HeightAt(r, column, row);
    if (!std::isnan(h))
      return h;
  }
  return kNaN;
}

Terrain::Terrain() = default;

std::vector<std::string> Terrain::VoidsAssumed() const {
  std::vector<std::string> files;
  for (const auto &raster : rasters_)
    if (raster->VoidAssumed())
      files.push_back(raster->File());
  return files;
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
  std::fill(heights, heights + n, Smooth() ? 0.0 : kNaN);
  for (auto &raster : rasters_)
    raster->Fill(lat, lon, n, heights);
}

Terrain::Georeference Terrain::FirstGeoreference() const {
  return rasters_.front()->Georeference();
}

} // namespace path
