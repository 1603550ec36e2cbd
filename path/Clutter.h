#pragma once

// Representative clutter along a profile for ITU-R P.1812-6: a land-cover
// raster (any CRS GDAL opens) read at the profile's points into class
// codes, and each class, through a class table, to one of the
// Recommendation's clutter categories and its representative clutter
// height R (section 3.2.1 of Annex 1, Table 2), which P1812Request's
// clutterM takes.
//
// The tables: a CSV the user gives, or one of two built in, for ESA
// WorldCover (2020 v100 and 2021 v200 share their classes) and CORINE Land
// Cover (level-3 codes), each class given the height Table 2 gives its
// category.

#include "path/ClassRaster.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace path {

// The clutter categories of P.1812-6, Table 2.
enum class ClutterCategory : std::uint8_t {
  WaterSea,
  OpenRural,
  Suburban,
  UrbanTreesForest,
  DenseUrban
};

// The category's name in a class table's CSV ("urban_trees_forest").
const char *ClutterCategoryName(ClutterCategory category);
// Table 2's representative height of the category, in metres.
double ClutterCategoryHeightM(ClutterCategory category);

struct ClutterClass {
  double heightM = 0; // representative clutter height R
  ClutterCategory category = ClutterCategory::OpenRural;
};

// Land-cover class codes to clutter.
class ClutterTable {
public:
  // The names the built-in tables go by: "worldcover", "corine".
  static const std::vector<std::string> &BuiltinNames();
  // A built-in table by its name; throws base::Error (Request) for another
  // name, listing the names.
  static ClutterTable Builtin(const std::string &name);
  // A CSV file: a header line `code,height_m,category` (names in any case,
  // in that order), then one class a line: a whole number, a height in
  // metres (finite, 0 or more) and a category name (ClutterCategoryName,
  // or Table 2's row as written: "Urban/trees/forest").
  // Blank lines and lines starting with '#' are skipped. Throws base::Error
  // (Request) "FILE:LINE: what" for a missing or wrong header, a wrong
  // number of fields, a bad code, height or category, a class given twice;
  // "FILE: ..." when it cannot be read or has no class.
  static ClutterTable ReadCsv(const std::string &file);

  // The table's name in messages: the built-in name or the file.
  const std::string &Name() const { return name_; }
  // The class; throws base::Error (Request) naming the class and the table
  // when the table has no such class.
  const ClutterClass &Find(long code) const;

private:
  std::string name_;
  std::map<long, ClutterClass> classes_;
};

// The clutter at each point of a profile.
struct ClutterProfile {
  std::vector<long> code;      // land-cover class
  std::vector<double> heightM; // R
  std::vector<ClutterCategory> category;
};

// A land-cover raster with its class table, opened once for any number of
// profiles; one thread at a time (ClassRaster).
class ClutterMap {
public:
  // Opens the raster (ClassRaster's errors).
  ClutterMap(const std::string &rasterFile, ClutterTable table);
  // The same raster and table opened anew, for another thread.
  std::unique_ptr<ClutterMap> Reopened() const;
  const std::string &File() const { return raster_.File(); }
  const ClutterTable &Table() const { return table_; }

  // The clutter at n WGS84 points (degrees). Throws base::Error (Request)
  // where the raster does not cover the path (outside it or nodata: never
  // taken for open land) and for a class the table does not have; the
  // block-read failures of ClassRaster::Codes.
  ClutterProfile Sample(const double *lat, const double *lon, std::size_t n);

private:
  ClassRaster raster_;
  ClutterTable table_;
  std::vector<long> codes_;
};

} // namespace path
