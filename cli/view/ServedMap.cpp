/*
 * Describes one coverage map for the page and reads a cell's values on a click. The constructor
 * goes in order: it reads the grid, metadata and levels with GeoTiffReader, opens the same file
 * again with GDAL for band names and cell reads, sets up the CRS transforms, then reads the sites
 * (which need the reverse transform) and the DEMs. Json() renders the fixed description. At()
 * reads the cell under a point, holding mutex_.
 */
#include "ServedMap.h"

#include "cli/common/TerrainOptions.h"
#include "coverage/output/GeoTiff.h"
#include "coverage/output/Legend.h"
#include "base/Error.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <ogr_spatialref.h>
#include <stdexcept>

namespace view {

namespace {

// nullopt when the key is absent; otherwise whatever cli::Number makes of its text.
std::optional<double> NumberAt(const ServedMap &map, const std::string &key) {
  const std::string *text = map.Find(key);
  return text ? cli::Number(*text) : std::nullopt;
}

nlohmann::json Colour(const coverage::Rgba &c) { return {c.r, c.g, c.b, c.a}; }

// Absent values become JSON null, so every site carries all its keys.
nlohmann::json Optional(const std::optional<double> &value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

void ServedMap::TransformDelete::operator()(
    OGRCoordinateTransformation *t) const {
  OGRCoordinateTransformation::DestroyCT(t);
}

ServedMap::ServedMap(const std::string &file, std::vector<std::string> dems)
    : file_(file), dems_(std::move(dems)) {
  // Library errors are rethrown as std::runtime_error, the one type the header promises.
  try {
    const coverage::GeoTiffReader reader(file);
    grid_ = reader.GetGrid();
    metadata_ = reader.Metadata();
    coverage::Map levels;
    levels.metadata = metadata_;
    coverage::LevelsFromMetadata(levels, file);
    sensitivityDbm_ = levels.sensitivityDbm;
    fadeMarginDb_ = levels.fadeMarginDb;
  } catch (const base::Error &e) {
    throw std::runtime_error(e.what());
  }
  // A second handle on the same file, kept for At's one-pixel reads.
  dataset_.reset(
      GDALDataset::Open(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!dataset_)
    throw std::runtime_error(file + ": GDAL cannot open it");
  for (int b = 1; b <= dataset_->GetRasterCount(); ++b)
    bandNames_.emplace_back(dataset_->GetRasterBand(b)->GetDescription());
  // The steps reach up to the strongest level, as the picture's do; read
  // block by block, never the whole band at once.
  double minMax[2] = {0, 0};
  // When the min/max cannot be computed, the steps stop at the sensitivity level.
  strongestDbm_ =
      dataset_->GetRasterBand(1)->ComputeRasterMinMax(FALSE, minMax) == CE_None
          ? minMax[1]
          : sensitivityDbm_;

  // The reverse transform lives only through the constructor, since only ReadSites needs it.
  const std::unique_ptr<OGRCoordinateTransformation, TransformDelete>
      fromWgs84 = SetUpCrs();
  ReadSites(fromWgs84.get());
  ReadDems();
}

std::unique_ptr<OGRCoordinateTransformation, ServedMap::TransformDelete>
ServedMap::SetUpCrs() {
  OGRSpatialReference crs, wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  // An empty or unreadable WKT leaves epsg_ empty and both transforms null, so sites get no x/y
  // and At reports coordinates untransformed.
  if (!grid_.crsWkt.empty() && crs.importFromWkt(grid_.crsWkt.c_str()) == 0) {
    crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    crs.AutoIdentifyEPSG();
    if (const char *code = crs.GetAuthorityCode(nullptr))
      epsg_ = std::string("EPSG:") + code;
    toWgs84_.reset(OGRCreateCoordinateTransformation(&crs, &wgs84));
  }
  // The reverse transform is made only when the forward one exists, so fromWgs84 is null whenever
  // toWgs84_ is.
  return std::unique_ptr<OGRCoordinateTransformation, TransformDelete>(
      toWgs84_ ? OGRCreateCoordinateTransformation(&wgs84, &crs) : nullptr);
}

void ServedMap::ReadSites(OGRCoordinateTransformation *fromWgs84) {
  // Ids are read from site_1 upward until the first missing one, so site_1, site_2 and site_4 give
  // two sites.
  for (int i = 1;; ++i) {
    const std::string key = "site_" + std::to_string(i);
    const std::string *id = Find(key);
    if (!id)
      break;
    MapSite site{*id, NumberAt(*this, key + "_lat"),
                 NumberAt(*this, key + "_lon"), std::nullopt, std::nullopt};
    if (site.lat && site.lon && fromWgs84) {
      double x = *site.lon, y = *site.lat;
      // A failed transform leaves x and y unset. x holds longitude first, in traditional GIS
      // order.
      if (fromWgs84->Transform(1, &x, &y))
        site.x = x, site.y = y;
    }
    sites_.push_back(std::move(site));
  }
  // Only the first site decides the note.
  if (!sites_.empty() && !sites_.front().x)
    notes_.emplace_back(
        "the map does not give its sites' positions: no markers");
}

void ServedMap::ReadDems() {
  // DEMs given by the caller replace the metadata's entirely.
  if (dems_.empty())
    for (int j = 1;; ++j) {
      const std::string *dem = Find("dem_" + std::to_string(j));
      if (!dem)
        break;
      dems_.push_back(*dem);
    }
  if (dems_.empty())
    notes_.emplace_back("the map names no DEM and none was given with --dem: "
                        "no relief and no profiles");
}

ServedMap::~ServedMap() = default;

// A linear scan, in which the first of repeated keys wins.
const std::string *ServedMap::Find(const std::string &key) const {
  for (const auto &[name, value] : metadata_)
    if (name == key)
      return &value;
  return nullptr;
}

std::string ServedMap::Json() const {
  const std::array<double, 6> &gt = grid_.geoTransform;
  // The extent is ordered with min/max, whatever the sign of the pixel size. With gt[3]=100,
  // gt[5]=-2 and height 10, bottom is 80 and y spans 80 to 100.
  const double right = gt[0] + grid_.width * gt[1];
  const double bottom = gt[3] + grid_.height * gt[5];
  const coverage::ColourSteps steps(sensitivityDbm_, fadeMarginDb_,
                                    strongestDbm_);
  nlohmann::json stepList = nlohmann::json::array();
  for (std::size_t i = 0; i < steps.Steps(); ++i)
    stepList.push_back({{"lower_dbm", steps.Lower(i)},
                        {"label", coverage::LevelText(steps.Lower(i))},
                        {"rgba", Colour(steps.StepColour(i))}});
  nlohmann::json sites = nlohmann::json::array();
  // index is 1-based, matching the site_<i> keys.
  for (std::size_t i = 0; i < sites_.size(); ++i)
    sites.push_back({{"index", i + 1},
                     {"id", sites_[i].id},
                     {"lat", Optional(sites_[i].lat)},
                     {"lon", Optional(sites_[i].lon)},
                     {"x", Optional(sites_[i].x)},
                     {"y", Optional(sites_[i].y)}});
  nlohmann::json metadata = nlohmann::json::object();
  // For a repeated key the last value wins here, unlike Find.
  for (const auto &[key, value] : metadata_)
    metadata[key] = value;
  return nlohmann::json{
      {"map", "/map.tif"},
      {"crs", epsg_},
      {"extent",
       {std::min(gt[0], right), std::min(bottom, gt[3]), std::max(gt[0], right),
        std::max(bottom, gt[3])}},
      {"width", grid_.width},
      {"height", grid_.height},
      {"bands", bandNames_},
      {"nodata", coverage::kNoData},
      {"sensitivity_dbm", sensitivityDbm_},
      {"fade_margin_db", fadeMarginDb_},
      {"fade_level_dbm", steps.FadeLevel()},
      {"fade_mark_rgba", Colour(coverage::ColourSteps::kMark)},
      {"steps", stepList},
      {"sites", sites},
      {"relief", !dems_.empty()},
      {"metadata", metadata},
      {"notes", notes_}}
      .dump();
}

std::optional<CellValues> ServedMap::At(double x, double y) const {
  const std::array<double, 6> &gt = grid_.geoTransform;
  // With gt[0]=0, gt[1]=10 and x=25, col is 2. With gt[3]=100, gt[5]=-10 and y=95, row is
  // floor(0.5)=0.
  const double col = std::floor((x - gt[0]) / gt[1]);
  const double row = std::floor((y - gt[3]) / gt[5]);
  // The negated test also turns away NaN.
  if (!(col >= 0 && col < grid_.width && row >= 0 && row < grid_.height))
    return std::nullopt;
  CellValues cell;
  cell.col = static_cast<int>(col);
  cell.row = static_cast<int>(row);
  // The cell's centre, as the grid's values stand for it.
  double lon = gt[0] + (col + 0.5) * gt[1], lat = gt[3] + (row + 0.5) * gt[5];
  // With no CRS, lat and lon stay the cell centre in map coordinates.
  if (toWgs84_ && !toWgs84_->Transform(1, &lon, &lat))
    throw std::runtime_error(file_ + ": the cell has no latitude");
  cell.lat = lat;
  cell.lon = lon;
  // A single lock covers every band's read, since all requests share one dataset handle.
  const std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t b = 0; b < bandNames_.size(); ++b) {
    float value = 0;
    if (dataset_->GetRasterBand(static_cast<int>(b) + 1)
            ->RasterIO(GF_Read, cell.col, cell.row, 1, 1, &value, 1, 1,
                       GDT_Float32, 0, 0, nullptr) != CE_None)
      throw std::runtime_error(file_ + ": GDAL cannot read the cell");
    // Nodata is found by exact equality with coverage::kNoData.
    cell.bands.emplace_back(bandNames_[b], value == coverage::kNoData
                                               ? std::nullopt
                                               : std::optional<double>(value));
  }
  return cell;
}

} // namespace view
