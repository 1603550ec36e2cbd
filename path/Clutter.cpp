#include "path/Clutter.h"

#include "base/Error.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>

namespace path {

using base::Error;

namespace {

using C = ClutterCategory;

struct CategoryRow {
  C category;
  const char *name;
  double heightM;
};

// P.1812-6, Annex 1, Table 2 ("default representative clutter heights"),
// one row per category: the height is the Recommendation's default for
// the category where no local knowledge gives a better one.
constexpr CategoryRow kCategories[] = {
    {C::WaterSea, "water_sea", 0},
    {C::OpenRural, "open_rural", 0},
    {C::Suburban, "suburban", 10},
    {C::UrbanTreesForest, "urban_trees_forest", 15},
    {C::DenseUrban, "dense_urban", 20},
};

const CategoryRow &Row(C category) {
  return kCategories[static_cast<std::size_t>(category)];
}

struct LandCover {
  long code;
  C category;
};

// ESA WorldCover classes (the product's own codes). Judgements, where a
// class is not plainly one of Table 2's rows: shrubland (20) and wetland
// (90) are open, their cover below the heights the Recommendation counts
// as trees; built-up (50) is urban, since the product does not tell
// suburbs from town centres; mangroves (95) are trees; snow and ice (70)
// is open land, not water.
constexpr LandCover kWorldCover[] = {
    {10, C::UrbanTreesForest}, // tree cover
    {20, C::OpenRural},        // shrubland
    {30, C::OpenRural},        // grassland
    {40, C::OpenRural},        // cropland
    {50, C::UrbanTreesForest}, // built-up
    {60, C::OpenRural},        // bare / sparse vegetation
    {70, C::OpenRural},        // snow and ice
    {80, C::WaterSea},         // permanent water bodies
    {90, C::OpenRural},        // herbaceous wetland
    {95, C::UrbanTreesForest}, // mangroves
    {100, C::OpenRural},       // moss and lichen
};

// CORINE Land Cover level-3 classes, in the nomenclature's order. The
// product's rasters carry either these codes or the class's position in
// this list (grid codes 1-44); the two ranges do not meet, so the table
// takes both. Judgements: discontinuous urban fabric (112) and green urban
// areas (141) are suburban, continuous fabric (111) dense urban, other
// built land (121, 123) urban; open land the rest of the artificial
// surfaces (roads, airports, mines, dumps, construction, sport); fruit
// trees, olive groves, agro-forestry and transitional woodland-shrub are
// open, their trees low or sparse; intertidal flats (423) are water,
// covered at high tide; only the forests (311-313) are forest.
constexpr LandCover kCorine[] = {
    {111, C::DenseUrban},       {112, C::Suburban},
    {121, C::UrbanTreesForest}, {122, C::OpenRural},
    {123, C::UrbanTreesForest}, {124, C::OpenRural},
    {131, C::OpenRural},        {132, C::OpenRural},
    {133, C::OpenRural},        {141, C::Suburban},
    {142, C::OpenRural},        {211, C::OpenRural},
    {212, C::OpenRural},        {213, C::OpenRural},
    {221, C::OpenRural},        {222, C::OpenRural},
    {223, C::OpenRural},        {231, C::OpenRural},
    {241, C::OpenRural},        {242, C::OpenRural},
    {243, C::OpenRural},        {244, C::OpenRural},
    {311, C::UrbanTreesForest}, {312, C::UrbanTreesForest},
    {313, C::UrbanTreesForest}, {321, C::OpenRural},
    {322, C::OpenRural},        {323, C::OpenRural},
    {324, C::OpenRural},        {331, C::OpenRural},
    {332, C::OpenRural},        {333, C::OpenRural},
    {334, C::OpenRural},        {335, C::OpenRural},
    {411, C::OpenRural},        {412, C::OpenRural},
    {421, C::OpenRural},        {422, C::OpenRural},
    {423, C::WaterSea},         {511, C::WaterSea},
    {512, C::WaterSea},         {521, C::WaterSea},
    {522, C::WaterSea},         {523, C::WaterSea},
};
static_assert(std::size(kCorine) == 44, "CORINE has 44 level-3 classes");

std::string Lower(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string &s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  const auto b = std::find_if_not(s.begin(), s.end(), space);
  const auto e = std::find_if_not(s.rbegin(), s.rend(), space).base();
  return b < e ? std::string(b, e) : std::string();
}

std::vector<std::string> Fields(const std::string &line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(Trim(line.substr(start, comma - start)));
    if (comma == std::string::npos)
      return fields;
    start = comma + 1;
  }
}

template <class T> bool Parse(const std::string &text, T &value) {
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end;
}

std::string CategoryList() {
  std::string list;
  for (const CategoryRow &row : kCategories)
    list += (list.empty() ? "" : ", ") + std::string(row.name);
  return list;
}

// The reason a class line is wrong, or "" with the class read.
std::string ReadClass(const std::vector<std::string> &f, long &code,
                      ClutterClass &c) {
  if (f.size() != 3)
    return std::to_string(f.size()) + " fields, not 3 (code,height_m,category)";
  if (!Parse(f[0], code))
    return "code '" + f[0] + "' is not a whole number";
  if (!Parse(f[1], c.heightM) || !std::isfinite(c.heightM) || c.heightM < 0)
    return "height_m '" + f[1] + "' is not a height of 0 m or more";
  // Table 2's own wording ("Urban/trees/forest") reads as the name.
  std::string name = Lower(f[2]);
  std::replace_if(
      name.begin(), name.end(),
      [](char ch) { return ch == '/' || ch == ' ' || ch == '-'; }, '_');
  const auto row =
      std::find_if(std::begin(kCategories), std::end(kCategories),
                   [&name](const CategoryRow &r) { return name == r.name; });
  if (row == std::end(kCategories))
    return "category '" + f[2] + "' is not one of " + CategoryList();
  c.category = row->category;
  return "";
}

} // namespace

