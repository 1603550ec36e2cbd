#pragma once

// A map's grid: the first DEM's CRS and pixel lattice (or EPSG:4326 over a
// smooth earth) around every site's disc, and the ways from its cells to
// WGS84 and to the sites.

#include "Coverage.h"
#include "Map.h"
#include "path/Terrain.h"

#include <memory>
#include <utility>

class OGRCoordinateTransformation;

namespace coverage {

// A rectangle of cells, [column0, column1) x [row0, row1).
struct CellWindow {
  int column0 = 0, row0 = 0, column1 = 0, row1 = 0;
  int Columns() const { return column1 - column0; }
  int Rows() const { return row1 - row0; }
  std::size_t Cells() const {
    return std::size_t(Columns()) * std::size_t(Rows());
  }
};

// WGS84 degrees.
struct LatLonBox {
  double south, west, north, east;
};

class MapGrid {
public:
  // Plans the grid of every site's disc. Throws base::Error for a first
  // DEM that is not north-up, a disc over a pole or (on a geographic grid)
  // across the antimeridian, and a grid of more than kMaxCells.
  MapGrid(const Request &request, const path::Terrain &terrain);
  ~MapGrid();
  MapGrid(const MapGrid &) = delete;
  MapGrid &operator=(const MapGrid &) = delete;

  const Grid &grid() const { return grid_; }
  // A cell centre's coordinates in the grid's CRS.
  double CellX(int column) const {
    return grid_.geoTransform[0] + (column + 0.5) * grid_.geoTransform[1];
  }
  double CellY(int row) const {
    return grid_.geoTransform[3] + (row + 0.5) * grid_.geoTransform[5];
  }
  // The sample step of a site's paths: the shorter side of a cell there,
  // in metres.
  double StepMetres(const path::Site &site) const;
  // A cell's sides there, east-west and north-south, in metres.
  std::pair<double, double> CellMetres(const path::Site &site) const;
  // The cells whose centres may lie within radiusM of the site.
  CellWindow Around(const path::Site &site, double radiusM) const;
  // The WGS84 box around the disc.
  LatLonBox Box(const path::Site &site, double radiusM) const;

  // One thread's way from cells to WGS84 and to a site.
  class Locator {
  public:
    explicit Locator(const MapGrid &grid);
    ~Locator();
    Locator(const Locator &) = delete;
    Locator &operator=(const Locator &) = delete;
    // The cell centre's WGS84 position; false when the CRS has none there.
    bool LatLon(int column, int row, double &lat, double &lon);
    // Geodesic distances (m) and azimuths (degrees) from the site to the
    // centres of a window's cells in rows [row0, row1), row-major into
    // distance and azimuth (window.Columns() a row), the azimuth only where
    // the distance is within reachM: exact at every 16th row and column up
    // to 500 m apart, bilinear between them in the site's azimuthal
    // equidistant plane, which is within 5 mm there. NaN where the CRS has
    // no WGS84 position.
    void Polar(const path::Site &site, const CellWindow &window, int row0,
               int row1, double reachM, double *distance, double *azimuth);

  private:
    const MapGrid &grid_;
    base::gdal::Transform toWgs84_;
  };

private:
  void Plan(const Request &request);
  std::string wkt_;
  bool wgs84_ = true; // the CRS is WGS84 itself: x longitude, y latitude
  bool geographic_ = true;
  double metresPerUnit_ = 1;
  double originX_ = 0, originY_ = 0; // the lattice's corner
  double cellX_ = 0, cellY_ = 0;     // positive
  Grid grid_;
};

} // namespace coverage
