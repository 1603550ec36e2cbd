#include "Kml.h"

#include "Error.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <algorithm>
#include <cmath>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <memory>
#include <mutex>
#include <ogrsf_frmts.h>
#include <utility>

namespace path {

namespace {

// Enough vertices that the line follows the geodesic in a viewer.
constexpr double kVertexSpacingM = 1000;

struct DatasetClose {
  void operator()(GDALDataset *dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetClose>;

std::string LastError(const char *fallback) {
  const char *message = CPLGetLastErrorMsg();
  return message && *message ? message : fallback;
}

// Throws naming the file, the step that failed and GDAL's reason.
[[noreturn]] void Fail(const std::string &file, const char *what) {
  throw Error(file + ": " + what + ": " + LastError("unknown reason"));
}

// GDAL's drivers registered, and its errors kept quiet while this lives so
// that LastError can name them.
class QuietGdal {
public:
  QuietGdal() {
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLSetCurrentErrorHandlerCatchDebug(FALSE); // debug output as in Terrain
    CPLErrorReset();
  }
  ~QuietGdal() { CPLPopErrorHandler(); }
  QuietGdal(const QuietGdal &) = delete;
  QuietGdal &operator=(const QuietGdal &) = delete;
};

struct KmlDataset {
  Dataset dataset;
  bool libkml; // the driver writes altitudeMode
};

// LIBKML writes altitudeMode, so the antenna heights stand above the ground
// in a viewer; the plain KML driver only has the coordinates.
KmlDataset CreateKml(const std::string &file) {
  GDALDriver *driver = GetGDALDriverManager()->GetDriverByName("LIBKML");
  const bool libkml = driver != nullptr;
  if (!driver)
    driver = GetGDALDriverManager()->GetDriverByName("KML");
  if (!driver)
    throw Error(file + ": this GDAL has no KML driver");
  Dataset dataset(driver->Create(file.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!dataset)
    throw Error(file + ": " + LastError("cannot create it"));
  return {std::move(dataset), libkml};
}

// Both antenna tops, as points at their heights above the ground.
void WriteSites(const std::string &file, KmlDataset &kml,
                OGRSpatialReference &wgs84, const Request &request,
                const std::string &name) {
  OGRLayer *sites =
      kml.dataset->CreateLayer("sites", &wgs84, wkbPoint25D, nullptr);
  if (!sites)
    Fail(file, "cannot create the sites layer");
  OGRFieldDefn nameField("Name", OFTString);
  OGRFieldDefn modeField("altitudeMode", OFTString);
  if (sites->CreateField(&nameField) != OGRERR_NONE ||
      (kml.libkml && sites->CreateField(&modeField) != OGRERR_NONE))
    Fail(file, "cannot create the sites' fields");
  const struct {
    const char *role;
    Site site;
    double height;
  } ends[] = {{"transmitter", request.from, request.txHeightM},
              {"receiver", request.to, request.rxHeightM}};
  for (const auto &end : ends) {
    OGRFeature feature(sites->GetLayerDefn());
    feature.SetField("Name", (name + " " + end.role).c_str());
    if (kml.libkml)
      feature.SetField("altitudeMode", "relativeToGround");
    OGRPoint point(end.site.lon, end.site.lat, end.height);
    feature.SetGeometry(&point);
    if (sites->CreateFeature(&feature) != OGRERR_NONE)
      Fail(file, "cannot write a site");
  }
}

// The path on the ground, along the geodesic.
void WritePath(const std::string &file, KmlDataset &kml,
               OGRSpatialReference &wgs84, const Request &request,
               const Result &result, const std::string &name) {
  OGRLayer *pathLayer =
      kml.dataset->CreateLayer("path", &wgs84, wkbLineString, nullptr);
  if (!pathLayer)
    Fail(file, "cannot create the path layer");
  OGRFieldDefn nameField("Name", OFTString);
  if (pathLayer->CreateField(&nameField) != OGRERR_NONE)
    Fail(file, "cannot create the path's fields");
  const GeographicLib::GeodesicLine line =
      GeographicLib::Geodesic::WGS84().InverseLine(
          request.from.lat, request.from.lon, request.to.lat, request.to.lon);
  const int segments = std::max(
      1, static_cast<int>(std::ceil(result.distanceM / kVertexSpacingM)));
  OGRLineString geometry;
  for (int i = 0; i <= segments; ++i) {
    double lat, lon;
    line.Position(result.distanceM * i / segments, lat, lon);
    geometry.addPoint(lon, lat);
  }
  OGRFeature feature(pathLayer->GetLayerDefn());
  feature.SetField("Name", name.c_str());
  feature.SetGeometry(&geometry);
  if (pathLayer->CreateFeature(&feature) != OGRERR_NONE)
    Fail(file, "cannot write the path");
}

} // namespace

void WriteKml(const std::string &file, const Request &request,
              const Result &result, const std::string &name) {
  const QuietGdal quiet;
  KmlDataset kml = CreateKml(file);
  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  WriteSites(file, kml, wgs84, request, name);
  WritePath(file, kml, wgs84, request, result, name);

  CPLErrorReset();
  kml.dataset.reset(); // writes the file
  if (CPLGetLastErrorType() >= CE_Failure)
    throw Error(file + ": " + LastError("cannot finish writing it"));
}

} // namespace path
