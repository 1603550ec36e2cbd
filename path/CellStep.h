#pragma once

// The sample step path and the coverage map take by default, one rule for
// both so that a map's cell and path run from the site to that cell's
// centre sample the same ground: the shorter side of a cell of the first
// DEM's pixel lattice at the transmitter, in metres. On a geographic CRS
// the sides are geodesics on WGS84 across the cell centred there; on a
// projected one, the cell's size in the CRS's units times the metres a
// unit holds.

namespace path {

// Without a DEM the lattice is one of latitude and longitude on WGS84, of
// this many arc-seconds: the coverage map's cell over a smooth earth, so
// that path steps as that map does there too.
constexpr double kSmoothCellArcsec = 3;

struct CellSides {
  double eastWestM = 0, northSouthM = 0;
};

// cellX and cellY: the cell's width and height (positive), in degrees on a
// geographic CRS, else in the CRS's units of metresPerUnit metres.
CellSides CellSidesMetres(bool geographic, double metresPerUnit, double cellX,
                          double cellY, double lat, double lon);

inline double CellStepMetres(const CellSides &sides) {
  return sides.eastWestM < sides.northSouthM ? sides.eastWestM
                                             : sides.northSouthM;
}

} // namespace path
