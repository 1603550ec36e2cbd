/*
 * Plans the map's grid and converts between its cells and WGS84 positions. The constructor takes
 * the CRS and cell lattice from the first DEM, or WGS84 at a fixed resolution over a smooth earth,
 * with an optional cell size set by the request. Plan then bounds every site's geodesic circle,
 * transformed into that CRS, with whole lattice cells. Around and Box give one site's window in
 * cells and in degrees. Locator owns its own transformation to WGS84 and converts cell centres,
 * and its Polar method gives distances and azimuths exactly at sparse anchors and bilinearly
 * between them. Circle, used throughout, rejects discs that reach a pole.
 */
#include "MapGrid.h"

#include "base/Error.h"
#include "path/CellStep.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Math.hpp>
#include <algorithm>
#include <cmath>
#include <cpl_conv.h>
#include <ogr_spatialref.h>
#include <vector>

namespace coverage {

namespace {

// 720 points put one every half degree of azimuth.
constexpr int kCirclePoints = 720;
// Between exact positions in Polar, at most: the azimuthal equidistant
// plane bends by span^2 / (8 earth radii) between them, 5 mm over 500 m.
constexpr double kAnchorSpanM = 500;
// Caps the anchor spacing in Polar at 16 cells, even where cells are small.
constexpr int kMaxAnchorEvery = 16;

// The text stays empty when the export fails. CPLFree releases GDAL's string in either case.
std::string Wgs84Wkt() {
  OGRSpatialReference srs;
  srs.importFromEPSG(4326);
  char *wkt = nullptr;
  std::string text;
  if (srs.exportToWkt(&wkt) == OGRERR_NONE && wkt)
    text = wkt;
  CPLFree(wkt);
  return text;
}

OGRSpatialReference Srs(const std::string &wkt) {
  OGRSpatialReference srs;
  srs.importFromWkt(wkt.c_str());
  // Traditional GIS order makes x the longitude and y the latitude, which is how Plan, Around and
  // LatLon pass their arrays to Transform.
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

OGRSpatialReference Wgs84() {
  OGRSpatialReference srs;
  srs.SetWellKnownGeogCS("WGS84");
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

// Points around the geodesic circle, longitudes unwrapped around the
// site's. Throws when the circle reaches a pole.
void Circle(const Site &site, double radiusM, std::vector<double> &lat,
            std::vector<double> &lon) {
  const GeographicLib::Geodesic &geodesic = GeographicLib::Geodesic::WGS84();
  for (const double pole : {90.0, -90.0}) {
    // A geodesic along the site's meridian to each pole. A radius that reaches a pole would wrap
    // the circle around it, where bounds taken from minimum and maximum longitudes fail.
    double toPole;
    geodesic.Inverse(site.position.lat, site.position.lon, pole,
                     site.position.lon, toPole);
    if (toPole <= radiusM)
      throw base::Error("site " + site.id + ": the radius reaches a pole");
  }
  lat.resize(kCirclePoints);
  lon.resize(kCirclePoints);
  for (int k = 0; k < kCirclePoints; ++k) {
    double la, lo;
    geodesic.Direct(site.position.lat, site.position.lon,
                    360.0 * k / kCirclePoints, radiusM, la, lo);
    lat[std::size_t(k)] = la;
    // AngDiff gives the signed difference, so longitudes continue past ±180 rather than wrapping:
    // a site at 179 and a point at -179 give 181. This is what lets Plan detect a crossing of the
    // antimeridian.
    lon[std::size_t(k)] =
        site.position.lon + GeographicLib::Math::AngDiff(site.position.lon, lo);
  }
}

} // namespace

MapGrid::MapGrid(const Request &q, const path::Terrain &terrain) {
  const bool dem = !terrain.Smooth();
  if (dem) {
    const path::Terrain::Georeference g = terrain.FirstGeoreference();
    const std::array<double, 6> &gt = g.geoTransform;
    // Only a lattice with no rotation, a positive x step and a negative y step can serve as the
    // map's grid.
    if (!(gt[2] == 0 && gt[4] == 0 && gt[1] > 0 && gt[5] < 0))
      throw base::Error(q.dems.front() +
                        ": the DEM is not north-up; its grid cannot be the "
                        "map's");
    wkt_ = g.crsWkt;
    geographic_ = g.geographic;
    metresPerUnit_ = g.metresPerUnit;
    originX_ = gt[0];
    originY_ = gt[3];
    cellX_ = gt[1];
    // cellY_ is kept positive, and rows count downwards from originY_.
    cellY_ = -gt[5];
  } else {
    wkt_ = Wgs84Wkt();
  }
  // A requested resolution overrides the DEM's cell size, and a smooth earth always uses
  // kSmoothResolutionArcsec. It is taken in arcseconds on a geographic CRS and otherwise in metres
  // converted to CRS units: 30 m with metresPerUnit 0.3048 gives 98.4 units. The origin stays at
  // the DEM's corner.
  if (q.resolution > 0 || !dem) {
    const double r = q.resolution > 0 ? q.resolution : kSmoothResolutionArcsec;
    cellX_ = cellY_ = geographic_ ? r / 3600 : r / metresPerUnit_;
  }
  const OGRSpatialReference srs = Srs(wkt_), wgs84 = Wgs84();
  // When the CRS is WGS84 itself, every coordinate transformation below is skipped.
  wgs84_ = srs.IsSame(&wgs84) != 0;
  grid_.crsWkt = wkt_;
  // Plan needs the CRS, origin and cell sizes set above.
  Plan(q);
}

MapGrid::~MapGrid() = default;

std::pair<double, double> MapGrid::CellMetres(const path::Site &site) const {
  const path::CellSides sides = path::CellSidesMetres(
      geographic_, metresPerUnit_, cellX_, cellY_, site.lat, site.lon);
  return {sides.eastWestM, sides.northSouthM};
}

double MapGrid::StepMetres(const path::Site &site) const {
  const auto [x, y] = CellMetres(site);
  // The shorter side, so that a path's samples are no farther apart than a cell's side in either
  // direction.
  return std::min(x, y);
}

LatLonBox MapGrid::Box(const path::Site &site, double radiusM) const {
  std::vector<double> lat, lon;
  Circle(Site{"", site, 0, {}}, radiusM, lat, lon);
  // A little beyond the points, which cut the circle's corners.
  constexpr double kMargin = 0.0005;
  return {*std::min_element(lat.begin(), lat.end()) - kMargin,
          *std::min_element(lon.begin(), lon.end()) - kMargin,
          *std::max_element(lat.begin(), lat.end()) + kMargin,
          *std::max_element(lon.begin(), lon.end()) + kMargin};
}

void MapGrid::Plan(const Request &q) {
  const double radiusM = q.radiusKm * 1000;
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  OGRSpatialReference srs = Srs(wkt_), wgs84 = Wgs84();
  base::gdal::Transform toGrid;
  // On a WGS84 grid, toGrid stays empty and the points keep their longitude and latitude as x and
  // y.
  if (!wgs84_)
    toGrid.reset(OGRCreateCoordinateTransformation(&wgs84, &srs));
  for (const Site &site : q.sites) {
    std::vector<double> lat, lon;
    Circle(site, radiusM, lat, lon);
    // The site itself is included, so its own cell lies within the bounds.
    lat.push_back(site.position.lat);
    lon.push_back(site.position.lon);
    // Only a geographic grid rejects a crossing, since its x values are longitudes bounded by
    // ±180.
    if (geographic_ && (*std::min_element(lon.begin(), lon.end()) < -180 ||
                        *std::max_element(lon.begin(), lon.end()) > 180))
      throw base::Error("site " + site.id +
                        ": the radius crosses the antimeridian");
    // Every flag starts as TRUE, and Transform clears the flags of points it cannot convert.
    std::vector<int> ok(lat.size(), TRUE);
    if (toGrid)
      toGrid->Transform(static_cast<int>(lat.size()), lon.data(), lat.data(),
                        nullptr, ok.data());
    for (std::size_t k = 0; k < lat.size(); ++k) {
      if (!ok[k])
        throw base::Error("site " + site.id +
                          ": its disc has no coordinates in the DEM's CRS");
      x0 = std::min(x0, lon[k]);
      x1 = std::max(x1, lon[k]);
      y0 = std::min(y0, lat[k]);
      y1 = std::max(y1, lat[k]);
    }
  }
  // Whole cells of the lattice, one more on every side.
  const double c0 = std::floor((x0 - originX_) / cellX_) - 1;
  const double c1 = std::ceil((x1 - originX_) / cellX_) + 1;
  const double r0 = std::floor((originY_ - y1) / cellY_) - 1;
  const double r1 = std::ceil((originY_ - y0) / cellY_) + 1;
  const double cells = (c1 - c0) * (r1 - r0);
  // Written as a negation so that a NaN or infinite count also throws, which happens when no site
  // widened the bounds.
  if (!(cells <= double(kMaxCells)))
    throw base::Error("the map would have " +
                      std::to_string(static_cast<long long>(cells)) +
                      " cells; at most " + std::to_string(kMaxCells) +
                      ": a coarser resolution or a smaller radius");
  grid_.width = static_cast<int>(c1 - c0);
  grid_.height = static_cast<int>(r1 - r0);
  // The corner lies on the lattice at column c0 and row r0, so the map's cells coincide with the
  // lattice's cells.
  grid_.geoTransform = {originX_ + c0 * cellX_, cellX_, 0,
                        originY_ - r0 * cellY_, 0,      -cellY_};
}

CellWindow MapGrid::Around(const path::Site &site, double radiusM) const {
  std::vector<double> lat, lon;
  Circle(Site{"", site, 0, {}}, radiusM, lat, lon);
  lat.push_back(site.lat);
  lon.push_back(site.lon);
  std::vector<int> ok(lat.size(), TRUE);
  if (!wgs84_) {
    OGRSpatialReference srs = Srs(wkt_), wgs84 = Wgs84();
    base::gdal::Transform toGrid(
        OGRCreateCoordinateTransformation(&wgs84, &srs));
    if (toGrid)
      toGrid->Transform(static_cast<int>(lat.size()), lon.data(), lat.data(),
                        nullptr, ok.data());
  }
  const std::array<double, 6> &gt = grid_.geoTransform;
  double c0 = HUGE_VAL, c1 = -HUGE_VAL, r0 = HUGE_VAL, r1 = -HUGE_VAL;
  for (std::size_t k = 0; k < lat.size(); ++k) {
    // Points the CRS cannot hold are left out of the bounds.
    if (!ok[k])
      continue;
    c0 = std::min(c0, (lon[k] - gt[0]) / gt[1]);
    c1 = std::max(c1, (lon[k] - gt[0]) / gt[1]);
    r0 = std::min(r0, (lat[k] - gt[3]) / gt[5]);
    r1 = std::max(r1, (lat[k] - gt[3]) / gt[5]);
  }
  CellWindow w;
  // When no point could be converted, the window stays empty with all bounds at 0.
  if (!(c0 <= c1 && r0 <= r1))
    return w;
  // Clamping to [0, limit] is enough, because the window's upper ends are exclusive.
  const auto clampTo = [](double v, int limit) {
    return static_cast<int>(std::clamp(v, 0.0, double(limit)));
  };
  // One extra cell on every side, as in Plan.
  w.column0 = clampTo(std::floor(c0) - 1, grid_.width);
  w.column1 = clampTo(std::ceil(c1) + 1, grid_.width);
  w.row0 = clampTo(std::floor(r0) - 1, grid_.height);
  w.row1 = clampTo(std::ceil(r1) + 1, grid_.height);
  return w;
}

MapGrid::Locator::Locator(const MapGrid &grid) : grid_(grid) {
  // On a WGS84 grid, toWgs84_ stays empty and LatLon returns the cell centre's coordinates
  // unchanged.
  if (grid.wgs84_)
    return;
  OGRSpatialReference srs = Srs(grid.wkt_), wgs84 = Wgs84();
  toWgs84_.reset(OGRCreateCoordinateTransformation(&srs, &wgs84));
  if (!toWgs84_)
    throw base::Error("no transformation from the DEM's CRS to WGS84");
}

MapGrid::Locator::~Locator() = default;

bool MapGrid::Locator::LatLon(int column, int row, double &lat, double &lon) {
  double x = grid_.CellX(column), y = grid_.CellY(row);
  if (toWgs84_) {
    int ok = TRUE;
    if (!toWgs84_->Transform(1, &x, &y, nullptr, &ok) || !ok)
      return false;
  }
  lon = x;
  lat = y;
  return true;
}

void MapGrid::Locator::Polar(const path::Site &site, const CellWindow &window,
                             int row0, int row1, double reachM,
                             double *distance, double *azimuth) {
  const GeographicLib::AzimuthalEquidistant projection(
      GeographicLib::Geodesic::WGS84());
  const auto [x, y] = grid_.CellMetres(site);
  // Anchors lie at most 500 m apart: 30 m cells give floor(16.7) = 16, 100 m cells give 5, and 1
  // km cells give 0, clamped to 1 so that every cell is exact.
  const int every = static_cast<int>(std::clamp(
      std::floor(kAnchorSpanM / std::max(x, y)), 1.0, double(kMaxAnchorEvery)));
  // The anchors are the first index, then every every-th index, and always the last, so the final
  // interval may be shorter: 0 to 40 with every 16 gives 0, 16, 32, 39.
  const auto anchors = [every](int first, int end) {
    std::vector<int> at;
    for (int i = first; i < end - 1; i += every)
      at.push_back(i);
    at.push_back(end - 1);
    return at;
  };
  const std::vector<int> rows = anchors(row0, row1);
  const std::vector<int> columns = anchors(window.column0, window.column1);
  // East and north of the site in its azimuthal equidistant plane.
  std::vector<double> east(rows.size() * columns.size(), NAN),
      north(east.size(), NAN);
  for (std::size_t a = 0; a < rows.size(); ++a)
    for (std::size_t b = 0; b < columns.size(); ++b) {
      double lat, lon;
      // A cell with no WGS84 position leaves its anchor at NaN. The NaN then spreads to every cell
      // interpolated from that anchor.
      if (LatLon(columns[b], rows[a], lat, lon))
        projection.Forward(site.lat, site.lon, lat, lon,
                           east[a * columns.size() + b],
                           north[a * columns.size() + b]);
    }
  // k persists across calls because cells arrive in order. span moves k to the interval holding i
  // and returns i's fraction within it: with anchors 0, 16, 32, 39, i = 20 gives k = 1 and 0.25.
  // Two equal anchors give 0.
  const auto span = [](const std::vector<int> &at, int i, std::size_t &k) {
    while (k + 2 < at.size() && at[k + 1] <= i)
      ++k;
    return at[k + 1] == at[k] ? 0.0
                              : double(i - at[k]) / double(at[k + 1] - at[k]);
  };
  const std::size_t width = std::size_t(window.Columns());
  std::size_t a = 0;
  for (int row = row0; row < row1; ++row) {
    const double t = rows.size() < 2 ? 0 : span(rows, row, a);
    // With a single anchor row, a1 equals a, so the rows interpolate with themselves.
    const std::size_t a1 = std::min(a + 1, rows.size() - 1);
    std::size_t b = 0;
    for (int column = window.column0; column < window.column1; ++column) {
      const double u = columns.size() < 2 ? 0 : span(columns, column, b);
      const std::size_t b1 = std::min(b + 1, columns.size() - 1);
      const auto at = [&](const std::vector<double> &v) {
        const std::size_t n = columns.size();
        return (v[a * n + b] * (1 - u) + v[a * n + b1] * u) * (1 - t) +
               (v[a1 * n + b] * (1 - u) + v[a1 * n + b1] * u) * t;
      };
      const double e = at(east), n = at(north);
      const std::size_t cell = std::size_t(row - row0) * width +
                               std::size_t(column - window.column0);
      distance[cell] = std::hypot(e, n);
      // atan2(east, north) measures clockwise from north, giving degrees in (-180, 180].
      azimuth[cell] = distance[cell] <= reachM
                          ? std::atan2(e, n) * (180 / GeographicLib::Math::pi())
                          : NAN;
    }
  }
}

} // namespace coverage
