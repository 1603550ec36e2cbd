#include "RadialGround.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <GeographicLib/Math.hpp>
#include <algorithm>
#include <cmath>

namespace coverage {

namespace {

// Radial samples between exact positions on the geodesic, at most, and the
// span they keep under: over 1 km the straight line in latitude and
// longitude strays from the geodesic by centimetres (2 cm at 45 degrees of
// latitude, 7 cm at 70).
constexpr std::size_t kMaxSampleAnchorEvery = 64;
constexpr double kSampleAnchorSpanM = 1000;

} // namespace

RadialGround::RadialGround(const MapGrid &grid, MapGrid::Locator &locator,
                           const path::TerrainWindow *window)
    : grid_(grid), locator_(locator), window_(window) {
  if (window)
    sampler_ = std::make_unique<path::TerrainWindow::Sampler>(*window);
}

double RadialGround::At(double lat, double lon) {
  return window_ ? sampler_->Height(lat, lon) : 0;
}

// Exact every few samples and at the last, straight between in latitude
// and longitude and in the first raster's pixels.
void RadialGround::Place(const path::Site &site, double azimuthDeg,
                         double stepM, std::size_t last) {
  lat_.clear();
  lon_.clear();
  column_.clear();
  row_.clear();
  if (!window_)
    return;
  const GeographicLib::GeodesicLine line =
      GeographicLib::Geodesic::WGS84().Line(site.lat, site.lon, azimuthDeg);
  last_ = last;
  stepM_ = stepM;
  every_ = static_cast<std::size_t>(
      std::clamp(std::floor(kSampleAnchorSpanM / stepM), 1.0,
                 double(kMaxSampleAnchorEvery)));
  for (std::size_t i = 0;; i += every_) {
    const std::size_t at = std::min(i, last);
    double lat, lon, column = NAN, row = NAN;
    line.Position(static_cast<double>(at) * stepM, lat, lon);
    lon = site.lon + GeographicLib::Math::AngDiff(site.lon, lon);
    if (!sampler_->Pixel(0, lat, GeographicLib::Math::AngNormalize(lon), column,
                         row))
      column = row = NAN;
    lat_.push_back(lat);
    lon_.push_back(lon);
    column_.push_back(column);
    row_.push_back(row);
    if (at == last)
      break;
  }
}

double RadialGround::Sample(std::size_t i) {
  if (!window_)
    return 0;
  const std::size_t a = i / every_;
  const std::size_t from = a * every_;
  const std::size_t to = std::min(from + every_, last_);
  const double t = to == from ? 0 : double(i - from) / double(to - from);
  const std::size_t b = std::min(a + 1, lat_.size() - 1);
  const auto along = [&](const std::vector<double> &v) {
    return v[a] + (v[b] - v[a]) * t;
  };
  const double h = window_->HeightAt(0, along(column_), along(row_));
  if (!std::isnan(h) || window_->Rasters() == 1)
    return h;
  const double lat = along(lat_);
  const double lon = GeographicLib::Math::AngNormalize(along(lon_));
  for (std::size_t r = std::isnan(column_[a]) ? 0 : 1; r < window_->Rasters();
       ++r) {
    double column, row;
    if (!sampler_->Pixel(r, lat, lon, column, row))
      continue;
    const double z = window_->HeightAt(r, column, row);
    if (!std::isnan(z))
      return z;
  }
  return NAN;
}

// The first raster's pixel grid is the map's.
double RadialGround::Cell(int column, int row) {
  if (!window_)
    return 0;
  window_->ToPixel(0, grid_.CellX(column), grid_.CellY(row), cellColumn_,
                   cellRow_);
  const double h = window_->HeightAt(0, cellColumn_, cellRow_);
  if (!std::isnan(h) || window_->Rasters() == 1)
    return h;
  double lat, lon;
  if (!locator_.LatLon(column, row, lat, lon))
    return NAN;
  return sampler_->Height(lat, lon);
}

// On the straight line in the first raster's pixels from the cell back
// along the radial's direction there, which near the cell is the path's own
// line within a small fraction of a pixel.
double RadialGround::Tail(std::size_t i, double distanceM, int column,
                          int row) {
  if (!window_)
    return 0;
  const std::size_t a = std::min(i / every_, lat_.size() - 2);
  const double span =
      double((a + 1) * every_ <= last_ ? every_ : last_ - a * every_) * stepM_;
  const double back = double(i) * stepM_ - distanceM;
  const double h = window_->HeightAt(
      0, cellColumn_ + back * (column_[a + 1] - column_[a]) / span,
      cellRow_ + back * (row_[a + 1] - row_[a]) / span);
  if (!std::isnan(h) || window_->Rasters() == 1)
    return h;
  double lat, lon;
  if (!locator_.LatLon(column, row, lat, lon))
    return NAN;
  return sampler_->Height(lat + back * (lat_[a + 1] - lat_[a]) / span,
                          GeographicLib::Math::AngNormalize(
                              lon + back * (lon_[a + 1] - lon_[a]) / span));
}

} // namespace coverage
