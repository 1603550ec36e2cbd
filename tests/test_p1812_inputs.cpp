// The inputs ITU-R P.1812 takes from the world: the ITU's radio-climate
// maps (a small grid of the ITU's format written here), land-cover clutter
// and radio-climatic zones (rasters written here with GDAL).

#include "DemFiles.h"

#include "base/Error.h"
#include "path/Clutter.h"
#include "path/Zones.h"
#include "propagation/ItuMaps.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using propagation::ItuGrid;
using propagation::ItuMapError;
using propagation::RadioZone;

// A value whose bilinear interpolation is itself, cross term included, so
// any point off the nodes is checked by hand: f(row, column).
double GridValue(double row, double column) {
  // The function is linear in row and in column separately, so bilinear interpolation between
  // nodes gives it back exactly, cross term included; e.g. f(60, 120) = 60000 + 120 + 3600 =
  // 63720.
  return 1000 * row + column + 0.5 * row * column;
}

// The ITU's layout: 121 lines (latitude 90 down to -90), 241 values each
// (longitude 0 to 360, the last a repeat of the first). `edit` may change
// the lines before they are written.
void WriteGrid(
    const std::string &file, double offset = 0,
    const std::function<void(std::vector<std::string> &)> &edit = nullptr) {
  std::vector<std::string> lines;
  for (int i = 0; i < ItuGrid::kRows; ++i) {
    std::ostringstream line;
    // 17 significant digits let each double read back as the same double, so the 1e-9 tolerances
    // below test the interpolation and not the printing.
    line.precision(17);
    // Column 240 is written with column 0's value, the 360-degree repeat. The first value on a
    // line is led by one space and later ones by two.
    for (int j = 0; j < ItuGrid::kColumns; ++j)
      line << (j ? "  " : " ")
           << offset + GridValue(i, j == ItuGrid::kColumns - 1 ? 0 : j);
    lines.push_back(line.str());
  }
  // The edit sees the finished text lines, so a case can drop, add or corrupt rows before anything
  // reaches the file.
  if (edit)
    edit(lines);
  std::ofstream out(file);
  // Lines end in CR LF, so the reader must accept a carriage return at the end of each line.
  for (const std::string &line : lines)
    out << line << "\r\n";
}

// Expects the call to throw E with a message that contains `part`.
template <class E, class F>
void ExpectError(const F &call, const std::string &part) {
  try {
    call();
    // Reached only when the call returns normally. An exception of a type other than E is not
    // caught here and leaves the test as an unexpected exception.
    ADD_FAILURE() << "no error; expected one with: " << part;
  } catch (const E &e) {
    // This is a substring check, so the expected part may be the file's path followed by a suffix
    // such as ": 120 rows, not 121".
    EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
        << "message: " << e.what() << "\nexpected in it: " << part;
  }
}

TEST(ItuMaps, BilinearAtPolesCellsAndTheWrap) {
  TempDir dir;
  WriteGrid(dir / "DN50.TXT");
  const ItuGrid grid = ItuGrid::Read(dir / "DN50.TXT");
  // Row r is latitude 90 - 1.5 r, column c longitude 1.5 c.
  const double wrap = (GridValue(60, 239) + GridValue(60, 0)) / 2;
  // Rows and columns count in 1.5-degree steps, so latitude 1, longitude 10 is row (90 - 1) / 1.5
  // = 59.33 and column 10 / 1.5 = 6.67. Longitude 359.25 is column 239.5, halfway to column 240,
  // which holds column 0's value, hence the mean in wrap.
  const struct {
    double lat, lon, expected;
    const char *why;
  } cases[] = {
      {90, 0, GridValue(0, 0), "north-west corner of the grid"},
      {90, 3, GridValue(0, 2), "the pole's row is taken as it is"},
      {95, 3, GridValue(0, 2), "beyond the pole: at the pole"},
      {-90, 0, GridValue(120, 0), "the south pole's row, the last line"},
      {-90, 357, GridValue(120, 238), "last row, near the east end"},
      {-89.25, 357.75, GridValue(119.5, 238.5), "middle of the last cell"},
      {89.25, 0.75, GridValue(0.5, 0.5), "middle of the first cell"},
      {0, 180, GridValue(60, 120), "a node"},
      {0, -180, GridValue(60, 120), "a negative longitude wraps"},
      {1, 10, GridValue(89 / 1.5, 10 / 1.5), "anywhere in a cell"},
      {0, 359.25, wrap, "the last cell ends on the 360 column, equal to 0"},
      {0, -0.75, wrap, "just west of 0 is that same cell"},
      {0, 360, GridValue(60, 0), "360 is 0"},
      {0, 721.5, GridValue(60, 1), "a turn and more"},
  };
  // 721.5 is two turns plus 1.5, which is column 1. Latitude 95 is held at the pole's row rather
  // than extrapolated.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_NEAR(grid.At(c.lat, c.lon), c.expected, 1e-9);
  }
}

