#pragma once

// The map for Google Earth, one .kmz assembled with GDAL's /vsizip/
// writer from what GDAL's drivers write:
//   doc.kml      (LIBKML) the legend as a ScreenOverlay, a placemark for
//                each site (folder "sites"), and a NetworkLink to
//   overlay/     (KMLSUPEROVERLAY) the coloured cells as GroundOverlays in
//                EPSG:4326, tiled for the viewer; a grid in another CRS is
//                reprojected first (GDAL's warper, nearest cell)
//   legend.png   (PNG) the legend, as in the picture.
// The colours are the picture's without the hillshade: the viewer's own
// imagery lies beneath.

#include "coverage/Map.h"

#include <string>
#include <vector>

namespace coverage {

struct Placemark {
  std::string name;
  double lat = 0, lon = 0; // WGS84 degrees
};

// Writes the KMZ through base::OutputFile. Throws base::Error (cause
// Output) naming the file and GDAL's reason.
void WriteKmz(const Map &map, const std::vector<Placemark> &sites,
              const std::string &file);

} // namespace coverage
