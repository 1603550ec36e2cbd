#pragma once

// A coverage map as a Cloud Optimized GeoTIFF (GDAL's COG driver): tiled
// 512 x 512, DEFLATE with the floating-point predictor, nearest-neighbour
// overviews (a server's index stays one), Float32 bands described
// received_dbm, clearance_ratio and, with several sites, best_server and
// servers, their units dBm, ratio, index (a row of the sites file) and
// count (of sites), and last, with P.1812, locations_covered_percent
// (percent); nodata kNoData; the map's metadata in its order. The same
// map gives the same bytes (nothing in the file depends on the time or the
// machine).

#include "coverage/Map.h"

#include <gdal_priv.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace coverage {

// Writes the map through base::OutputFile. Throws base::Error (cause
// Output) naming the file and GDAL's reason.
void WriteGeoTiff(const Map &map, const std::string &file);

// A map file WriteGeoTiff wrote, its pixels read a band of rows at a time,
// so that a reader of many files holds one file's rows at most.
class GeoTiffReader {
public:
  // Opens the file and reads its grid, bands and metadata. Throws
  // base::Error (cause Terrain) naming the file when GDAL cannot open it or
  // it is not a coverage map.
  explicit GeoTiffReader(const std::string &file);
  ~GeoTiffReader();
  GeoTiffReader(const GeoTiffReader &) = delete;
  GeoTiffReader &operator=(const GeoTiffReader &) = delete;

  const std::string &File() const { return file_; }
  const Grid &GetGrid() const { return grid_; }
  // Two bands for one site, four for several, and one more with the
  // locations covered.
  int Bands() const { return bands_; }
  bool Sites() const { return bands_ - (locations_ ? 1 : 0) == 4; }
  bool Locations() const { return locations_; }
  const std::vector<std::pair<std::string, std::string>> &Metadata() const {
    return metadata_;
  }
  // The value of a metadata key, or nullptr.
  const std::string *Find(const std::string &key) const;

  // Rows [row, row + count) of every band into `cells`, band after band,
  // width * count cells each. Throws base::Error naming the file.
  void ReadRows(int row, int count, float *cells);

  // Rows the file stores together: reading this many at a time reads each
  // of its tiles once.
  int RowsPerRead() const { return rowsPerRead_; }

private:
  std::string file_;
  GDALDatasetUniquePtr dataset_;
  Grid grid_;
  int bands_ = 0, rowsPerRead_ = 1;
  bool locations_ = false;
  std::vector<std::pair<std::string, std::string>> metadata_;
};

// Sets the map's sensitivity and fade margin from its metadata
// (kSensitivityKey, kFadeMarginKey). Throws base::Error (cause Terrain)
// naming the file when one is missing or not a number.
void LevelsFromMetadata(Map &map, const std::string &file);

// The whole map, its sensitivity and fade margin taken from the metadata.
// Throws base::Error (cause Terrain) naming the file.
Map ReadGeoTiff(const std::string &file);

// The map's bands in the file's order, as many as it has (two to five).
std::vector<std::vector<float> *> Bands(Map &map);
std::vector<const std::vector<float> *> Bands(const Map &map);

} // namespace coverage
