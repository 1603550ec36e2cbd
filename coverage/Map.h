#pragma once

// A coverage map in memory: what the computation fills and the writers
// (GeoTIFF, PNG, KMZ, contours) and the merge of partial maps read.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace coverage {

// Metadata keys the outputs and the merge read back: the levels the picture
// and the contours are drawn against (numbers as text), and a partial map's
// shard "K/N" (K counted from 0), which a merged map no longer has.
inline constexpr char kSensitivityKey[] = "sensitivity_dbm";
inline constexpr char kFadeMarginKey[] = "fade_margin_db";
inline constexpr char kShardKey[] = "shard";

// Cells without a value (outside the radius, no ground height) hold this
// in every band, as the GeoTIFF's nodata.
constexpr float kNoData = -9999.0f;

// A north-up grid in the DEM's own CRS (or EPSG:4326 over a smooth earth),
// GDAL's conventions: geoTransform maps pixel corner (col, row) to
// x = gt[0] + col gt[1], y = gt[3] + row gt[5], with gt[2] = gt[4] = 0.
struct Grid {
  std::string crsWkt;
  std::array<double, 6> geoTransform{};
  int width = 0, height = 0;
  std::size_t Cells() const { return std::size_t(width) * std::size_t(height); }
};

struct Map {
  Grid grid;
  // Row-major, Cells() long each.
  std::vector<float> receivedDbm;    // best received level over the sites
  std::vector<float> clearanceRatio; // least Fresnel clearance ratio, of the
                                     // best server's profile
  // With several sites only (empty for one): the best server's row in the
  // sites file (1-based) and how many sites reach the cell at or above
  // their sensitivity. Between equal levels the lower row is the best
  // server: taking the sites in order, a level replaces the best one only
  // when it is strictly greater as stored (float), which is what lets the
  // merge of shards (coverage/output/Merge.h) give a whole run's bytes. Where no
  // site reaches its sensitivity (servers 0) the best server is kNoData:
  // ClearUnserved, once the run or the merge is whole; a partial map keeps
  // it for the merge.
  std::vector<float> bestServer;
  std::vector<float> servers;
  // With a model of location variability (P.1812) only, else empty: the
  // share of locations in the cell, in percent, at which the best server's
  // level reaches its sensitivity (LocationsCoveredPercent).
  std::vector<float> locationsCoveredPercent;
  // Written as the GeoTIFF's metadata (model, k, frequency, heights,
  // sensitivity, fade margin, the sites' ids by index, a shard's K/N), which
  // GDAL keeps sorted by key; the merge compares them to refuse partials of
  // different runs. Keys without '=' or white space.
  std::vector<std::pair<std::string, std::string>> metadata;
  // What the run tells its user once, not failures: a DEM's -32768 taken
  // as a void, how much of the radius has no value. Not written to files.
  std::vector<std::string> notes;
  // Received levels the picture and the contours are drawn against.
  double sensitivityDbm = 0, fadeMarginDb = 0;
  // The unit of the levels the picture draws from receivedDbm: "dBm", or
  // "%" for a view of the locations covered (LocationsView).
  std::string levelUnit = "dBm";
};

// The map as the picture and the KMZ draw its locations covered: that band
// in place of the levels, drawn from the location percentage the run asked
// for (its metadata's location_percent; the cells at or above it are those
// whose level at that percentage reaches the sensitivity), in 10 % steps.
// Throws std::invalid_argument when the map has no such band.
Map LocationsView(const Map &map);

// Sets the best server to kNoData where servers is 0.
inline void ClearUnserved(Map &map) {
  for (std::size_t i = 0; i < map.servers.size(); ++i)
    if (map.servers[i] == 0)
      map.bestServer[i] = kNoData;
}

} // namespace coverage
