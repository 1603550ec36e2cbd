#include "path/ClassRaster.h"

#include "base/Error.h"

#include <array>
#include <cmath>
#include <cpl_error.h>
#include <cstdio>
#include <gdal_priv.h>
#include <mutex>
#include <ogr_spatialref.h>

namespace path {

using base::Error;

namespace {

// GDAL's last message, or the fallback when it left none.
std::string GdalReason(const char *fallback) {
  const char *message = CPLGetLastErrorMsg();
  return message && *message ? message : fallback;
}

struct TransformDelete {
  void operator()(OGRCoordinateTransformation *t) const {
    OGRCoordinateTransformation::DestroyCT(t);
  }
};

} // namespace

std::string PointText(double lat, double lon) {
  std::array<char, 64> text{};
  const int written =
      std::snprintf(text.data(), text.size(), "%.5f, %.5f", lat, lon);
  return written > 0 && static_cast<std::size_t>(written) < text.size()
             ? std::string(text.data())
             : std::string("a point of it");
}

class ClassRaster::Impl {
public:
  Impl(const std::string &file, std::string role)
      : file_(file), role_(std::move(role)) {
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
    // Our callers print the message once, with their own prefix: GDAL's
    // handler stays quiet while we open, and the caller's error state
    // comes back after.
    CPLErrorStateBackuper state;
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    CPLErrorReset();
    dataset_.reset(GDALDataset::Open(file.c_str(), GDAL_OF_RASTER |
                                                       GDAL_OF_READONLY |
                                                       GDAL_OF_VERBOSE_ERROR));
    if (!dataset_) {
      const std::string why = GdalReason("GDAL cannot open it as a raster");
      throw Error(why.find(file) == std::string::npos ? file + ": " + why
                                                      : why);
    }
    if (dataset_->GetRasterCount() < 1)
      throw Error(file + ": the " + role_ + " has no raster band");
    band_ = dataset_->GetRasterBand(1);
    std::array<double, 6> gt{};
    if (dataset_->GetGeoTransform(gt.data()) != CE_None ||
        !GDALInvGeoTransform(gt.data(), inverse_.data()))
      throw Error(file + ": the " + role_ + " has no usable geotransform");
    width_ = dataset_->GetRasterXSize();
    height_ = dataset_->GetRasterYSize();
    band_->GetBlockSize(&blockWidth_, &blockHeight_);
    type_ = band_->GetRasterDataType();
    int hasNoData = 0;
    const double nodata = band_->GetNoDataValue(&hasNoData);
    hasNoData_ = hasNoData != 0;
    // Compared as stored: a Float32 nodata is not the double it was
    // written from.
    std::array<unsigned char, 16> stored{};
    GDALCopyWords(&nodata, GDT_Float64, 0, stored.data(), type_, 0, 1);
    GDALCopyWords(stored.data(), type_, 0, &nodata_, GDT_Float64, 0, 1);

    const OGRSpatialReference *srs = dataset_->GetSpatialRef();
    if (!srs)
      throw Error(file + ": the " + role_ +
                  " has no coordinate reference system");
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    // x is the longitude, y the latitude, whatever the CRS's axis order.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference target(*srs);
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (!wgs84.IsSame(&target)) {
      transform_.reset(OGRCreateCoordinateTransformation(&wgs84, &target));
      if (!transform_)
        throw Error(file + ": no transformation from WGS84 to its CRS: " +
                    GdalReason("unknown reason"));
    }
  }

  ~Impl() { Release(); }
  Impl(const Impl &) = delete;
  Impl &operator=(const Impl &) = delete;

  const std::string &File() const { return file_; }

  void Codes(const double *lat, const double *lon, std::size_t n, long *codes) {
    x_.assign(lon, lon + n);
    y_.assign(lat, lat + n);
    ok_.assign(n, TRUE);
    if (transform_) {
      CPLErrorStateBackuper state;
      CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
      transform_->Transform(static_cast<int>(n), x_.data(), y_.data(), nullptr,
                            ok_.data());
    }
    for (std::size_t k = 0; k < n; ++k) {
      const double column =
          inverse_[0] + x_[k] * inverse_[1] + y_[k] * inverse_[2];
      const double row =
          inverse_[3] + x_[k] * inverse_[4] + y_[k] * inverse_[5];
      if (!ok_[k] ||
          !(column >= 0 && column < width_ && row >= 0 && row < height_))
        throw Uncovered(lat[k], lon[k], "outside it");
      const double value =
          Pixel(static_cast<int>(column), static_cast<int>(row));
      if (std::isnan(value) || (hasNoData_ && value == nodata_))
        throw Uncovered(lat[k], lon[k], "nodata there");
      if (value != std::floor(value) || std::abs(value) > 1e9)
        throw Error(file_ + ": the " + role_ + " holds " +
                    std::to_string(value) + " at " + PointText(lat[k], lon[k]) +
                    ", which is not a class code");
      codes[k] = static_cast<long>(value);
    }
  }

private:
  Error Uncovered(double lat, double lon, const char *why) const {
    return Error(file_ + ": the " + role_ + " does not cover the path at " +
                 PointText(lat, lon) + " (" + why + ")");
  }

  // The pixel's value as a double, from the block that holds it; the last
  // block read stays locked, so the cache keeps it for the next point.
  double Pixel(int i, int j) {
    const int column = i / blockWidth_, row = j / blockHeight_;
    if (!block_ || column != blockColumn_ || row != blockRow_) {
      Release();
      CPLErrorStateBackuper state;
      CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
      CPLErrorReset();
      block_ = band_->GetLockedBlockRef(column, row);
      if (!block_)
        throw Error(file_ + ": cannot read block " + std::to_string(column) +
                        "," + std::to_string(row) + ": " +
                        GdalReason("unknown reason"),
                    Error::Cause::Terrain);
      blockColumn_ = column;
      blockRow_ = row;
    }
    const std::size_t offset = static_cast<std::size_t>(j % blockHeight_) *
                                   static_cast<std::size_t>(blockWidth_) +
                               static_cast<std::size_t>(i % blockWidth_);
    const auto *data = static_cast<const unsigned char *>(block_->GetDataRef());
    double value = 0;
    GDALCopyWords(data + offset * static_cast<std::size_t>(
                                      GDALGetDataTypeSizeBytes(type_)),
                  type_, 0, &value, GDT_Float64, 0, 1);
    return value;
  }

  void Release() {
    if (block_)
      block_->DropLock();
    block_ = nullptr;
  }

  std::string file_, role_;
  GDALDatasetUniquePtr dataset_;
  GDALRasterBand *band_ = nullptr;
  std::array<double, 6> inverse_{};
  int width_ = 0, height_ = 0, blockWidth_ = 1, blockHeight_ = 1;
  GDALDataType type_ = GDT_Unknown;
  bool hasNoData_ = false;
  double nodata_ = 0;
  std::unique_ptr<OGRCoordinateTransformation, TransformDelete> transform_;
  GDALRasterBlock *block_ = nullptr;
  int blockColumn_ = -1, blockRow_ = -1;
  std::vector<double> x_, y_;
  std::vector<int> ok_;
};

ClassRaster::ClassRaster(const std::string &file, std::string role)
    : impl_(std::make_unique<Impl>(file, std::move(role))) {}
ClassRaster::~ClassRaster() = default;

const std::string &ClassRaster::File() const { return impl_->File(); }

void ClassRaster::Codes(const double *lat, const double *lon, std::size_t n,
                        long *codes) {
  impl_->Codes(lat, lon, n, codes);
}

} // namespace path