TEST(ItuMaps, BothMapsFromAFolderWhateverTheCase) {
  TempDir dir;
  // The lower-case name here, and N050.txt below, are found only if the folder lookup ignores
  // case.
  WriteGrid(dir / "dn50.txt", 0);
  // The offset of 300 makes N050 differ from DN50 at every point, so swapping the two maps would
  // fail the n0 and deltaN checks.
  WriteGrid(dir / "N050.txt", 300);
  const propagation::ItuMaps maps(dir / "");
  const propagation::RadioClimate at = maps.At(89.25, 0.75);
  // At the middle of the first cell, f(0.5, 0.5) = 500 + 0.5 + 0.125 = 500.625, and N050 adds its
  // 300 to that.
  EXPECT_NEAR(at.deltaN, GridValue(0.5, 0.5), 1e-9);
  EXPECT_NEAR(at.n0, 300 + GridValue(0.5, 0.5), 1e-9);
}

// Puts `text` in place of the line's value `index` (from 0).
void Replace(std::string &line, std::size_t index, const std::string &text) {
  // The line is split on whitespace, so the writer's one- and two-space separators do not matter.
  std::istringstream in(line);
  std::vector<std::string> values{std::istream_iterator<std::string>(in),
                                  std::istream_iterator<std::string>()};
  // at() throws std::out_of_range when the index is past the line's last value.
  values.at(index) = text;
  // The line is rebuilt with single spaces and a trailing space, so the reader must accept that
  // spacing as well.
  line.clear();
  for (const std::string &value : values)
    line += value + " ";
}

