#include "Kml.h"

#include "Error.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <cmath>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <memory>
#include <mutex>
#include <ogrsf_frmts.h>

namespace path {

namespace {

// Enough vertices that the line follows the geodesic in a viewer.
constexpr double kVertexSpacingM = 1000;

struct DatasetClose {
  void operator()(GDALDataset *dataset) const { GDALClose(dataset); }
};

std::string LastError(const char *fallback) {
  const char *message = CPLGetLastErrorMsg();
  return message && *message ? message : fallback;
}

} // namespace

void WriteKml(const std::string &file, const Request &request,
              const Result &result, const std::string &name) {
  static std::once_flag registered;
  std::call_once(registered, [] { GDALAllRegister(); });
  CPLPushErrorHandler(CPLQuietErrorHandler);
  CPLSetCurrentErrorHandlerCatchDebug(FALSE); // debug output as in Terrain
  struct Pop {
    ~Pop() { CPLPopErrorHandler(); }
  } pop;
  CPLErrorReset();

  // LIBKML writes altitudeMode, so the antenna heights stand above the
  // ground in a viewer; the plain KML driver only has the coordinates.
  GDALDriver *driver = GetGDALDriverManager()->GetDriverByName("LIBKML");
  const bool libkml = driver != nullptr;
  if (!driver)
    driver = GetGDALDriverManager()->GetDriverByName("KML");
  if (!driver)
    throw Error(file + ": this GDAL has no KML driver");
  std::unique_ptr<GDALDataset, DatasetClose> dataset(
      driver->Create(file.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!dataset)
    throw Error(file + ": " + LastError("cannot create it"));

  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  const auto fail = [&file](const char *what) {
    throw Error(file + ": " + what + ": " + LastError("unknown reason"));
  };

  OGRLayer *sites = dataset->CreateLayer("sites", &wgs84, wkbPoint25D, nullptr);
  if (!sites)
    fail("cannot create the sites layer");
  OGRFieldDefn nameField("Name", OFTString);
  OGRFieldDefn modeField("altitudeMode", OFTString);
  if (sites->CreateField(&nameField) != OGRERR_NONE ||
      (libkml && sites->CreateField(&modeField) != OGRERR_NONE))
    fail("cannot create the sites' fields");
  const struct {
    const char *role;
    Site site;
    double height;
  } ends[] = {{"transmitter", request.from, request.txHeightM},
              {"receiver", request.to, request.rxHeightM}};
  for (const auto &end : ends) {
    OGRFeature feature(sites->GetLayerDefn());
    feature.SetField("Name", (name + " " + end.role).c_str());
    if (libkml)
      feature.SetField("altitudeMode", "relativeToGround");
    OGRPoint point(end.site.lon, end.site.lat, end.height);
    feature.SetGeometry(&point);
    if (sites->CreateFeature(&feature) != OGRERR_NONE)
      fail("cannot write a site");
  }

  OGRLayer *pathLayer =
      dataset->CreateLayer("path", &wgs84, wkbLineString, nullptr);
  if (!pathLayer)
    fail("cannot create the path layer");
  if (pathLayer->CreateField(&nameField) != OGRERR_NONE)
    fail("cannot create the path's fields");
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
    fail("cannot write the path");

  CPLErrorReset();
  dataset.reset(); // writes the file
  if (CPLGetLastErrorType() >= CE_Failure)
    throw Error(file + ": " + LastError("cannot finish writing it"));
}

} // namespace path
