#include "propagation/ItuMaps.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace propagation {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The values of one line, or the reason it has none usable.
std::string ReadRow(const std::string &line, std::vector<double> &into) {
  int count = 0;
  const char *p = line.data();
  const char *end = p + line.size();
  while (true) {
    while (p != end && Blank(*p))
      ++p;
    if (p == end)
      break;
    const char *start = p;
    while (p != end && !Blank(*p))
      ++p;
    ++count;
    double value = 0;
    // from_chars takes no '+', which a printed map may carry.
    const char *from = *start == '+' ? start + 1 : start;
    const auto [stop, error] = std::from_chars(from, p, value);
    if (error != std::errc() || stop != p || !std::isfinite(value))
      return "value " + std::to_string(count) + " is not a number: '" +
             std::string(start, p) + "'";
    into.push_back(value);
  }
  if (count != ItuGrid::kColumns)
    return std::to_string(count) + " values, not " +
           std::to_string(ItuGrid::kColumns) +
           " (longitude 0 to 360 at 1.5 degrees)";
  return "";
}

} // namespace

ItuGrid ItuGrid::Read(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw ItuMapError(file + ": cannot open it");
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(kRows) * kColumns);
  std::string line;
  int rows = 0;
  for (long number = 1; std::getline(in, line); ++number) {
    if (std::all_of(line.begin(), line.end(), Blank))
      continue;
    const std::string at = file + ":" + std::to_string(number) + ": ";
    if (rows == kRows)
      throw ItuMapError(at + "more than " + std::to_string(kRows) +
                        " rows (latitude 90 to -90 at 1.5 degrees)");
    const std::string error = ReadRow(line, values);
    if (!error.empty())
      throw ItuMapError(at + error);
    ++rows;
  }
  if (in.bad())
    throw ItuMapError(file + ": cannot read it");
  if (rows != kRows)
    throw ItuMapError(file + ": " + std::to_string(rows) + " rows, not " +
                      std::to_string(kRows) +
                      " (latitude 90 to -90 at 1.5 degrees)");
  return ItuGrid(std::move(values));
}

// P.1144 Annex 1, 1b: with the point at fractional row r and column c of
// the grid, R = floor(r), C = floor(c),
//   I = I(R,C)(R+1-r)(C+1-c) + I(R+1,C)(r-R)(C+1-c)
//     + I(R,C+1)(R+1-r)(c-C) + I(R+1,C+1)(r-R)(c-C).
double ItuGrid::At(double latDeg, double lonDeg) const {
  const double r = (90 - std::clamp(latDeg, -90.0, 90.0)) / kStepDeg;
  double lon = std::fmod(lonDeg, 360.0);
  if (lon < 0)
    lon += 360;
  const double c = lon / kStepDeg; // 0 <= c < 240: column C + 1 exists
  // The last row has no row below it: a point on it (-90) is the far
  // edge of the cell above, weight 1 on that row.
  const int row = std::min(static_cast<int>(r), kRows - 2);
  const int column = std::min(static_cast<int>(c), kColumns - 2);
  const double tr = r - row, tc = c - column;
  return Node(row, column) * (1 - tr) * (1 - tc) +
         Node(row + 1, column) * tr * (1 - tc) +
         Node(row, column + 1) * (1 - tr) * tc +
         Node(row + 1, column + 1) * tr * tc;
}

namespace {

// The file in the folder whose name is `name` whatever its case.
std::string FindMap(const std::string &folder, const std::string &name) {
  const auto lower = [](std::string s) {
    for (char &ch : s)
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end;
       !error && it != end; it.increment(error))
    if (lower(it->path().filename().string()) == lower(name))
      return it->path().string();
  if (error)
    throw ItuMapError(folder + ": cannot list the folder: " + error.message());
  throw ItuMapError(folder + ": no " + name +
                    " in the folder (the ITU's digital map, which the user "
                    "downloads from the ITU)");
}

} // namespace

ItuMaps::ItuMaps(const std::string &folder)
    : deltaN_(ItuGrid::Read(FindMap(folder, "DN50.TXT"))),
      n0_(ItuGrid::Read(FindMap(folder, "N050.TXT"))) {}

} // namespace propagation
