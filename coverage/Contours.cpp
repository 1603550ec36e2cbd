#include "Contours.h"

#include "GdalCall.h"
#include "Legend.h"
#include "path/OutputFile.h"

#include <algorithm>
#include <cpl_vsi.h>
#include <cstdio>
#include <gdal_alg.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

namespace coverage {

namespace {

// Levels as GDAL's options take them, exactly (17 significant digits read
// back as the same double).
std::string Exact(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The contour generator's polygons, in the grid's CRS, with the levels
// each lies between ("low", "high"; GDAL 3.6 fills the outer bands' far
// ends with what is not a level, so only the inner ends count).
gdal::Dataset Polygons(const Map &map, const std::vector<double> &levels,
                       const std::string &file) {
  gdal::Dataset cells = gdal::OverCells(map.grid, {map.receivedDbm.data()});
  gdal::Dataset polygons(
      gdal::Driver("Memory", file).Create("", 0, 0, 0, GDT_Unknown, nullptr));
  if (!polygons)
    gdal::Fail(file, "cannot make the polygons");
  OGRLayer *layer =
      polygons->CreateLayer("polygons", nullptr, wkbMultiPolygon, nullptr);
  OGRFieldDefn low("low", OFTReal), high("high", OFTReal);
  if (!layer || layer->CreateField(&low) != OGRERR_NONE ||
      layer->CreateField(&high) != OGRERR_NONE)
    gdal::Fail(file, "cannot make the polygons");
  std::string fixed = "FIXED_LEVELS=";
  for (std::size_t i = 0; i < levels.size(); ++i)
    fixed += (i ? "," : "") + Exact(levels[i]);
  const std::string nodata = "NODATA=" + Exact(kNoData);
  const char *options[] = {fixed.c_str(),      nodata.c_str(),
                           "POLYGONIZE=YES",   "ELEV_FIELD_MIN=0",
                           "ELEV_FIELD_MAX=1", nullptr};
  if (GDALContourGenerateEx(cells->GetRasterBand(1), layer,
                            const_cast<char **>(options), nullptr,
                            nullptr) != CE_None)
    gdal::Fail(file, "cannot draw the contours");
  return polygons;
}

} // namespace

void WriteContours(const Map &map, const std::string &file) {
  const gdal::Quiet quiet;
  GDALDriver &geojson = gdal::Driver("GeoJSON", file);
  path::OutputFile output(file);
  std::vector<double> levels{map.sensitivityDbm};
  if (map.fadeMarginDb > 0)
    levels.push_back(map.sensitivityDbm + map.fadeMarginDb);
  gdal::Dataset polygons = Polygons(map, levels, file);

  // The GeoJSON driver does not check its writes: it writes to memory.
  const std::string memory = gdal::MemoryName(".geojson");
  struct Unlink {
    const std::string &name;
    ~Unlink() { VSIUnlink(name.c_str()); }
  } unlink{memory};
  gdal::Dataset json(
      geojson.Create(memory.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!json)
    gdal::Fail(file, "cannot create it");
  OGRSpatialReference crs;
  crs.importFromWkt(map.grid.crsWkt.c_str());
  crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  const char *layerOptions[] = {"RFC7946=YES", nullptr};
  OGRLayer *layer = json->CreateLayer("coverage", &crs, wkbMultiPolygon,
                                      const_cast<char **>(layerOptions));
  OGRFieldDefn level("level_dbm", OFTReal), below("below_dbm", OFTReal);
  if (!layer || layer->CreateField(&level) != OGRERR_NONE ||
      layer->CreateField(&below) != OGRERR_NONE)
    gdal::Fail(file, "cannot create its layer");
  for (auto &polygon : *polygons->GetLayer(0)) {
    // The band below the sensitivity is not received: left out.
    const double low = polygon->GetFieldAsDouble(0);
    const auto band = std::find(levels.begin(), levels.end(), low);
    if (band == levels.end())
      continue;
    OGRFeature feature(layer->GetLayerDefn());
    feature.SetField(0, low);
    if (band + 1 != levels.end())
      feature.SetField(1, *(band + 1));
    else
      feature.SetFieldNull(1);
    feature.SetGeometry(polygon->GetGeometryRef());
    if (layer->CreateFeature(&feature) != OGRERR_NONE)
      gdal::Fail(file, "cannot write a polygon");
  }
  gdal::Close(json, file);
  gdal::Copy(memory, output.TemporaryPath(), file);
  output.Commit();
}

} // namespace coverage