const char *ClutterCategoryName(ClutterCategory category) {
  return Row(category).name;
}

double ClutterCategoryHeightM(ClutterCategory category) {
  return Row(category).heightM;
}

const std::vector<std::string> &ClutterTable::BuiltinNames() {
  static const std::vector<std::string> names{"worldcover", "corine"};
  return names;
}

ClutterTable ClutterTable::Builtin(const std::string &name) {
  ClutterTable table;
  table.name_ = name;
  const auto add = [&table](long code, C category) {
    table.classes_[code] = {ClutterCategoryHeightM(category), category};
  };
  if (name == "worldcover") {
    for (const LandCover &c : kWorldCover)
      add(c.code, c.category);
  } else if (name == "corine") {
    long grid = 1;
    for (const LandCover &c : kCorine) {
      add(c.code, c.category);
      add(grid++, c.category);
    }
  } else {
    throw Error("no built-in clutter class table '" + name +
                "' (worldcover or corine, or a CSV file)");
  }
  return table;
}

ClutterTable ClutterTable::ReadCsv(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw Error(file + ": cannot open it");
  ClutterTable table;
  table.name_ = file;
  bool header = false;
  std::string line;
  for (long number = 1; std::getline(in, line); ++number) {
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
      line.erase(0, 3); // a byte-order mark
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#')
      continue;
    const std::string at = file + ":" + std::to_string(number) + ": ";
    const std::vector<std::string> fields = Fields(trimmed);
    if (!header) {
      if (fields.size() != 3 || Lower(fields[0]) != "code" ||
          Lower(fields[1]) != "height_m" || Lower(fields[2]) != "category")
        throw Error(at + "the header must be code,height_m,category");
      header = true;
      continue;
    }
    long code = 0;
    ClutterClass c;
    const std::string error = ReadClass(fields, code, c);
    if (!error.empty())
      throw Error(at + error);
    if (!table.classes_.emplace(code, c).second)
      throw Error(at + "class " + std::to_string(code) + " is given twice");
  }
  if (in.bad())
    throw Error(file + ": cannot read it");
  if (!header)
    throw Error(file + ": no header line (code,height_m,category)");
  if (table.classes_.empty())
    throw Error(file + ": no class after the header");
  return table;
}

const ClutterClass &ClutterTable::Find(long code) const {
  const auto it = classes_.find(code);
  if (it == classes_.end())
    throw Error("land-cover class " + std::to_string(code) +
                " is not in the clutter class table " + name_);
  return it->second;
}

ClutterMap::ClutterMap(const std::string &rasterFile, ClutterTable table)
    : raster_(rasterFile, "clutter raster"), table_(std::move(table)) {}

std::unique_ptr<ClutterMap> ClutterMap::Reopened() const {
  return std::make_unique<ClutterMap>(raster_.File(), table_);
}

ClutterProfile ClutterMap::Sample(const double *lat, const double *lon,
                                  std::size_t n) {
  codes_.resize(n);
  raster_.Codes(lat, lon, n, codes_.data());
  ClutterProfile p;
  p.code = codes_;
  p.heightM.reserve(n);
  p.category.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const ClutterClass *found = nullptr;
    try {
      found = &table_.Find(codes_[k]);
    } catch (const Error &e) {
      throw Error(raster_.File() + ": " + e.what() + " (at " +
                  PointText(lat[k], lon[k]) + ")");
    }
    const ClutterClass &c = *found;
    p.heightM.push_back(c.heightM);
    p.category.push_back(c.category);
  }
  return p;
}

} // namespace path
