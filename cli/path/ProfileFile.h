#pragma once

#include "path/Path.h"

#include <string>

namespace cli {

// Reads the profile --profile-in names: CSV (or tab-separated) with a
// header naming distance_m and height_m (or ground_m, as --profile writes
// it), optionally lat and lon, in any order and any case; other columns are
// ignored; with `model`, optional columns zone (path::ParseZone's names
// and codes) and clutter_m (representative clutter height, m, 0 or more)
// into its zones and clutterM. At least 3 rows, distances in metres strictly
// increasing from 0 up to 1000 km, every figure a finite number, lines of at
// most 1 MiB; a byte order mark and blank lines are skipped. Throws UsageError
// naming the file and, where there is one, the line.
path::GivenProfile ReadProfileFile(const std::string &file,
                                   path::P1812Settings *model = nullptr);

} // namespace cli
