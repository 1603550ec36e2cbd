#include "Terrain.h"

#include "Error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <limits>
#include <mutex>
#include <ogr_spatialref.h>

namespace path {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Metres per degree on WGS84: only the sampling step uses these, where a
// few per mille do not matter.
constexpr double kMetresPerDegreeLat = 111132.954;
constexpr double kMetresPerDegreeLonAtEquator = 111319.491;
constexpr double kPi = 3.14159265358979323846;

// GDAL reports through a process-wide handler that prints; our callers
// print the message themselves, once, with their own prefix. Debug output
// (CPL_DEBUG) goes on to the process's handler, which the quiet one would
// hand to GDAL's own printer.
struct QuietErrors {
  QuietErrors() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLSetCurrentErrorHandlerCatchDebug(FALSE);
    CPLErrorReset();
  }
  ~QuietErrors() { CPLPopErrorHandler(); }
  QuietErrors(const QuietErrors &) = delete;
  QuietErrors &operator=(const QuietErrors &) = delete;
  static std::string Last(const char *fallback) {
    const char *message = CPLGetLastErrorMsg();
    return message && *message ? message : fallback;
  }
};

} // namespace

class Terrain::Raster {
public:
  explicit Raster(const std::string &file) : file_(file) {
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
    QuietErrors quiet;
    dataset_.reset(GDALDataset::Open(file.c_str(), GDAL_OF_RASTER |
                                                       GDAL_OF_READONLY |
                                                       GDAL_OF_VERBOSE_ERROR));
    if (!dataset_) {
      const std::string why =
          QuietErrors::Last("GDAL cannot open it as a raster");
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
    metresPerUnit_ = geographic_ ? 1 : target.GetLinearUnits();
    if (!wgs84.IsSame(&target)) {
      transform_.reset(OGRCreateCoordinateTransformation(&wgs84, &target));
      if (!transform_)
        throw Error(file + ": no transformation from WGS84 to its CRS: " +
                    QuietErrors::Last("unknown reason"));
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
      QuietErrors quiet;
      transform_->Transform(static_cast<int>(index_.size()), x_.data(),
                            y_.data(), nullptr, ok_.data());
    }
    for (std::size_t k = 0; k < index_.size(); ++k)
      if (ok_[k])
        heights[index_[k]] = Sample(x_[k], y_[k]);
  }

  double PixelStepMetres(double lat, double lon, double azimuthDeg) const {
    double px = std::hypot(gt_[1], gt_[4]);
    double py = std::hypot(gt_[2], gt_[5]);
    if (geographic_) {
      px *= kMetresPerDegreeLonAtEquator *
            std::max(std::cos(lat * kPi / 180), 1e-6);
      py *= kMetresPerDegreeLat;
    } else {
      px *= metresPerUnit_;
      py *= metresPerUnit_;
    }
    (void)lon;
    const double a = azimuthDeg * kPi / 180;
    const double sx = std::abs(std::sin(a)), sy = std::abs(std::cos(a));
    // The shorter way to the next column or the next row.
    return std::min(sx > 1e-12 ? px / sx : HUGE_VAL,
                    sy > 1e-12 ? py / sy : HUGE_VAL);
  }

private:
  struct Slot {
    int column = -1, row = -1;
    GDALRasterBlock *block = nullptr;
    const unsigned char *data = nullptr;
  };

  // Bilinear between the four pixel centres around (x, y) in the raster's
  // CRS; between the outermost centres and the edge the nearest centres
  // stand in. NaN off the raster or next to a nodata pixel.
  double Sample(double x, double y) {
    const double column = inverse_[0] + x * inverse_[1] + y * inverse_[2];
    const double row = inverse_[3] + x * inverse_[4] + y * inverse_[5];
    if (!(column >= 0 && column <= width_ && row >= 0 && row <= height_))
      return kNaN;
    const double fx = std::clamp(column - 0.5, 0.0, double(width_ - 1));
    const double fy = std::clamp(row - 0.5, 0.0, double(height_ - 1));
    const int i0 = static_cast<int>(fx), j0 = static_cast<int>(fy);
    const int i1 = std::min(i0 + 1, width_ - 1);
    const int j1 = std::min(j0 + 1, height_ - 1);
    const double tx = fx - i0, ty = fy - j0;
    const double z00 = Pixel(i0, j0), z10 = Pixel(i1, j0);
    const double z01 = Pixel(i0, j1), z11 = Pixel(i1, j1);
    return (z00 * (1 - tx) + z10 * tx) * (1 - ty) +
           (z01 * (1 - tx) + z11 * tx) * ty;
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
    QuietErrors quiet;
    GDALRasterBlock *block = band_->GetLockedBlockRef(column, row);
    if (!block)
      throw Error(file_ + ": cannot read block " + std::to_string(column) +
                      "," + std::to_string(row) + ": " +
                      QuietErrors::Last("unknown reason"),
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

  struct DatasetClose {
    void operator()(GDALDataset *dataset) const { GDALClose(dataset); }
  };
  struct TransformDelete {
    void operator()(OGRCoordinateTransformation *t) const {
      OGRCoordinateTransformation::DestroyCT(t);
    }
  };

  std::string file_;
  std::unique_ptr<GDALDataset, DatasetClose> dataset_;
  GDALRasterBand *band_ = nullptr;
  std::array<double, 6> gt_{}, inverse_{};
  int width_ = 0, height_ = 0, blockWidth_ = 1, blockHeight_ = 1;
  GDALDataType type_ = GDT_Unknown;
  int pixelBytes_ = 0;
  bool hasNoData_ = false;
  double nodata_ = 0;
  bool geographic_ = true;
  double metresPerUnit_ = 1;
  std::unique_ptr<OGRCoordinateTransformation, TransformDelete> transform_;
  std::array<Slot, 4> slots_{};
  std::size_t next_ = 0;
  std::vector<std::size_t> index_;
  std::vector<double> x_, y_;
  std::vector<int> ok_;
};

Terrain::Terrain() = default;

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

double Terrain::PixelStepMetres(double lat, double lon, double azimuthDeg) {
  return rasters_.empty()
             ? 0
             : rasters_.front()->PixelStepMetres(lat, lon, azimuthDeg);
}

} // namespace path
