#include "Kmz.h"

#include "Legend.h"
#include "MemoryDataset.h"
#include "Picture.h"
#include "base/OutputFile.h"

#include <algorithm>
#include <cpl_vsi.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

namespace coverage {

namespace {

// A folder in GDAL's memory file system for the KMZ's parts, gone with
// this object.
class Staging {
public:
  Staging() : folder_(gdal::MemoryName("-kmz")) {
    VSIMkdir(folder_.c_str(), 0755);
    VSIMkdir((folder_ + "/overlay").c_str(), 0755);
  }
  ~Staging() {
    VSIRmdirRecursive(folder_.c_str());
    VSIUnlink((folder_ + ".kmz").c_str());
  }
  Staging(const Staging &) = delete;
  Staging &operator=(const Staging &) = delete;
  std::string operator/(const std::string &name) const {
    return folder_ + "/" + name;
  }
  const std::string &Folder() const { return folder_; }

private:
  std::string folder_;
};

bool IsWgs84(const Grid &grid) {
  OGRSpatialReference crs, wgs84;
  wgs84.importFromEPSG(4326);
  const char *axesAside[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                             nullptr};
  return crs.importFromWkt(grid.crsWkt.c_str()) == OGRERR_NONE &&
         crs.IsSame(&wgs84, axesAside);
}

// The coloured cells in EPSG:4326.
gdal::Dataset OverlayInWgs84(const Map &map, const Image &cells,
                             const std::string &file) {
  gdal::Dataset source = gdal::OverImage(cells, &map.grid);
  if (IsWgs84(map.grid))
    return source;
  const char *arguments[] = {"-of", "MEM",  "-t_srs", "EPSG:4326",
                             "-r",  "near", nullptr};
  GDALWarpAppOptions *options =
      GDALWarpAppOptionsNew(CPLStringList(arguments).List(), nullptr);
  GDALDatasetH handle = source.get();
  int usageError = 0;
  gdal::Dataset warped(GDALDataset::FromHandle(
      options ? GDALWarp("", nullptr, 1, &handle, options, &usageError)
              : nullptr));
  GDALWarpAppOptionsFree(options);
  if (!warped)
    gdal::Fail(file, "cannot reproject the map to EPSG:4326");
  return warped;
}

void WriteOverlay(const Map &map, const ColourSteps &steps,
                  const Staging &staging, const std::string &file) {
  const Image cells = ColourMap(map, steps, 1, nullptr);
  gdal::Dataset overlay = OverlayInWgs84(map, cells, file);
  const char *options[] = {"FORMAT=PNG", "NAME=coverage", nullptr};
  gdal::Dataset written(
      gdal::Driver("KMLSUPEROVERLAY", file)
          .CreateCopy((staging / "overlay/doc.kml").c_str(), overlay.get(),
                      FALSE, CPLStringList(options).List(), nullptr, nullptr));
  if (!written)
    gdal::Fail(file, "cannot write the overlay");
  gdal::Close(written, file);
}

void WriteLegend(const ColourSteps &steps, const Staging &staging,
                 const std::string &file) {
  const Image legend = DrawLegend(steps, 2);
  gdal::Dataset source = gdal::OverImage(legend, nullptr);
  gdal::Dataset written(gdal::Driver("PNG", file)
                            .CreateCopy((staging / "legend.png").c_str(),
                                        source.get(), FALSE, nullptr, nullptr,
                                        nullptr));
  if (!written)
    gdal::Fail(file, "cannot write the legend");
  gdal::Close(written, file);
}

OGRLayer &Layer(GDALDataset &kml, const char *name, OGRwkbGeometryType type,
                OGRSpatialReference &wgs84,
                const std::vector<const char *> &fields,
                std::vector<const char *> options, const std::string &file) {
  options.insert(options.begin(), "FOLDER=YES");
  options.push_back(nullptr);
  OGRLayer *layer =
      kml.CreateLayer(name, &wgs84, type, CPLStringList(options.data()).List());
  if (!layer)
    gdal::Fail(file, std::string("cannot make the ") + name + " folder");
  for (const char *field : fields) {
    OGRFieldDefn definition(field, OFTString);
    if (layer->CreateField(&definition) != OGRERR_NONE)
      gdal::Fail(file, std::string("cannot make the ") + name + " folder");
  }
  return *layer;
}

// The legend's ScreenOverlay, bottom left of the screen, at its own size.
const std::vector<const char *> kScreenOverlay = {"SO_HREF=legend.png",
                                                  "SO_NAME=legend",
                                                  "SO_OVERLAY_X=0",
                                                  "SO_OVERLAY_Y=0",
                                                  "SO_OVERLAY_XUNITS=fraction",
                                                  "SO_OVERLAY_YUNITS=fraction",
                                                  "SO_SCREEN_X=0.01",
                                                  "SO_SCREEN_Y=0.04",
                                                  "SO_SCREEN_XUNITS=fraction",
                                                  "SO_SCREEN_YUNITS=fraction"};

void WriteDocument(const std::vector<Placemark> &sites, const Staging &staging,
                   const std::string &file) {
  gdal::Dataset kml(gdal::Driver("LIBKML", file)
                        .Create((staging / "doc.kml").c_str(), 0, 0, 0,
                                GDT_Unknown, nullptr));
  if (!kml)
    gdal::Fail(file, "cannot make its document");
  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

  OGRLayer &map = Layer(*kml, "coverage", wkbUnknown, wgs84,
                        {"Name", "networklink"}, kScreenOverlay, file);
  OGRFeature link(map.GetLayerDefn());
  link.SetField("Name", "coverage");
  link.SetField("networklink", "overlay/doc.kml");
  if (map.CreateFeature(&link) != OGRERR_NONE)
    gdal::Fail(file, "cannot link the overlay");

  OGRLayer &placemarks =
      Layer(*kml, "sites", wkbPoint, wgs84, {"Name"}, {}, file);
  for (const Placemark &site : sites) {
    OGRFeature feature(placemarks.GetLayerDefn());
    feature.SetField("Name", site.name.c_str());
    OGRPoint point(site.lon, site.lat);
    feature.SetGeometry(&point);
    if (placemarks.CreateFeature(&feature) != OGRERR_NONE)
      gdal::Fail(file, "cannot write the site " + site.name);
  }
  gdal::Close(kml, file);
}

// The staged parts in a zip beside them, doc.kml first: a viewer opens the
// first .kml in the archive. In memory, so that no file name can confuse
// the zip's path, and the file on disk is written in one checked copy.
std::string Zip(const Staging &staging, const std::string &file) {
  char **found = VSIReadDirRecursive(staging.Folder().c_str());
  std::vector<std::string> names;
  for (char **name = found; name && *name; ++name) {
    VSIStatBufL stat;
    if (VSIStatL((staging / *name).c_str(), &stat) == 0 &&
        VSI_ISREG(stat.st_mode))
      names.emplace_back(*name);
  }
  CSLDestroy(found);
  std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) {
    return std::make_pair(a != "doc.kml", a) <
           std::make_pair(b != "doc.kml", b);
  });
  std::string zip = staging.Folder() + ".kmz";
  const std::string archive = "/vsizip/" + zip;
  VSILFILE *handle = VSIFOpenL(archive.c_str(), "wb");
  if (!handle)
    gdal::Fail(file, "cannot make the archive");
  try {
    for (const std::string &name : names)
      gdal::Copy(staging / name, (archive + "/").append(name), file);
  } catch (...) {
    VSIFCloseL(handle);
    throw;
  }
  if (VSIFCloseL(handle) != 0)
    gdal::Fail(file, "cannot finish the archive");
  return zip;
}

} // namespace

void WriteKmz(const Map &map, const std::vector<Placemark> &sites,
              const std::string &file) {
  const gdal::ErrorRecorder errors;
  base::OutputFile output(file);
  const Staging staging;
  const ColourSteps steps = ColourSteps::For(map);
  WriteOverlay(map, steps, staging, file);
  WriteLegend(steps, staging, file);
  WriteDocument(sites, staging, file);
  gdal::Copy(Zip(staging, file), output.TemporaryPath(), file);
  output.Commit();
}

} // namespace coverage
