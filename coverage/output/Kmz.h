#pragma once

// The map for Google Earth, one .kmz assembled with GDAL's /vsizip/
// writer from what GDAL's drivers write:
//   doc.kml      (GDAL's XML writer) the legend as a ScreenOverlay, a
//                placemark for each site (folder "sites"), a NetworkLink to
//   overlay/     (KMLSUPEROVERLAY) the coloured cells as GroundOverlays in
//                EPSG:4326, tiled for the viewer; a grid in another CRS is
//                reprojected first (GDAL's warper, nearest cell)
//   legend.png   (PNG) the legend, as in the picture.
// Each placemark's description holds the site's height and figures. The
// zip's entries are dated with the time of the run (UTC): a KMZ is a
// document of that run, and a fixed date would claim another.
// The colours are the picture's without the hillshade, the fade margin's
// line and the cells below the sensitivity or without a value (clear): the
// viewer's own imagery lies beneath.

#include "coverage/Map.h"
#include "coverage/output/Placemark.h"

#include <string>
#include <vector>

namespace coverage {

// Writes the KMZ through base::OutputFile. Throws base::Error (cause
// Output) naming the file and GDAL's reason.
void WriteKmz(const Map &map, const std::vector<Placemark> &sites,
              const std::string &file);

} // namespace coverage
