/*
 * Each Raster opens one file, keeps its geotransform and inverse, its nodata value and a
 * WGS84-to-CRS transformation, then serves heights in two ways. Fill gathers the points still NaN,
 * reprojects them in one batch and samples each bilinearly through Sample, Pixel and Block, which
 * keeps the last four blocks locked in GDAL's cache. ReadWindow instead charges a region's pixel
 * count against a shared budget and reads it whole: Place finds the pixel rectangle a WGS84 box
 * covers, and ReadPixels fills it as floats with nodata turned to NaN. The scratch vectors and the
 * block slots persist between calls.
 */
#include "TerrainRaster.h"

#include "base/Bilinear.h"
#include "base/Error.h"
#include "base/HugePages.h"

#include <algorithm>
#include <cmath>
#include <cpl_error.h>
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

Terrain::Raster::Raster(const std::string &file) : file_(file) {
  const base::gdal::ErrorRecorder errors;
  dataset_.reset(GDALDataset::Open(
      file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR));
  if (!dataset_) {
    const std::string why =
        base::gdal::LastMessage("GDAL cannot open it as a raster");
    // GDAL's message mostly names the file already.
    throw Error(why.find(file) == std::string::npos ? file + ": " + why : why);
  }
  if (dataset_->GetRasterCount() < 1)
    throw Error(file + ": the file has no raster band");
  band_ = dataset_->GetRasterBand(1);
  // Both are needed: the inverse maps CRS coordinates to column and row in Sample and Place, and a
  // transform without an inverse cannot be used for that.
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
    // The double goes through the band's type and back through Value, so nodata_ is exactly what
    // Pixel reads from a nodata pixel of that type.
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
  // A geographic CRS counts in degrees, so there is no linear unit to report and 1 is kept.
  metresPerUnit_ = geographic_ ? 1 : target.GetLinearUnits();
  // When the CRS is WGS84 itself there is no transformation: Fill and Place then use longitude and
  // latitude directly as x and y.
  wgs84Crs_ = wgs84.IsSame(&target) != 0;
  if (!wgs84Crs_) {
    transform_.reset(OGRCreateCoordinateTransformation(&wgs84, &target));
    if (!transform_)
      throw Error(file + ": no transformation from WGS84 to its CRS: " +
                  base::gdal::LastMessage("unknown reason"));
  }
}

Terrain::Raster::~Raster() {
  // Each block Block fetched is still locked; dropping the locks here lets the cache evict them.
  for (Slot &slot : slots_)
    if (slot.block)
      slot.block->DropLock();
}

void Terrain::Raster::Fill(const double *lat, const double *lon, std::size_t n,
                           double *heights) {
  // The scratch vectors are reused between calls; only NaN entries are collected, so heights an
  // earlier raster filled are left alone.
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
  // Every point starts as reachable, which holds when there is no transformation; Transform clears
  // the flag for points it cannot reproject, and those stay NaN for the next raster.
  ok_.assign(index_.size(), TRUE);
  if (transform_) {
    const base::gdal::ErrorRecorder errors;
    transform_->Transform(static_cast<int>(index_.size()), x_.data(), y_.data(),
                          nullptr, ok_.data());
  }
  for (std::size_t k = 0; k < index_.size(); ++k)
    if (ok_[k])
      heights[index_[k]] = Sample(x_[k], y_[k]);
}

Terrain::Georeference Terrain::Raster::Georeference() const {
  Terrain::Georeference g;
  g.crsWkt = wkt_;
  g.geoTransform = gt_;
  g.width = width_;
  g.height = height_;
  g.geographic = geographic_;
  g.metresPerUnit = metresPerUnit_;
  return g;
}