TEST(ItuMaps, ErrorsNameTheFileAndTheLine) {
  using Lines = std::vector<std::string>;
  const struct {
    std::function<void(Lines &)> edit;
    std::string expected; // after the file's name
  } cases[] = {
      {[](Lines &l) { l.pop_back(); }, ": 120 rows, not 121"},
      {[](Lines &l) { l.push_back(l.back()); }, ":122: more than 121 rows"},
      {[](Lines &l) { l[4] += " 7"; }, ":5: 242 values, not 241"},
      {[](Lines &l) { l[4].erase(l[4].rfind(' ')); },
       ":5: 240 values, not 241"},
      {[](Lines &l) { Replace(l[6], 2, "abc"); },
       ":7: value 3 is not a number: 'abc'"},
      {[](Lines &l) { Replace(l[6], 0, "nan"); },
       ":7: value 1 is not a number: 'nan'"},
      {[](Lines &l) { Replace(l[2], 240, "1.5e"); },
       ":3: value 241 is not a number: '1.5e'"},
      {[](Lines &l) { Replace(l[2], 5, "1,5"); },
       ":3: value 6 is not a number: '1,5'"},
      {[](Lines &l) {
         l.insert(l.begin() + 2, "   ");
         Replace(l[4], 0, "x");
       },
       ":5: value 1 is not a number: 'x'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    // A fresh folder for each case keeps each written grid apart from the others.
    TempDir dir;
    WriteGrid(dir / "N050.TXT", 0, c.edit);
    ExpectError<ItuMapError>([&] { ItuGrid::Read(dir / "N050.TXT"); },
                             dir / "N050.TXT" + c.expected);
  }
  TempDir dir;
  WriteGrid(dir / "DN50.TXT");
  // With DN50.TXT alone in the folder, the ItuMaps constructor fails on the missing N050.TXT.
  ExpectError<ItuMapError>([&] { propagation::ItuMaps maps(dir / ""); },
                           "no N050.TXT in the folder");
}

// A land-cover raster in UTM zone 31N (any CRS but the points' own), 1 km
// pixels, x 400-600 km, y 5400-5600 km: tree cover (10) west of x = 500 km
// (3 degrees east, the zone's meridian), water (80) east of it, a class no
// table has (7) north of y = 5580 km and nodata (0) east of x = 590 km.
std::string WriteLandCover(const TempDir &dir) {
  std::string file = dir / "landcover.tif";
  // The grid reads as EPSG 32631, top-left corner at (400 km, 5600 km), 1 km pixels and 200 by 200
  // of them, matching the extent above. Pixels are Byte, with 0 as nodata.
  WriteDem(
      file, "GTiff", {32631, 400000, 5600000, 1000, 200, 200},
      [](double x, double y) {
        // The nodata test comes first, so the strip east of 590 km stays nodata even inside the
        // class-7 band.
        if (x > 590000)
          return 0.0;
        if (y > 5580000)
          return 7.0;
        return x < 500000 ? 10.0 : 80.0;
      },
      GDT_Byte, 0.0);
  return file;
}

TEST(Clutter, BuiltInTablesGiveTable2Heights) {
  const struct {
    const char *table;
    long code;
    path::ClutterCategory category;
    double heightM;
  } cases[] = {
      {"worldcover", 10, path::ClutterCategory::UrbanTreesForest, 15},
      {"worldcover", 50, path::ClutterCategory::UrbanTreesForest, 15},
      {"worldcover", 80, path::ClutterCategory::WaterSea, 0},
      {"worldcover", 100, path::ClutterCategory::OpenRural, 0},
      {"corine", 111, path::ClutterCategory::DenseUrban, 20},
      {"corine", 112, path::ClutterCategory::Suburban, 10},
      {"corine", 312, path::ClutterCategory::UrbanTreesForest, 15},
      {"corine", 211, path::ClutterCategory::OpenRural, 0},
      {"corine", 523, path::ClutterCategory::WaterSea, 0},
      // The grid codes of CORINE's rasters: the class's place in the list.
      {"corine", 1, path::ClutterCategory::DenseUrban, 20},
      {"corine", 2, path::ClutterCategory::Suburban, 10},
      {"corine", 24, path::ClutterCategory::UrbanTreesForest, 15},
      {"corine", 44, path::ClutterCategory::WaterSea, 0},
  };
  // Each case loads its table afresh by name. Find must accept both CORINE's three-digit codes and
  // its grid codes.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.code));
    const path::ClutterTable table = path::ClutterTable::Builtin(c.table);
    const path::ClutterClass &found = table.Find(c.code);
    EXPECT_EQ(found.category, c.category);
    EXPECT_EQ(found.heightM, c.heightM);
  }
  // Codes 0 and 11 are absent from worldcover, and 45, 0 and 110 from corine. Each lookup must
  // fail with a message naming both the code and the table.
  const std::pair<const char *, long> missing[] = {
      {"worldcover", 0}, {"worldcover", 11}, {"corine", 45},
      {"corine", 0},     {"corine", 110},
  };
  for (const auto &m : missing)
    ExpectError<base::Error>(
        [&m] { path::ClutterTable::Builtin(m.first).Find(m.second); },
        "land-cover class " + std::to_string(m.second) +
            " is not in the clutter class table " + m.first);
  // An unknown table name fails in Builtin itself, before any lookup.
  ExpectError<base::Error>([] { path::ClutterTable::Builtin("clc"); },
                           "no built-in clutter class table 'clc'");
}

TEST(Clutter, CsvTable) {
  TempDir dir;
  const std::string file = dir / "classes.csv";
  // The text opens with a UTF-8 byte order mark and a mixed-case header with padded names, then
  // has a comment line and a blank line. The reader must pass over all of these for the classes to
  // load.
  std::ofstream(file) << "\xEF\xBB\xBF"
                         "Code, height_m ,CATEGORY\r\n"
                      << "# judged from a town survey\r\n\r\n"
                      << "10,12.5,suburban\r\n"
                      << " 80 , 0 , Water_Sea \r\n"
                      << "111,25,Dense urban\r\n"
                      << "50,15,Urban/trees/forest\r\n";
  // Fields are trimmed, and categories match however they are written: Water_Sea, "Dense urban"
  // and "Urban/trees/forest" all resolve.
  const path::ClutterTable table = path::ClutterTable::ReadCsv(file);
  EXPECT_EQ(table.Find(10).heightM, 12.5);
  EXPECT_EQ(table.Find(10).category, path::ClutterCategory::Suburban);
  EXPECT_EQ(table.Find(80).category, path::ClutterCategory::WaterSea);
  EXPECT_EQ(table.Find(111).category, path::ClutterCategory::DenseUrban);
  EXPECT_EQ(table.Find(111).heightM, 25);
  EXPECT_EQ(table.Find(50).category, path::ClutterCategory::UrbanTreesForest);
  // For a table read from CSV, a missing code is reported with the CSV file's path as the table's
  // name.
  ExpectError<base::Error>([&] { table.Find(20); },
                           "class 20 is not in the clutter class table " +
                               file);
}

