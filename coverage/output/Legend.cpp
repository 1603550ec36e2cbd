/*
 * Turns received levels into palette colours in 10 dB steps and draws the legend that explains
 * them. ColourSteps holds the steps' lower bounds, built once from the sensitivity up to the
 * strongest level, and Colour finds a level's step by binary search over them. DrawLegend measures
 * every text first, sizes a Canvas from those widths, then paints the border, the swatches with
 * the strongest on top, the fade mark at the fractional height FadeSteps gives, and the notes
 * below.
 */
#include "Legend.h"

#include "Canvas.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <utility>

namespace coverage {

namespace {

// Weakest first: cool to warm, light enough that the black mark shows on
// every one.
constexpr Rgba kPalette[ColourSteps::kMaxSteps] = {
    {110, 90, 175, 255},  {60, 140, 200, 255},  {95, 195, 170, 255},
    {165, 220, 150, 255}, {225, 240, 140, 255}, {250, 215, 125, 255},
    {250, 170, 95, 255},  {240, 110, 70, 255},  {210, 60, 80, 255}};

constexpr Rgba kBorder{120, 120, 120, 255};
constexpr Rgba kInk{30, 30, 30, 255};

// The span of each step after the first; the first runs from the sensitivity up to the next
// multiple of 10 dB.
constexpr double kStepDb = 10;

} // namespace

ColourSteps::ColourSteps(double sensitivityDbm, double fadeMarginDb,
                         double strongestDbm, std::string unit)
    : lower_{sensitivityDbm}, fadeLevel_(sensitivityDbm + fadeMarginDb),
      unit_(std::move(unit)) {
  // The first multiple of 10 strictly above the sensitivity, so -100 gives -90 rather than a
  // second -100 step; -97 gives (floor(-9.7) + 1) × 10 = -90. With the strongest at -45, the
  // bounds are -97, -90, ..., -50, six steps.
  double next = (std::floor(sensitivityDbm / kStepDb) + 1) * kStepDb;
  // The cap keeps every step index within kPalette; past it the last step stays open above.
  while (next <= strongestDbm && lower_.size() < kMaxSteps) {
    lower_.push_back(next);
    next += kStepDb;
  }
}

ColourSteps ColourSteps::For(const Map &map) {
  // If no cell holds a level, the strongest falls back to the sensitivity and only the first step
  // remains.
  float strongest = kNoData;
  for (float level : map.receivedDbm)
    if (level != kNoData)
      strongest = std::max(strongest, level);
  return {map.sensitivityDbm, map.fadeMarginDb,
          strongest == kNoData ? map.sensitivityDbm : double(strongest),
          map.levelUnit};
}

Rgba ColourSteps::Colour(float levelDbm) const {
  if (levelDbm == kNoData || double(levelDbm) < lower_.front())
    return {};
  // The first bound above the level, so the step before it starts at or under the level: with
  // bounds -97, -90, -80, a level of -85 gives index 2, step 1, and -90 itself also lands in step
  // 1. A level above every bound gives end(), the open top step.
  const auto above =
      std::upper_bound(lower_.begin(), lower_.end(), double(levelDbm));
  return StepColour(std::size_t(above - lower_.begin()) - 1);
}

Rgba ColourSteps::StepColour(std::size_t step) const { return kPalette[step]; }

std::string LevelText(double dbm) {
  // Rounded to tenths before the choice, so -84.96 prints as -85 and -84.53 as -84.5. Because
  // tenths is a whole number, the fmod test is exact.
  const double tenths = std::round(dbm * 10);
  char text[32];
  if (std::fmod(tenths, 10) == 0)
    std::snprintf(text, sizeof text, "%.0f", tenths / 10);
  else
    std::snprintf(text, sizeof text, "%.1f", tenths / 10);
  return text;
}

Rgba NoDataPixel(int x, int y) {
  // Uses absolute pixel coordinates, so the lines keep to the same x + y multiples of 6 wherever a
  // swatch is placed.
  return (x + y) % 6 == 0 ? Rgba{175, 175, 175, 255} : Rgba{255, 255, 255, 255};
}

// How many steps up from the lowest the fade margin's level lies, as a
// fraction within its step; the open top step spans 10 dB here.
double FadeSteps(const ColourSteps &steps) {
  const double fade = steps.FadeLevel();
  std::size_t step = 0;
  while (step + 1 < steps.Steps() && steps.Lower(step + 1) <= fade)
    ++step;
  const double lower = steps.Lower(step);
  const double upper =
      step + 1 < steps.Steps() ? steps.Lower(step + 1) : lower + kStepDb;
  // Bounds -97, -90, -80 with a fade level of -87 give step 1, then 1 + 3/10 = 1.3. The clamp
  // holds a level past the open top step's 10 dB at its top edge.
  return double(step) + std::clamp((fade - lower) / (upper - lower), 0.0, 1.0);
}

// The no-data hatch in a bordered swatch.
void HatchSwatch(Canvas &legend, int x, int y, int width, int height) {
  Image hatch{width, height};
  for (int v = 0; v < height; ++v)
    for (int u = 0; u < width; ++u)
      hatch.Set(u, v, NoDataPixel(x + u, y + v));
  legend.Put(hatch, x, y);
  cairo_t *cr = legend.Context();
  legend.Source(kBorder);
  cairo_set_line_width(cr, 1);
  // The half-pixel offsets put the 1-pixel stroke on whole pixels instead of spreading it over
  // two.
  cairo_rectangle(cr, x + 0.5, y + 0.5, width - 1, height - 1);
  cairo_stroke(cr);
}

// The widest of the steps' labels and the heading.
double WidestLevel(const ColourSteps &steps, double em) {
  // The 1x1 canvas serves only to measure text. The heading is measured with the same flag it is
  // drawn with.
  Canvas measure(1, 1);
  double widest = measure.TextWidth(steps.Unit(), em, true);
  for (std::size_t i = 0; i < steps.Steps(); ++i)
    widest = std::max(widest, measure.TextWidth(LevelText(steps.Lower(i)), em));
  return widest;
}

// The widest of the notes below the steps; `below` empty without the
// picture's notes.
double WidestNote(double em, const std::string &below) {
  Canvas measure(1, 1);
  double widest = measure.TextWidth("fade margin", em);
  if (!below.empty())
    widest = std::max({widest, measure.TextWidth(below, em),
                       measure.TextWidth("no data", em)});
  return widest;
}

Image DrawLegend(const ColourSteps &steps, double textPx, bool belowAndNoData) {
  const double em = textPx, pad = 0.7 * em, gap = 0.4 * em;
  const double swatchWidth = 1.6 * em, swatchHeight = 1.2 * em;
  const int n = int(steps.Steps());
  const std::string fadeText = LevelText(steps.FadeLevel());
  const std::string below = "below " + LevelText(steps.Lower(0));
  const double labelWidth = WidestLevel(steps, em);
  const double fadeWidth = Canvas(1, 1).TextWidth(fadeText, em);
  const double noteWidth = WidestNote(em, belowAndNoData ? below : "");
  const double swatchLeft = pad + fadeWidth + gap;
  const double top = pad + 1.5 * em; // the top swatch's edge
  const double stepsBottom = top + n * swatchHeight;
  const int notes = belowAndNoData ? 3 : 1;
  const double width = std::max(swatchLeft + swatchWidth + gap + labelWidth,
                                swatchLeft + swatchWidth + gap + noteWidth) +
                       pad;
  const double height =
      stepsBottom + 0.8 * em + notes * (swatchHeight + gap) + pad;
  Canvas legend(int(std::ceil(width)), int(std::ceil(height)));
  cairo_t *cr = legend.Context();
  legend.Source(kBorder);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, legend.Width() - 1, legend.Height() - 1);
  cairo_stroke(cr);

