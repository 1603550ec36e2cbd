#pragma once

// ITU-R P.1812-6 along one radial from a site (propagation/P1812.h), grown
// one sample at a time as RadialProfile is, and the basic loss to any point
// beyond its last sample. Each term the method draws from the profile is
// kept as the radial grows:
// - delta-Bullington at the median radius and at beta0 %'s: two
//   RadialProfile, one for each effective radius, fed the same samples;
//   a third at the request's k gives the clearance ratio, as path rates it;
// - the horizons (eq 76-81): the median one's running maximum of Stim, its
//   hull tangent from the receiver (Srim) and its least clearance ratio
//   (the largest v), whose samples maximise the Recommendation's own
//   slopes; their values come from propagation::HorizonsAt;
// - the smooth surface (eq 83-86): v1 and v2 as running sums;
// - the roughness hm (eq 93), the greatest height above that surface
//   between the horizons: blocks of samples with their highest ground
//   bound it, and only blocks that may beat the best so far are read;
// - the zones: one for the whole path.
// The rest (Lb0p, Ldp, Lbs, Lba, Lbc, Lloc, Lb) is constant time, through
// propagation::P1812FromGeometry, the same code P1812Loss runs.
//
// Clutter and zone rasters, and the ITU's maps (whose Delta-N, and so the
// median radius, changes with each path's centre), are not kept along a
// radial: a map with them is computed path by path (coverage/ExactRun).
// tests/test_coverage.cpp (P1812RadialIsPath) measures the radial map
// against it.

#include "Radial.h"
#include "propagation/P1812.h"

#include <GeographicLib/GeodesicLine.hpp>
#include <cstddef>
#include <optional>
#include <vector>

namespace coverage {

// A cell's figures from P.1812's: Lb, the loss at half the locations
// (eq 69 without Lloc) and sigmaL.
CellLoss P1812Cell(const propagation::P1812Result &result,
                   double worstClearanceRatio);

// The share of locations, in percent, at which a level whose median over
// the locations is medianDbm and whose spread is normal with sigmaDb
// reaches the sensitivity: 100 Q((sensitivity - median) / sigma), with the
// Q function P.1812's location term uses; 50 where the median is the
// sensitivity, whatever sigma.
double LocationsCoveredPercent(double medianDbm, double sensitivityDbm,
                               double sigmaDb);

class P1812Radial {
public:
  // Whether the radial form holds for these settings: one zone, a given
  // Delta-N and N0, no clutter raster.
  static bool Radial(const path::P1812Settings &settings);

  // Starts over at the site, along link.azimuthDeg, with room for this
  // many samples. link.p1812 must be set.
  void Reset(const SiteRadials &link, std::size_t samples = 0);
  // The next sample, at (Samples() + 1) * step from the site.
  void Add(double groundM);
  std::size_t Samples() const { return median_.Samples(); }
  // The path to a point at distanceM from the site, as
  // RadialProfile::Evaluate takes it.
  CellLoss Evaluate(double distanceM, double groundM,
                    const double *tailM = nullptr, std::size_t tailCount = 0);

private:
  double Roughness(const propagation::SmoothSurface &surface, double total,
                   std::size_t from, std::size_t to, std::size_t prefix) const;

  SiteRadials link_;
  propagation::P1812Request request_; // the settings; no profile
  RadialProfile median_, beta_, clearance_;
  std::optional<GeographicLib::GeodesicLine> line_;
  double v1_ = 0, v2_ = 0; // eq 83-84 over the samples
  double lastGround_ = 0;
  std::vector<double> blockMax_; // highest ground of 16 samples
};

} // namespace coverage
