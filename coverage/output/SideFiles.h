#pragma once

// The files a writer makes beside its target, by their names beside it:
// one list that the writer commits and the check before any work guards,
// so that adding one is one line here.

#include <string>
#include <vector>

namespace coverage {

// The picture's: its world file (FILE with the extension .pgw) and its
// CRS (FILE.aux.xml, which GDAL reads for a PNG where it ignores a .prj).
std::vector<std::string> PictureSideFiles(const std::string &png);

} // namespace coverage
