#pragma once

// The radio-climatic zones of ITU-R P.1812-6 (section 3.3 of Annex 1,
// Table 3) along a profile: A1 coastal land, A2 inland, B sea, coded 3, 4
// and 1 as the Recommendation's validation profiles carry them
// (propagation::RadioZone). The names and codes a `--zone` option and a
// `zone` column take come from one table here; the zone of each point of
// a profile from a raster of those codes.

#include "path/ClassRaster.h"
#include "propagation/P1812Path.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace path {

// Every spelling of a zone, names then codes: ("inland", Inland),
// ("coastal", CoastalLand), ("sea", Sea), ("4", ...), ("3", ...), ("1",
// ...), for a CLI11 transformer and the help.
const std::vector<std::pair<std::string, propagation::RadioZone>> &
ZoneSpellings();
// "inland|coastal|sea|4|3|1": the choices, for help and messages.
std::string ZoneChoices();
// The zone a name or code stands for (names in any case, blanks around
// ignored); none for anything else.
std::optional<propagation::RadioZone> ParseZone(const std::string &text);
// The zone's name: "inland", "coastal", "sea".
const char *ZoneName(propagation::RadioZone zone);

// A raster of zone codes, opened once for any number of profiles; one
// thread at a time (ClassRaster).
class ZoneMap {
public:
  // Opens the raster (ClassRaster's errors).
  explicit ZoneMap(const std::string &rasterFile);
  // The same raster opened anew, for another thread.
  std::unique_ptr<ZoneMap> Reopened() const;
  const std::string &File() const { return raster_.File(); }

  // The zone at n WGS84 points (degrees). Throws base::Error (Request)
  // where the raster does not cover the path (outside it or nodata: never
  // taken for any zone) and for a code other than 1, 3 or 4, naming it;
  // the block-read failures of ClassRaster::Codes.
  std::vector<propagation::RadioZone> Sample(const double *lat,
                                             const double *lon, std::size_t n);

private:
  ClassRaster raster_;
  std::vector<long> codes_;
};

} // namespace path