TEST(Clutter, CsvErrorsNameTheFileAndTheLine) {
  const std::string header = "code,height_m,category\n";
  const struct {
    std::string text, expected; // expected after the file's name
  } cases[] = {
      {"", ": no header line"},
      {"# only a comment\n", ": no header line"},
      {header, ": no class after the header"},
      {"10,15,suburban\n", ":1: the header must be code,height_m,category"},
      {"code,height,category\n", ":1: the header must be"},
      {header + "10,15\n", ":2: 2 fields, not 3"},
      {header + "10,15,suburban,x\n", ":2: 4 fields, not 3"},
      {header + "\n1.5,15,suburban\n", ":3: code '1.5' is not a whole number"},
      {header + "ten,15,suburban\n", ":2: code 'ten'"},
      {header + "10,-1,suburban\n", ":2: height_m '-1' is not a height"},
      {header + "10,inf,suburban\n", ":2: height_m 'inf'"},
      {header + "10,,suburban\n", ":2: height_m ''"},
      {header + "10,15,town\n",
       ":2: category 'town' is not one of water_sea, open_rural, suburban, "
       "urban_trees_forest, dense_urban"},
      {header + "10,15,suburban\n20,0,open_rural\n10,20,dense_urban\n",
       ":4: class 10 is given twice"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    TempDir dir;
    const std::string file = dir / "classes.csv";
    std::ofstream(file) << c.text;
    ExpectError<base::Error>([&] { path::ClutterTable::ReadCsv(file); },
                             file + c.expected);
  }
  // An unreadable path fails with "cannot open it" after the path.
  ExpectError<base::Error>(
      [] { path::ClutterTable::ReadCsv("/nonexistent/classes.csv"); },
      "/nonexistent/classes.csv: cannot open it");
}

TEST(Clutter, AlongAProfileThroughAProjectedRaster) {
  TempDir dir;
  path::ClutterMap map(WriteLandCover(dir),
                       path::ClutterTable::Builtin("worldcover"));
  // Along 49.5 N from 2 to 4 E: x from about 427 to 572 km.
  std::vector<double> lat(81, 49.5), lon;
  // 81 points 0.025 degrees apart span 2 to 4 E, so k = 40 falls on 3 E.
  for (int k = 0; k <= 80; ++k)
    lon.push_back(2 + k * 0.025);
  // Sample returns code, height and category for each point, in the points' order.
  const path::ClutterProfile p = map.Sample(lat.data(), lon.data(), 81);
  ASSERT_EQ(p.code.size(), 81U);
  for (std::size_t k = 0; k < 81; ++k) {
    SCOPED_TRACE(lon[k]);
    // 3 E is x = 500 km exactly, the first pixel of the water.
    const bool west = lon[k] < 3;
    // Exact equality of codes shows that each point takes a single pixel's class, with no blending
    // of neighbours.
    EXPECT_EQ(p.code[k], west ? 10 : 80);
    EXPECT_EQ(p.heightM[k], west ? 15 : 0);
    EXPECT_EQ(p.category[k], west ? path::ClutterCategory::UrbanTreesForest
                                  : path::ClutterCategory::WaterSea);
  }
}

TEST(Clutter, ARasterThatDoesNotCoverThePathIsAnError) {
  TempDir dir;
  const std::string file = WriteLandCover(dir);
  // 45 N lies south of 5400 km and 90 E lies far east of the zone, so both are outside the raster.
  // 50.45 N, 2.5 E falls in the class-7 band, west of the nodata strip.
  const struct {
    double lat, lon;
    std::string expected;
  } cases[] = {
      {49.5, 4.3,
       file + ": the clutter raster does not cover the path at 49.50000, "
              "4.30000 (nodata there)"},
      {45, 3, "does not cover the path at 45.00000, 3.00000 (outside it)"},
      {49.5, 90, "(outside it)"},
      {50.45, 2.5,
       file + ": land-cover class 7 is not in the clutter class table "
              "worldcover (at 50.45000, 2.50000)"},
  };
  // The map is opened once and reused for every case, so a failed Sample must leave it usable.
  path::ClutterMap map(file, path::ClutterTable::Builtin("worldcover"));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    // The bad point last of three good ones: no earlier point hides it.
    const std::vector<double> lat{49.5, 49.5, 49.5, c.lat};
    const std::vector<double> lon{2.5, 3.5, 2.5, c.lon};
    ExpectError<base::Error>(
        [&] { map.Sample(lat.data(), lon.data(), lat.size()); }, c.expected);
  }
  ExpectError<base::Error>(
      [&] {
        // Opening a missing file fails in the constructor, with the file's path in the message.
        path::ClutterMap missing(dir / "none.tif",
                                 path::ClutterTable::Builtin("corine"));
      },
      dir / "none.tif");
}

