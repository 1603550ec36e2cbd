#pragma once

// A site as the map's files mark it: the picture by its name, the KMZ as a
// placemark with its figures in the description.

#include "coverage/Coverage.h"

#include <string>

namespace coverage {

struct Placemark {
  std::string name;
  double lat = 0, lon = 0; // WGS84 degrees
  // Plain text, one figure a line; the KMZ writer escapes it.
  std::string description;
};

// The site's mark: its id, its position, and its height and six figures
// as the description ("tx_height 30 m", "tx_power 20 dBm", ...), named as
// the sites file's columns.
Placemark MarkOf(const Site &site);

} // namespace coverage
