/*
 * Turns a map's received levels into GeoJSON outlines. LevelClasses gives each cell a byte class,
 * and Outlines polygonizes those classes in memory and gathers one MultiPolygon per class.
 * WriteBands stores them as features, and WriteContours drives the whole chain through a file in
 * GDAL's memory filesystem, which is then copied to the output's temporary path and committed.
 */
#include "Contours.h"

#include "MemoryDataset.h"
#include "base/OutputFile.h"

#include <cpl_vsi.h>
#include <cstdint>
#include <gdal_alg.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

namespace coverage {

namespace {

// Each cell's level class: 0 not received (or no value), i + 1 at or above
// levels[i] and below levels[i + 1].
gdal::Dataset LevelClasses(const Map &map, const std::vector<double> &levels,
                           const std::string &file) {
  // The classes are bytes, which is enough for the one or two levels WriteContours passes.
  std::vector<std::uint8_t> bands(map.grid.Cells(), 0);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const float level = map.receivedDbm[i];
    if (level == kNoData)
      continue;
    // The class counts the levels at or below the cell's level, and that matches the band only
    // while levels ascend. With sensitivity -100 and margin 10: -105 gives 0, -95 gives 1 and -85
    // gives 2.
    for (const double lower : levels)
      bands[i] = std::uint8_t(bands[i] + (double(level) >= lower));
  }
  gdal::Dataset raster = gdal::InMemory(map.grid, 1, GDT_Byte);
  if (raster->GetRasterBand(1)->RasterIO(
          GF_Write, 0, 0, map.grid.width, map.grid.height, bands.data(),
          map.grid.width, map.grid.height, GDT_Byte, 0, 0, nullptr) != CE_None)
    gdal::Fail(file, "cannot class the cells");
  return raster;
}

// The outlines of the bands, one MultiPolygon a band, in the grid's CRS.
std::vector<OGRMultiPolygon> Outlines(const Map &map,
                                      const std::vector<double> &levels,
                                      const std::string &file) {
  gdal::Dataset bands = LevelClasses(map, levels, file);
  gdal::Dataset polygons(
      gdal::Driver("Memory", file).Create("", 0, 0, 0, GDT_Unknown, nullptr));
  OGRLayer *layer =
      polygons ? polygons->CreateLayer("cells", nullptr, wkbPolygon, nullptr)
               : nullptr;
  OGRFieldDefn band("band", OFTInteger);
  if (!layer || layer->CreateField(&band) != OGRERR_NONE)
    gdal::Fail(file, "cannot make the polygons");
  // Band 0 is its own mask: cells not received make no polygon.
  GDALRasterBand *cells = bands->GetRasterBand(1);
  // Passing the class band as its own mask drops class 0 cells. The polygonizer writes each
  // polygon's class into field 0.
  if (GDALPolygonize(cells, cells, layer, 0, nullptr, nullptr, nullptr) !=
      CE_None)
    gdal::Fail(file, "cannot outline the cells");
  std::vector<OGRMultiPolygon> outlines(levels.size());
  for (auto &polygon : *layer) {
    const int index = polygon->GetFieldAsInteger(0);
    // The range check keeps a class with no entry in outlines from indexing past its end.
    if (index >= 1 && std::size_t(index) <= outlines.size())
      outlines[std::size_t(index) - 1].addGeometry(polygon->GetGeometryRef());
  }
  return outlines;
}

void WriteBands(GDALDataset &json, const Map &map,
                const std::vector<double> &levels,
                const std::vector<OGRMultiPolygon> &outlines,
                const std::string &file) {
  OGRSpatialReference crs;
  crs.importFromWkt(map.grid.crsWkt.c_str());
  // RFC7946=YES has the GeoJSON driver reproject to WGS84. Traditional GIS order keeps the source
  // CRS's coordinates as x then y, so geographic grids are read as longitude then latitude.
  crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  const char *layerOptions[] = {"RFC7946=YES", nullptr};
  OGRLayer *layer = json.CreateLayer("coverage", &crs, wkbMultiPolygon,
                                     CPLStringList(layerOptions).List());
  OGRFieldDefn level("level_dbm", OFTReal), below("below_dbm", OFTReal);
  if (!layer || layer->CreateField(&level) != OGRERR_NONE ||
      layer->CreateField(&below) != OGRERR_NONE)
    gdal::Fail(file, "cannot create its layer");
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (outlines[i].IsEmpty())
      continue;
    OGRFeature feature(layer->GetLayerDefn());
    feature.SetField(0, levels[i]);
    // The top band has no upper level, so below_dbm is left null.
    if (i + 1 < levels.size())
      feature.SetField(1, levels[i + 1]);
    else
      feature.SetFieldNull(1);
    feature.SetGeometry(&outlines[i]);
    if (layer->CreateFeature(&feature) != OGRERR_NONE)
      gdal::Fail(file, "cannot write the outline of a band");
  }
}

} // namespace

void WriteContours(const Map &map, const std::string &file) {
  const gdal::ErrorRecorder errors;
  GDALDriver &geojson = gdal::Driver("GeoJSON", file);
  base::OutputFile output(file);
  // Levels stay ascending because the margin's level is added only when the margin is positive, as
  // LevelClasses needs.
  std::vector<double> levels{map.sensitivityDbm};
  if (map.fadeMarginDb > 0)
    levels.push_back(map.sensitivityDbm + map.fadeMarginDb);
  const std::vector<OGRMultiPolygon> outlines = Outlines(map, levels, file);

  // The GeoJSON driver does not check its writes: it writes to memory.
  const std::string memory = gdal::MemoryName(".geojson");
  // The destructor removes the memory file on every way out, including when gdal::Fail throws
  // partway.
  struct Unlink {
    const std::string &name;
    ~Unlink() { VSIUnlink(name.c_str()); }
  } unlink{memory};
  gdal::Dataset json(
      geojson.Create(memory.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!json)
    gdal::Fail(file, "cannot create it");
  WriteBands(*json, map, levels, outlines, file);
  // The dataset is closed before the copy so that the driver has finished writing the memory file.
  // Only after the copy succeeds does Commit put the file in place.
  gdal::Close(json, file);
  gdal::Copy(memory, output.TemporaryPath(), file);
  output.Commit();
}

} // namespace coverage