TEST(Zones, NamesAndCodes) {
  // Names ignore case and surrounding whitespace, a trailing CR included. Digit codes must match
  // exactly, so "04" is refused, and so is the unassigned 2.
  const struct {
    const char *text;
    std::optional<RadioZone> zone;
  } cases[] = {
      {"inland", RadioZone::Inland},
      {"coastal", RadioZone::CoastalLand},
      {"sea", RadioZone::Sea},
      {" SEA\r", RadioZone::Sea},
      {"Coastal", RadioZone::CoastalLand},
      {"4", RadioZone::Inland},
      {"3", RadioZone::CoastalLand},
      {"1", RadioZone::Sea},
      {"2", std::nullopt},
      {"", std::nullopt},
      {"land", std::nullopt},
      {"04", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(path::ParseZone(c.text), c.zone);
  }
}

TEST(Zones, AlongAProfileAndWhereTheRasterFails) {
  // Byte, and Float32 with a nodata value a float cannot hold exactly: the
  // pixels hold it rounded, and must still read as nodata.
  const struct {
    GDALDataType type;
    double nodata;
  } rasters[] = {{GDT_Byte, 255}, {GDT_Float32, -3.4e38}};
  // Each raster type gets its own folder but the same zone layout.
  for (const auto &r : rasters) {
    SCOPED_TRACE(GDALGetDataTypeName(r.type));
    TempDir dir;
    const std::string file = dir / "zones.tif";
    // Geographic, 0.1 degree pixels over 2 W-2 E, 50-52 N: sea west of 0,
    // coastal land to 1 E, inland east of it; a band of the unknown code 2
    // north of 51.8 N and nodata south of 50.2 N.
    WriteDem(
        file, "GTiff", {4326, -2, 52, 0.1, 40, 20},
        [&r](double x, double y) {
          if (y < 50.2)
            return r.nodata;
          if (y > 51.8)
            return 2.0;
          // Codes 1, 3 and 4 stand for sea, coastal land and inland, as the zone error message
          // lists them.
          return x < 0 ? 1.0 : x < 1 ? 3.0 : 4.0;
        },
        r.type, r.nodata);
    path::ZoneMap map(file);
    const std::vector<double> lat{51, 51, 51, 51, 51};
    // Pixels span whole tenths from -2, so these longitudes are pixel centres on either side of
    // the 0 and 1 E borders. For example, -0.05 and 0.05 sit in the two pixels that meet at 0.
    const std::vector<double> lon{-1.95, -0.05, 0.05, 0.95, 1.95};
    EXPECT_EQ(map.Sample(lat.data(), lon.data(), lat.size()),
              (std::vector<RadioZone>{
                  RadioZone::Sea, RadioZone::Sea, RadioZone::CoastalLand,
                  RadioZone::CoastalLand, RadioZone::Inland}));
    const struct {
      double lat, lon;
      std::string expected;
    } cases[] = {
        {50.1, 0.5,
         file + ": the zone raster does not cover the path at 50.10000, "
                "0.50000 (nodata there)"},
        {51, 2.5,
         "the zone raster does not cover the path at 51.00000, "
         "2.50000 (outside it)"},
        {51.9, 0.5,
         file + ": zone code 2 at 51.90000, 0.50000 is none of 1 (sea), 3 "
                "(coastal land), 4 (inland)"},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.expected);
      // A good point comes first and the bad one second, so the failure comes from a later sample.
      // The message names that point's coordinates to five decimals.
      const std::vector<double> la{51, c.lat}, lo{0.5, c.lon};
      ExpectError<base::Error>([&] { map.Sample(la.data(), lo.data(), 2); },
                               c.expected);
    }
  }
}

} // namespace
