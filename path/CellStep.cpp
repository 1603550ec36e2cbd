#include "CellStep.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>

namespace path {

CellSides CellSidesMetres(bool geographic, double metresPerUnit, double cellX,
                          double cellY, double lat, double lon) {
  if (!geographic)
    return {cellX * metresPerUnit, cellY * metresPerUnit};
  const GeographicLib::Geodesic &geodesic = GeographicLib::Geodesic::WGS84();
  CellSides sides;
  geodesic.Inverse(lat, lon - cellX / 2, lat, lon + cellX / 2, sides.eastWestM);
  geodesic.Inverse(std::max(lat - cellY / 2, -90.0), lon,
                   std::min(lat + cellY / 2, 90.0), lon, sides.northSouthM);
  return sides;
}

} // namespace path
