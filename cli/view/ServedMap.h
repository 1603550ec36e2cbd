#pragma once

// The coverage map the page shows, as the server describes it: its grid
// and extent in its own CRS, its bands, the colour steps of the picture
// (the coverage library's table, so the page and the PNG agree), the
// sites placed where the map's metadata gives their positions, and the
// DEMs; and a cell's values where the page is clicked.
//
// Metadata keys read: sensitivity_dbm and fade_margin_db (required),
// site_<i> (ids), site_<i>_lat and site_<i>_lon (the markers), dem_<j>
// (the DEMs when none are given). A map that lacks the positions or the
// DEMs is shown without markers or without relief, and the notes say so.

#include "coverage/Map.h"

#include <gdal_priv.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class OGRCoordinateTransformation;

namespace view {

struct MapSite {
  std::string id;
  std::optional<double> lat, lon; // where the metadata gives them
  std::optional<double> x, y;     // the same in the map's CRS
};

// A cell's values at a point; nullopt where the band holds nodata.
struct CellValues {
  int col = 0, row = 0;
  double lat = 0, lon = 0;
  std::vector<std::pair<std::string, std::optional<double>>> bands;
};

class ServedMap {
public:
  // Throws std::runtime_error "FILE: why" when GDAL cannot open the map or
  // it is not a coverage map. `dems` empty: those the metadata names.
  ServedMap(const std::string &file, std::vector<std::string> dems);
  ~ServedMap();
  ServedMap(const ServedMap &) = delete;
  ServedMap &operator=(const ServedMap &) = delete;

  const coverage::Grid &Grid() const { return grid_; }
  const std::vector<std::string> &Dems() const { return dems_; }
  const std::vector<MapSite> &Sites() const { return sites_; }
  // The value of a metadata key, or nullptr.
  const std::string *Find(const std::string &key) const;
  // What the page cannot show of this map, in words.
  const std::vector<std::string> &Notes() const { return notes_; }

  // The description the page starts from, as JSON.
  std::string Json() const;

  // The cell under (x, y) in the map's CRS, or nullopt outside the grid.
  // Throws std::runtime_error when GDAL fails to read it.
  std::optional<CellValues> At(double x, double y) const;

private:
  struct Close {
    void operator()(GDALDataset *dataset) const { GDALClose(dataset); }
  };
  struct TransformDelete {
    void operator()(OGRCoordinateTransformation *t) const;
  };
  // Reads the CRS into epsg_ and toWgs84_; returns the way back.
  std::unique_ptr<OGRCoordinateTransformation, TransformDelete> SetUpCrs();
  void ReadSites(OGRCoordinateTransformation *fromWgs84);
  void ReadDems(); // those the metadata names when none were given
  std::string file_;
  std::unique_ptr<GDALDataset, Close> dataset_; // read under mutex_
  mutable std::mutex mutex_;
  std::unique_ptr<OGRCoordinateTransformation, TransformDelete> toWgs84_;
  coverage::Grid grid_;
  std::vector<std::string> bandNames_;
  std::vector<std::pair<std::string, std::string>> metadata_;
  double sensitivityDbm_ = 0, fadeMarginDb_ = 0, strongestDbm_ = 0;
  std::vector<std::string> dems_;
  std::vector<MapSite> sites_;
  std::vector<std::string> notes_;
  std::string epsg_;
};

} // namespace view
