#pragma once

// The colours of received levels, in 10 dB steps from the sensitivity up,
// and the legend that explains them (dBm to colour, the fade margin's
// level marked), shared by the picture and the KMZ.

#include "coverage/output/Image.h"
#include "coverage/Map.h"

#include <cstddef>
#include <string>
#include <vector>

namespace coverage {

class ColourSteps {
public:
  // The first step starts at the sensitivity, the next ones at multiples
  // of 10 dBm, up to the strongest level; at most kMaxSteps, the last one
  // open above.
  ColourSteps(double sensitivityDbm, double fadeMarginDb, double strongestDbm,
              std::string unit = "dBm");
  // The steps for a map, up to its strongest level.
  static ColourSteps For(const Map &map);

  static constexpr std::size_t kMaxSteps = 9;
  // What marks the fade margin's level, on the map and in the legend.
  static constexpr Rgba kMark{0, 0, 0, 255};

  // Transparent below the sensitivity and at kNoData.
  Rgba Colour(float levelDbm) const;
  std::size_t Steps() const { return lower_.size(); }
  double Lower(std::size_t step) const { return lower_[step]; }
  Rgba StepColour(std::size_t step) const;
  double FadeLevel() const { return fadeLevel_; }
  // What the levels are in: the legend's heading.
  const std::string &Unit() const { return unit_; }

private:
  std::vector<double> lower_;
  double fadeLevel_;
  std::string unit_;
};

// What the picture shows where there is no step's colour: cells below
// the sensitivity in a flat light grey (or the relief, over a hillshade),
// cells without a value hatched with thin grey lines on white, so that the
// two never look alike.
inline constexpr Rgba kBelowSensitivity{226, 226, 226, 255};
Rgba NoDataPixel(int x, int y);

// A level as the legend prints it: whole dBm, or to a tenth.
std::string LevelText(double dbm);

// The legend on an opaque white panel with a grey border: "dBm" over one
// swatch a step, strongest on top, each labelled with its lower level; the
// fade margin's level marked across its swatch and labelled on the left,
// and the mark explained below. With `belowAndNoData` (the picture; not
// the KMZ, whose overlay leaves those cells clear), swatches for the cells
// below the sensitivity and without a value. Text is `textPx` pixels.
Image DrawLegend(const ColourSteps &steps, double textPx, bool belowAndNoData);

} // namespace coverage
