/*
 * Turns received levels into coloured steps and draws the legend image that explains them.
 * ColourSteps holds the ascending lower bounds of the steps: the sensitivity first, then each
 * multiple of 10 dB above it up to the map's strongest level, at most kMaxSteps. Colour finds a
 * level's step among those bounds, and StepColour gives that step's palette entry. DrawLegend
 * stacks the swatches bottom-up from the same bounds, labels each one with LevelText, and marks
 * the fade level with a bar placed in proportion within its step.
 */
#include "Legend.h"

#include "BitmapFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace coverage {

namespace {

// Weakest first: cool to warm, light enough that the black mark shows on
// every one.
constexpr Rgba kPalette[ColourSteps::kMaxSteps] = {
    {110, 90, 175, 255},  {60, 140, 200, 255},  {95, 195, 170, 255},
    {165, 220, 150, 255}, {225, 240, 140, 255}, {250, 215, 125, 255},
    {250, 170, 95, 255},  {240, 110, 70, 255},  {210, 60, 80, 255}};

constexpr Rgba kPanel{255, 255, 255, 230};
constexpr Rgba kBorder{120, 120, 120, 255};
constexpr Rgba kInk{30, 30, 30, 255};

constexpr double kStepDb = 10;

} // namespace

ColourSteps::ColourSteps(double sensitivityDbm, double fadeMarginDb,
                         double strongestDbm)
    : lower_{sensitivityDbm}, fadeLevel_(sensitivityDbm + fadeMarginDb) {
  // The second bound is the first multiple of 10 strictly above the sensitivity: -97 gives
  // floor(-9.7) + 1 = -9, so -90, and -100 gives floor(-10) + 1 = -9, also -90.
  double next = (std::floor(sensitivityDbm / kStepDb) + 1) * kStepDb;
  // The top step has no upper bound. When the strongest level lies below that first multiple, the
  // sensitivity's is the only step.
  while (next <= strongestDbm && lower_.size() < kMaxSteps) {
    lower_.push_back(next);
    next += kStepDb;
  }
}

ColourSteps ColourSteps::For(const Map &map) {
  // Any real level beats kNoData. A map without values falls back to the sensitivity and so to a
  // single step.
  float strongest = kNoData;
  for (float level : map.receivedDbm)
    if (level != kNoData)
      strongest = std::max(strongest, level);
  return {map.sensitivityDbm, map.fadeMarginDb,
          strongest == kNoData ? map.sensitivityDbm : double(strongest)};
}

Rgba ColourSteps::Colour(float levelDbm) const {
  // Levels without a value or below the sensitivity get the default Rgba, not a palette colour.
  if (levelDbm == kNoData || double(levelDbm) < lower_.front())
    return {};
  // The step is the one before the first bound above the level, so a level equal to a bound falls
  // in that bound's step: bounds {-97, -90, -80} and -85 give index 2 minus 1, step 1.
  const auto above =
      std::upper_bound(lower_.begin(), lower_.end(), double(levelDbm));
  return StepColour(std::size_t(above - lower_.begin()) - 1);
}

Rgba ColourSteps::StepColour(std::size_t step) const { return kPalette[step]; }

std::string LevelText(double dbm) {
  // Rounding to tenths happens first, so -89.96 becomes -900 tenths and prints "-90", while -89.75
  // rounds away from zero to -898 and prints "-89.8".
  const double tenths = std::round(dbm * 10);
  char text[32];
  if (std::fmod(tenths, 10) == 0)
    std::snprintf(text, sizeof text, "%.0f", tenths / 10);
  else
    std::snprintf(text, sizeof text, "%.1f", tenths / 10);
  return text;
}

Image DrawLegend(const ColourSteps &steps, int scale) {
  // Every size scales with scale, so a larger scale gives the same layout at a higher resolution.
  const int pad = 4 * scale, gap = 3 * scale, text = TextHeight(scale);
  const int swatchWidth = 14 * scale, swatchHeight = 10 * scale;
  const std::string fadeText = LevelText(steps.FadeLevel());
  // The label column is as wide as the widest of the header and the step labels.
  int labelWidth = TextWidth("dBm", scale);
  for (std::size_t i = 0; i < steps.Steps(); ++i)
    labelWidth =
        std::max(labelWidth, TextWidth(LevelText(steps.Lower(i)), scale));
  const int fadeWidth = TextWidth(fadeText, scale);
  const int n = int(steps.Steps());
  const int swatchLeft = pad + fadeWidth + gap;
  // Half a text height above the top swatch leaves room for a label centred on an edge there, and
  // the same half is added below the last step.
  const int top = pad + text + gap + text / 2; // the top swatch's edge
  Image legend(swatchLeft + swatchWidth + gap + labelWidth + pad,
               top + n * swatchHeight + text / 2 + pad);
  // The panel is filled over all but a one-pixel rim, which leaves a border of kBorder.
  legend.Fill(0, 0, legend.Width(), legend.Height(), kBorder);
  legend.Fill(1, 1, legend.Width() - 2, legend.Height() - 2, kPanel);
  DrawText(legend, swatchLeft + swatchWidth + gap, pad, "dBm", kInk, scale);
  for (int i = 0; i < n; ++i) {
    // Step 0 lies at the bottom: i = 0 gives bottom = top + n * swatchHeight, and the last step
    // lies just under top.
    const int bottom = top + (n - i) * swatchHeight; // the step's lower edge
    legend.Fill(swatchLeft, bottom - swatchHeight, swatchWidth, swatchHeight,
                steps.StepColour(std::size_t(i)));
    // Each label is centred on its swatch's lower edge, the level where the step begins.
    DrawText(legend, swatchLeft + swatchWidth + gap, bottom - text / 2,
             LevelText(steps.Lower(std::size_t(i))), kInk, scale);
  }
  // The fade level within its step; the open top step spans 10 dB here.
  const double fade = steps.FadeLevel();
  std::size_t step = 0;
  // The fade level's step is the last one whose lower bound is at or below it.
  while (step + 1 < steps.Steps() && steps.Lower(step + 1) <= fade)
    ++step;
  const double lower = steps.Lower(step);
  const double upper =
      step + 1 < steps.Steps() ? steps.Lower(step + 1) : lower + kStepDb;
  // With lower -90, upper -80 and fade -87, within is 0.3, so the bar sits 3 * scale pixels above
  // the step's lower edge. The clamp keeps it inside the swatch.
  const double within = std::clamp((fade - lower) / (upper - lower), 0.0, 1.0);
  // Subtracting scale / 2 centres the bar, which is scale pixels high, on that position.
  const int y = top + (n - int(step)) * swatchHeight -
                int(std::lround(within * swatchHeight)) - scale / 2;
  legend.Fill(swatchLeft - gap / 2, y, swatchWidth + gap, scale,
              ColourSteps::kMark);
  // The fade text goes in the column left of the swatches that fadeWidth reserved, centred
  // vertically on the bar.
  DrawText(legend, pad, y - text / 2, fadeText, kInk, scale);
  return legend;
}

} // namespace coverage