// Bilinear at (x, y) in the raster's CRS.
double Terrain::Raster::Sample(double x, double y) {
  // The inverse geotransform turns CRS coordinates into fractional pixel positions: for a north-up
  // raster with origin x 5 and pixel width 0.001, x 5.0025 gives column 2.5.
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

double Terrain::Raster::Pixel(int i, int j) {
  // Block indices and the offset within the block: with 256-pixel-wide blocks, column 600 lies in
  // block 2 at column 88, and the offset is row-major within the block times the pixel size.
  const int column = i / blockWidth_, row = j / blockHeight_;
  const unsigned char *data = Block(column, row);
  const std::size_t offset = (static_cast<std::size_t>(j % blockHeight_) *
                                  static_cast<std::size_t>(blockWidth_) +
                              static_cast<std::size_t>(i % blockWidth_)) *
                             static_cast<std::size_t>(pixelBytes_);
  const double value = Value(data + offset);
  // Float NaN pixels and the declared or assumed nodata both come back as NaN.
  if (std::isnan(value) || (hasNoData_ && value == nodata_))
    return kNaN;
  return value;
}

// Keeps the last few blocks locked: neighbouring samples and the four
// pixels of one sample mostly share them, and a locked block stays out
// of the cache's eviction.
const unsigned char *Terrain::Raster::Block(int column, int row) {
  for (const Slot &slot : slots_)
    if (slot.block && slot.column == column && slot.row == row)
      return slot.data;
  // Replacement is round robin: next_ cycles through the four slots, so the slot loaded earliest
  // is replaced whether or not it was just hit.
  Slot &slot = slots_[next_];
  next_ = (next_ + 1) % slots_.size();
  if (slot.block)
    slot.block->DropLock();
  // The slot is emptied before the fetch, so if GetLockedBlockRef fails and this throws, the
  // destructor finds no stale block to unlock a second time.
  slot = Slot{};
  const base::gdal::ErrorRecorder errors;
  GDALRasterBlock *block = band_->GetLockedBlockRef(column, row);
  if (!block)
    throw Error(file_ + ": cannot read block " + std::to_string(column) + "," +
                    std::to_string(row) + ": " +
                    base::gdal::LastMessage("unknown reason"),
                Error::Cause::Terrain);
  // The data pointer stays usable while the slot holds the block's lock.
  slot = Slot{column, row, block,
              static_cast<const unsigned char *>(block->GetDataRef())};
  return slot.data;
}

double Terrain::Raster::Value(const void *p) const {
  // The common DEM types are read directly; any other type is converted by GDAL, NaN staying if it
  // cannot be.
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

std::unique_ptr<TerrainWindow::Window>
Terrain::Raster::ReadWindow(double south, double west, double north,
                            double east, std::size_t &budget) {
  // The window copies what it needs of the georeference, so TerrainWindow can sample it without
  // the raster.
  auto w = std::make_unique<TerrainWindow::Window>();
  w->file = file_;
  w->wkt = wkt_;
  w->wgs84Crs = wgs84Crs_;
  w->inverse = inverse_;
  w->width = width_;
  w->height = height_;
  Place(*w, south, west, north, east);
  // A box that misses the raster gives an empty window and charges nothing to the budget.
  if (w->columns <= 0 || w->rows <= 0)
    return w;
  const std::size_t count =
      static_cast<std::size_t>(w->columns) * static_cast<std::size_t>(w->rows);
  // The budget is shared by reference across every raster of one TerrainWindow: with 10 million
  // pixels allowed, a first window of 6 million leaves 4 million, and a second of 5 million
  // throws.
  if (count > budget)
    throw Error(file_ + ": the region takes more than " +
                    std::to_string(budget) + " of its pixels into memory",
                Error::Cause::Request);
  budget -= count;
  // Sized to the count and left for ReadPixels to overwrite every element.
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
  // Sixty-five points on each of the south, north, west and east edges, 260 in all, so curved
  // edges of the box in a projected CRS are followed.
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
  // The pixel bounds of the points that reprojected; failed points are skipped.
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
  // Two pixels of margin, clamped to the raster: c0 100.3 and c1 200.7 in a 1000-wide raster give
  // column0 98, end 203 and 105 columns.
  w.column0 = clampTo(std::floor(c0) - 2, width_);
  w.row0 = clampTo(std::floor(r0) - 2, height_);
  w.columns = clampTo(std::ceil(c1) + 2, width_) - w.column0;
  w.rows = clampTo(std::ceil(r1) + 2, height_) - w.row0;
  // If no point reprojected, c0 is still HUGE_VAL above c1 and the window is left empty.
  if (!(c0 <= c1 && r0 <= r1) || w.columns <= 0 || w.rows <= 0)
    w.columns = w.rows = 0;
}

// The window's pixels, nodata as NaN.
void Terrain::Raster::ReadPixels(TerrainWindow::Window &w) {
  constexpr int kRowsAtOnce = 256;
  // Reading at most 256 rows at a time bounds the temporary double buffer to columns times 256
  // values.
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
      // Nodata is compared as a double before narrowing, then marked as a float NaN.
      out[k] = std::isnan(v) || (hasNoData_ && v == nodata_)
                   ? std::numeric_limits<float>::quiet_NaN()
                   : static_cast<float>(v);
    }
  }
}

} // namespace path