  const double labelLeft = swatchLeft + swatchWidth + gap;
  legend.Text(labelLeft, pad + em, steps.Unit(), em, kInk, true);
  for (int i = 0; i < n; ++i) {
    // Step 0 is at the bottom: with n = 3, step 0's lower edge is top + 3 swatch heights and step
    // 2's is top + 1.
    const double bottom = top + (n - i) * swatchHeight; // its lower edge
    legend.Source(steps.StepColour(std::size_t(i)));
    cairo_rectangle(cr, swatchLeft, bottom - swatchHeight, swatchWidth,
                    swatchHeight);
    cairo_fill(cr);
    legend.Text(labelLeft, bottom + 0.35 * em,
                LevelText(steps.Lower(std::size_t(i))), em, kInk);
  }
  // FadeSteps counts up from the bottom swatch: with n = 3 and 1.3, the mark lies at top + 1.7
  // swatch heights, 0.3 of the way up the second swatch.
  const double y = top + (n - FadeSteps(steps)) * swatchHeight;
  const auto mark = [&](double x0, double x1, double at) {
    legend.Source(ColourSteps::kMark);
    cairo_set_line_width(cr, std::max(1.5, em / 8));
    cairo_move_to(cr, x0, at);
    cairo_line_to(cr, x1, at);
    cairo_stroke(cr);
  };
  mark(swatchLeft - gap / 2, swatchLeft + swatchWidth + gap / 2, y);
  legend.Text(pad, y + 0.35 * em, fadeText, em, kInk);

  double row = stepsBottom + 0.8 * em;
  const auto note = [&](const std::string &text) {
    legend.Text(labelLeft, row + swatchHeight / 2 + 0.35 * em, text, em, kInk);
    row += swatchHeight + gap;
  };
  mark(swatchLeft, swatchLeft + swatchWidth, row + swatchHeight / 2);
  note("fade margin");
  if (belowAndNoData) {
    legend.Source(kBelowSensitivity);
    cairo_rectangle(cr, swatchLeft, row, swatchWidth, swatchHeight);
    cairo_fill(cr);
    note(below);
    // By now note(below) has advanced row, so the hatch fills the next row; whole-pixel
    // coordinates keep it on the canvas's grid.
    HatchSwatch(legend, int(swatchLeft), int(row), int(swatchWidth),
                int(swatchHeight));
    note("no data");
  }
  return legend.ToImage();
}

} // namespace coverage
