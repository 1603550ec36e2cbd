#include "Picture.h"

#include "Canvas.h"
#include "Hillshade.h"
#include "MemoryDataset.h"
#include "SideFiles.h"
#include "base/OutputFile.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cpl_conv.h>
#include <cstdio>
#include <memory>
#include <ogr_spatialref.h>

namespace coverage {

namespace {

// Shaded colours keep this much of their brightness in full shadow.
constexpr int kShadowFloor = 115;
constexpr Rgba kInk{30, 30, 30, 255};
constexpr Rgba kFrame{120, 120, 120, 255};

Rgba Shaded(Rgba colour, std::uint8_t shade) {
  if (shade == 0)
    return colour;
  const int light = kShadowFloor + (255 - kShadowFloor) * shade / 255;
  const auto dim = [&](std::uint8_t c) {
    return std::uint8_t(c * light / 255);
  };
  return {dim(colour.r), dim(colour.g), dim(colour.b), 255};
}

// The cell under a pixel's centre, `cells` cells drawn over `pixels`
// pixels: nearest-neighbour, and a cell's whole pixels when `pixels` is a
// multiple of `cells`.
int CellOf(int pixel, int cells, int pixels) {
  return int((2 * std::int64_t(pixel) + 1) * cells /
             (2 * std::int64_t(pixels)));
}

// The first pixel of cell `cell` (of CellOf), `pixels` past the last.
int PixelEdge(int cell, int cells, int pixels) {
  // The least pixel with (2 pixel + 1) cells >= 2 cell pixels.
  const std::int64_t many = cells;
  const std::int64_t twice = 2 * std::int64_t(cell) * pixels - many;
  return int(twice <= 0 ? 0 : (twice + 2 * many - 1) / (2 * many));
}

float LevelAt(const Map &map, int col, int row) {
  return map.receivedDbm[std::size_t(row) * std::size_t(map.grid.width) +
                         std::size_t(col)];
}

// Runs of edges along `lines` lines of `length` edges each: side(line, i)
// is 1 where the line runs on edge i with the stronger cell first, -1 with
// it second, 0 without a line; each run of one side goes to emit(line,
// start, end, side).
template <class Side, class Emit>
void Runs(int lines, int length, const Side &side, const Emit &emit) {
  for (int line = 0; line < lines; ++line) {
    int start = 0, runSide = 0;
    for (int i = 0; i <= length; ++i) {
      const int s = i < length ? side(line, i) : 0;
      if (s == runSide)
        continue;
      if (runSide != 0)
        emit(line, start, i, runSide);
      start = i;
      runSide = s;
    }
  }
}

// The fade margin's line: every cell edge with a cell at or above the
// fade level on one side and a cell with a lower value on the other, as
// runs of edges stroked in one path. A line `width` pixels wide lies on
// the edge when even, on the stronger cell's side of it when odd, so that
// it stays on whole pixels.
void FadeLine(Canvas &canvas, const Map &map, double fadeLevel,
              const Grid &pixels, int left, int top) {
  const Grid &grid = map.grid;
  const auto above = [&](int col, int row) {
    const float level = LevelAt(map, col, row);
    return level != kNoData && double(level) >= fadeLevel;
  };
  const auto below = [&](int col, int row) {
    const float level = LevelAt(map, col, row);
    return level != kNoData && double(level) < fadeLevel;
  };
  // The edge between (col, row) and (col + dc, row + dr), both on the map.
  const auto side = [&](int col, int row, int dc, int dr) {
    if (above(col, row) && below(col + dc, row + dr))
      return 1;
    if (below(col, row) && above(col + dc, row + dr))
      return -1;
    return 0;
  };
  const auto px = [&](int col) {
    return left + PixelEdge(col, grid.width, pixels.width);
  };
  const auto py = [&](int row) {
    return top + PixelEdge(row, grid.height, pixels.height);
  };
  const int width =
      std::min(pixels.width / grid.width, pixels.height / grid.height) >= 4 ? 2
                                                                            : 1;
  const double inward = width % 2 ? 0.5 : 0;
  cairo_t *cr = canvas.Context();
  // Horizontal edges below each row but the last.
  Runs(
      grid.height - 1, grid.width,
      [&](int row, int col) { return side(col, row, 0, 1); },
      [&](int row, int start, int end, int runSide) {
        const double y = py(row + 1) - runSide * inward;
        cairo_move_to(cr, px(start), y);
        cairo_line_to(cr, px(end), y);
      });
  // Vertical edges right of each column but the last.
  Runs(
      grid.width - 1, grid.height,
      [&](int col, int row) { return side(col, row, 1, 0); },
      [&](int col, int start, int end, int runSide) {
        const double x = px(col + 1) - runSide * inward;
        cairo_move_to(cr, x, py(start));
        cairo_line_to(cr, x, py(end));
      });
  canvas.Source(ColourSteps::kMark);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_stroke(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

// Between two CRSs, in longitude-latitude order for geographic ones.
std::unique_ptr<OGRCoordinateTransformation>
Transformation(const std::string &fromWkt, const std::string &toWkt) {
  OGRSpatialReference from, to;
  if (from.importFromWkt(fromWkt.c_str()) != OGRERR_NONE ||
      to.importFromWkt(toWkt.c_str()) != OGRERR_NONE)
    return nullptr;
  from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return std::unique_ptr<OGRCoordinateTransformation>(
      OGRCreateCoordinateTransformation(&from, &to));
}

std::string Wgs84Wkt() {
  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  char *wkt = nullptr;
  wgs84.exportToWkt(&wkt);
  std::string text = wkt ? wkt : "";
  CPLFree(wkt);
  return text;
}

// Every site within the map: a dark dot ringed in white, its name beside
// it on a white halo.
void Sites(Canvas &canvas, const Map &map, const std::vector<Placemark> &sites,
           const Grid &pixels, int left, int top, double em) {
  const auto toGrid = Transformation(Wgs84Wkt(), map.grid.crsWkt);
  if (!toGrid)
    return;
  const auto &gt = pixels.geoTransform;
  cairo_t *cr = canvas.Context();
  for (const Placemark &site : sites) {
    double x = site.lon, y = site.lat;
    if (!toGrid->Transform(1, &x, &y))
      continue;
    const double px = left + (x - gt[0]) / gt[1];
    const double py = top + (y - gt[3]) / gt[5];
    if (px < left || py < top || px > left + pixels.width ||
        py > top + pixels.height)
      continue;
    cairo_arc(cr, px, py, 0.35 * em, 0, 2 * M_PI);
    canvas.Source({255, 255, 255, 255});
    cairo_set_line_width(cr, 0.25 * em);
    cairo_stroke_preserve(cr);
    canvas.Source(kInk);
    cairo_fill(cr);
    canvas.HaloText(px + 0.6 * em, py - 0.4 * em, site.name, em, kInk, true);
  }
}

const std::string *Find(const Map &map, const std::string &key) {
  for (const auto &item : map.metadata)
    if (item.first == key)
      return &item.second;
  return nullptr;
}

// The title's two lines: what was mapped, and how.
std::pair<std::string, std::string> Title(const Map &map) {
  const auto value = [&](const char *key) {
    const std::string *found = Find(map, key);
    return found ? *found : std::string("?");
  };
  std::size_t sites = 0;
  while (Find(map, "site_" + std::to_string(sites + 1)))
    ++sites;
  std::string what = sites == 1   ? "Coverage of " + value("site_1")
                     : sites == 0 ? std::string("Coverage")
                                  : "Coverage of " + std::to_string(sites) +
                                        " sites, best server";
  const auto metres = [&](const char *key) {
    const std::string text = value(key);
    return text == "per site" ? text : text + " m";
  };
  const std::string frequency = value("frequency_mhz");
  std::string how =
      (frequency == "per site" ? "frequency per site" : frequency + " MHz") +
      ", transmitter " + metres("tx_height_m") + ", receiver " +
      metres("rx_height_m") + " above ground, " + value("model") +
      (map.levelUnit == "dBm"
           ? ", sensitivity " + LevelText(map.sensitivityDbm) +
                 " dBm, fade margin " + LevelText(map.fadeMarginDb) + " dB"
           : ", locations where the sensitivity " + value(kSensitivityKey) +
                 " dBm is reached, from " + LevelText(map.sensitivityDbm) +
                 " %");
  return {what, how};
}

// A bar of a round length near a quarter of the map's width, measured
// along the geodesic across the map's middle row; none when the grid's CRS
// cannot be taken to WGS84.
void ScaleBar(Canvas &canvas, const Map &map, const Grid &pixels, int left,
              double y, double em) {
  const auto toWgs84 = Transformation(map.grid.crsWkt, Wgs84Wkt());
  if (!toWgs84)
    return;
  const auto &gt = map.grid.geoTransform;
  double xs[] = {gt[0], gt[0] + map.grid.width * gt[1]};
  const double middle = gt[3] + map.grid.height / 2.0 * gt[5];
  double ys[] = {middle, middle};
  if (!toWgs84->Transform(2, xs, ys))
    return;
  double metres = 0;
  GeographicLib::Geodesic::WGS84().Inverse(ys[0], xs[0], ys[1], xs[1], metres);
  const double across = pixels.width;
  if (!(metres > 0))
    return;
  const double perPixel = metres / across;
  double length = std::pow(10.0, std::floor(std::log10(across / 4 * perPixel)));
  for (const double factor : {5.0, 2.0})
    if (length * factor <= across / 4 * perPixel) {
      length *= factor;
      break;
    }
  const double barPixels = length / perPixel, height = 0.45 * em;
  cairo_t *cr = canvas.Context();
  for (int part = 0; part < 4; ++part) {
    cairo_rectangle(cr, left + part * barPixels / 4, y, barPixels / 4, height);
    canvas.Source(part % 2 ? Rgba{255, 255, 255, 255} : kInk);
    cairo_fill_preserve(cr);
    canvas.Source(kInk);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  char text[32];
  if (length >= 1000)
    std::snprintf(text, sizeof text, "%g km", length / 1000);
  else
    std::snprintf(text, sizeof text, "%g m", length);
  const double baseline = y + height + 1.2 * em;
  canvas.Text(left - canvas.TextWidth("0", em) / 2, baseline, "0", em, kInk);
  canvas.Text(left + barPixels - canvas.TextWidth(text, em) / 2, baseline, text,
              em, kInk);
}

} // namespace

double CellAspect(const Grid &grid) {
  const auto &gt = grid.geoTransform;
  OGRSpatialReference crs;
  if (grid.crsWkt.empty() ||
      crs.importFromWkt(grid.crsWkt.c_str()) != OGRERR_NONE ||
      !crs.IsGeographic() || gt[5] == 0)
    return gt[5] == 0 ? 1 : std::abs(gt[1] / gt[5]);
  // A cell's sides at the middle of the map, in longitude and latitude.
  const double lat = gt[3] + gt[5] * grid.height / 2;
  const double lon = gt[0] + gt[1] * grid.width / 2;
  const auto &wgs84 = GeographicLib::Geodesic::WGS84();
  double across = 0, down = 0;
  wgs84.Inverse(lat, lon, lat, lon + gt[1], across);
  wgs84.Inverse(lat - gt[5] / 2, lon, lat + gt[5] / 2, lon, down);
  return down > 0 ? across / down : 1;
}

Grid PictureGrid(const Grid &grid) {
  if (grid.width < 1 || grid.height < 1)
    return grid;
  const double aspect = CellAspect(grid);
  // Pixels a cell, relative: 1 along the cell's shorter ground side.
  const double fx = std::max(aspect, 1.0), fy = std::max(1 / aspect, 1.0);
  const double least = std::max(
      1.0, kMinPictureSide / std::max(grid.width * fx, grid.height * fy));
  const auto sized = [&](double across, double down) {
    Grid picture = grid;
    picture.width = int(std::lround(across));
    picture.height = int(std::lround(down));
    picture.geoTransform[1] *= double(grid.width) / picture.width;
    picture.geoTransform[5] *= double(grid.height) / picture.height;
    return picture;
  };
  // Whole pixels a cell where a count at most half as large again as the
  // least keeps the ground's aspect within kAspectTolerance, so that every
  // cell has the same size; otherwise the least size, nearest-neighbour.
  const int first = int(std::ceil(least));
  for (int n = first; 2 * n <= 3 * first; ++n) {
    const double nx = std::round(n * fx), ny = std::round(n * fy);
    if (std::abs(nx / ny / aspect - 1) <= kAspectTolerance)
      return sized(grid.width * nx, grid.height * ny);
  }
  return sized(std::ceil(grid.width * least * fx),
               std::ceil(grid.height * least * fy));
}

Image ColourMap(const Map &map, const ColourSteps &steps, const Grid &pixels,
                const std::vector<std::uint8_t> *shade, bool opaque) {
  const Grid &grid = map.grid;
  Image image(pixels.width, pixels.height);
  for (int y = 0; y < image.Height(); ++y) {
    const int row = CellOf(y, grid.height, pixels.height);
    for (int x = 0; x < image.Width(); ++x) {
      const float level =
          LevelAt(map, CellOf(x, grid.width, pixels.width), row);
      const Rgba colour = steps.Colour(level);
      const std::uint8_t relief =
          shade ? (*shade)[std::size_t(y) * std::size_t(image.Width()) +
                           std::size_t(x)]
                : 0;
      if (colour.a)
        image.Set(x, y, Shaded(colour, relief));
      else if (!opaque)
        continue;
      else if (level == kNoData)
        image.Set(x, y, NoDataPixel(x, y));
      else if (relief)
        image.Set(x, y, {relief, relief, relief, 255});
      else
        image.Set(x, y, kBelowSensitivity);
    }
  }
  return image;
}

void WritePicture(const Map &map, const std::string &file,
                  const std::vector<Placemark> &sites,
                  const std::vector<std::string> &hillshadeDems) {
  const gdal::ErrorRecorder errors;
  GDALDriver &png = gdal::Driver("PNG", file);
  base::OutputFile output(file);
  const Grid cells = PictureGrid(map.grid);
  std::vector<std::uint8_t> shade;
  if (!hillshadeDems.empty())
    shade = Hillshade(cells, hillshadeDems);
  const ColourSteps steps = ColourSteps::For(map);

  // Text in proportion to the map: 16 pixels on the smallest picture.
  const double em =
      std::round(std::max(cells.width, cells.height) / 75.0 * 2) / 2;
  const Image legend = DrawLegend(steps, em, true);
  const int pad = int(std::lround(1.5 * em));
  const int left = pad, top = int(std::lround(4.6 * em));
  const int right = legend.Width() + 2 * pad;
  const int bottom = int(std::lround(4 * em));
  Image picture(0, 0);
  try {
    Canvas canvas(left + cells.width + right,
                  std::max(top + cells.height, top + legend.Height()) + bottom);
    canvas.Put(ColourMap(map, steps, cells,
                         hillshadeDems.empty() ? nullptr : &shade, true),
               left, top);
    cairo_t *cr = canvas.Context();
    canvas.Source(kFrame);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, left - 0.5, top - 0.5, cells.width + 1,
                    cells.height + 1);
    cairo_stroke(cr);
    FadeLine(canvas, map, steps.FadeLevel(), cells, left, top);
    Sites(canvas, map, sites, cells, left, top, em);
    const auto [what, how] = Title(map);
    canvas.Text(left, pad + 1.2 * em, what, 1.3 * em, kInk, true);
    canvas.Text(left, pad + 2.6 * em, how, em, kInk);
    canvas.Put(legend, left + cells.width + pad, top);
    ScaleBar(canvas, map, cells, left, top + cells.height + 1.0 * em, em);
    picture = canvas.ToImage();
  } catch (const std::runtime_error &e) {
    throw base::Error(file + ": " + e.what(), base::Error::Cause::Output);
  }

  // The pixels placed on the map's grid, the margin included; the PNG
  // driver writes the CRS (and the placing again) to FILE.aux.xml.
  Grid placed = cells;
  placed.width = picture.Width();
  placed.height = picture.Height();
  placed.geoTransform[0] -= left * cells.geoTransform[1];
  placed.geoTransform[3] -= top * cells.geoTransform[5];
  gdal::Dataset source = gdal::OverImage(picture, &placed);
  gdal::Dataset written(png.CreateCopy(output.TemporaryPath().c_str(),
                                       source.get(), FALSE, nullptr, nullptr,
                                       nullptr));
  if (!written)
    gdal::Fail(file, "cannot write it");
  gdal::Close(written, file);
  gdal::Reset();
  if (!GDALWriteWorldFile(output.TemporaryPath().c_str(), "pgw",
                          placed.geoTransform.data()))
    gdal::Fail(file, "cannot write its world file");
  const std::vector<std::string> sides = PictureSideFiles(file);
  for (const std::string &side : sides)
    output.CommitSide(CPLGetFilename(side.c_str()));
  try {
    output.Commit();
  } catch (...) {
    // Without its picture, the side files would describe nothing.
    for (const std::string &side : sides)
      std::remove(side.c_str());
    throw;
  }
}

} // namespace coverage
