/*
 * Outlines the map's received area at one or two levels and writes it as GeoJSON. For each level,
 * AtOrAbove classes every cell into a byte raster, and GDAL's polygonizer turns its cells of 1
 * into polygons in a vector layer held in memory. Outlines gathers those polygons into one
 * MultiPolygon for that level. WriteLevels writes one feature a level into a GeoJSON file in
 * GDAL's memory file system, which WriteContours copies to the output's temporary path before
 * committing it.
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

// 1 where a cell is at or above `lower`, 0 elsewhere (and at no value).
gdal::Dataset AtOrAbove(const Map &map, double lower, const std::string &file) {
  std::vector<std::uint8_t> inside(map.grid.Cells(), 0);
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const float level = map.receivedDbm[i];
    // Cells at kNoData count as outside at every level; with lower at -100, a cell at -95 gives 1
    // and one at -105 gives 0.
    inside[i] = level != kNoData && double(level) >= lower;
  }
  gdal::Dataset raster = gdal::InMemory(map.grid, 1, GDT_Byte);
  if (raster->GetRasterBand(1)->RasterIO(
          GF_Write, 0, 0, map.grid.width, map.grid.height, inside.data(),
          map.grid.width, map.grid.height, GDT_Byte, 0, 0, nullptr) != CE_None)
    gdal::Fail(file, "cannot class the cells");
  return raster;
}

// The outline of the cells at or above each level, one MultiPolygon a
// level, in the grid's CRS.
std::vector<OGRMultiPolygon> Outlines(const Map &map,
                                      const std::vector<double> &levels,
                                      const std::string &file) {
  // Indexed like levels: WriteLevels pairs outlines[i] with levels[i].
  std::vector<OGRMultiPolygon> outlines(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    gdal::Dataset inside = AtOrAbove(map, levels[i], file);
    gdal::Dataset polygons(
        gdal::Driver("Memory", file).Create("", 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer *layer =
        polygons ? polygons->CreateLayer("cells", nullptr, wkbPolygon, nullptr)
                 : nullptr;
    OGRFieldDefn value("inside", OFTInteger);
    if (!layer || layer->CreateField(&value) != OGRERR_NONE)
      gdal::Fail(file, "cannot make the polygons");
    // The band is its own mask: cells outside make no polygon.
    GDALRasterBand *cells = inside->GetRasterBand(1);
    // The fourth argument, 0, puts each polygon's cell value in field 0, the inside field made
    // just above.
    if (GDALPolygonize(cells, cells, layer, 0, nullptr, nullptr, nullptr) !=
        CE_None)
      gdal::Fail(file, "cannot outline the cells");
    for (auto &polygon : *layer)
      outlines[i].addGeometry(polygon->GetGeometryRef());
  }
  return outlines;
}

void WriteLevels(GDALDataset &json, const Map &map,
                 const std::vector<double> &levels,
                 const std::vector<OGRMultiPolygon> &outlines,
                 const std::string &file) {
  OGRSpatialReference crs;
  crs.importFromWkt(map.grid.crsWkt.c_str());
  // Longitude first, as RFC 7946 orders coordinates.
  crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  const char *layerOptions[] = {"RFC7946=YES", nullptr};
  OGRLayer *layer = json.CreateLayer("coverage", &crs, wkbMultiPolygon,
                                     CPLStringList(layerOptions).List());
  OGRFieldDefn level("level_dbm", OFTReal);
  if (!layer || layer->CreateField(&level) != OGRERR_NONE)
    gdal::Fail(file, "cannot create its layer");
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // An empty outline is a level no cell reaches, and it gets no feature.
    if (outlines[i].IsEmpty())
      continue;
    OGRFeature feature(layer->GetLayerDefn());
    feature.SetField(0, levels[i]);
    feature.SetGeometry(&outlines[i]);
    if (layer->CreateFeature(&feature) != OGRERR_NONE)
      gdal::Fail(file, "cannot write the outline of a level");
  }
}

} // namespace

void WriteContours(const Map &map, const std::string &file) {
  const gdal::ErrorRecorder errors;
  GDALDriver &geojson = gdal::Driver("GeoJSON", file);
  base::OutputFile output(file);
  // With sensitivity -100 and fade margin 10 the levels are -100 and -90; a margin of 0 or less
  // leaves only -100.
  std::vector<double> levels{map.sensitivityDbm};
  if (map.fadeMarginDb > 0)
    levels.push_back(map.sensitivityDbm + map.fadeMarginDb);
  const std::vector<OGRMultiPolygon> outlines = Outlines(map, levels, file);

  // The GeoJSON driver does not check its writes: it writes to memory.
  const std::string memory = gdal::MemoryName(".geojson");
  // Removes the memory file on every way out of this function, thrown errors included. memory is
  // declared before it, so the name it refers to is still alive when it runs.
  struct Unlink {
    const std::string &name;
    ~Unlink() { VSIUnlink(name.c_str()); }
  } unlink{memory};
  gdal::Dataset json(
      geojson.Create(memory.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!json)
    gdal::Fail(file, "cannot create it");
  WriteLevels(*json, map, levels, outlines, file);
  // Closed before the copy so that the copy reads the finished GeoJSON; the commit comes only
  // after the copy succeeds.
  gdal::Close(json, file);
  gdal::Copy(memory, output.TemporaryPath(), file);
  output.Commit();
}

} // namespace coverage
