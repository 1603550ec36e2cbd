#pragma once

// The ITM point-to-point (propagation/Itm.h) for every cell along one radial
// from a site, the profile grown one sample at a time as RadialProfile grows
// it, each cell's query costing O(log n) plus a bounded amount, not the
// profile's length.
//
// A cell's profile: path gives the ITM N + 1 samples at N equal steps of
// distance / N, N = ceil(distance / step) (path/Path.cpp SampleGround).
// Here the same N + 1 heights stand at those steps: the site's ground, the
// radial's samples 1..Samples(), the tail, and the cell's ground; so
// Samples() + tailCount + 1 must be path's N. The radial's k-th sample, at k
// step, stands for path's k-th, at k distance / N: less than one step
// apart, and the same point where distance is a whole number of steps.
// Evaluate gives what propagation::itm::PointToPoint gives for that
// profile; only the way each term is found differs:
// - the transmitter's horizon: with x_i = i xi, its angle is the greatest
//   (z_i - z_a) / x_i - (gme / 2) x_i, which is u_i - c i over xi with
//   u_i = (z_i - z_a) / i and c = (gme / 2) xi^2; the greatest u_i - c i is
//   at a corner of the upper hull of the points (i, u_i), found by
//   bisection for the cell's own c;
// - the receiver's: the greatest (z_i - z_b) / (N - i) - c (N - i). The
//   points it is a tangent to move with c, so a hull of them for a fixed c
//   only gives a first guess; blocks of 16 and 256 samples, with their
//   highest ground, bound the rest, and only blocks that may beat the guess
//   are read. The algorithm looks for it only once the transmitter's ray is
//   blocked, and no sample before that one can be above the receiver's ray
//   (it is the same ray), so the search takes every sample;
// - the sums of the mean height (N_s) and of the least-squares fits: prefix
//   sums of z_i and i z_i;
// - delta h: the algorithm's resampling at most 245 points over the
//   profile's heights, as it is.
// Accuracy (tests/test_coverage_itm.cpp, 8,236 cells on six radials): the
// same mode, warnings, delta h and effective heights as PointToPoint over
// the same heights, and the loss within 1e-11 dB; against PointToPoint over
// path's own positions, 97.7 % of cells within 1 dB and 99.8 % within 3 dB.
// Cost (bench/diffraction_bench.cpp): about the same per cell whatever the
// radial's length; delta h's 245 points and their order statistics are
// most of it.

#include "Radial.h" // SiteRadials
#include "UpperHull.h"
#include "propagation/Itm.h"

#include <cstddef>
#include <vector>

namespace coverage {

class ItmRadial {
public:
  // Starts over at the site, with room for this many samples. link.itm
  // must be set (std::invalid_argument otherwise); its heights are the
  // site's mast and the receiver's.
  void Reset(const SiteRadials &link, std::size_t samples = 0);
  // The next sample, at (Samples() + 1) * step from the site.
  void Add(double groundM);
  // Samples added so far.
  std::size_t Samples() const { return samples_; }
  // The ITM's figures for a cell at distanceM with groundM under the
  // receiver, over the samples so far and tailCount more given apart (the
  // ground at sample Samples() + 1, ...): at least one sample in all. Throws
  // propagation::itm::ItmError as PointToPoint does.
  propagation::itm::Result Evaluate(double distanceM, double groundM,
                                    const double *tailM = nullptr,
                                    std::size_t tailCount = 0);

private:
  class CellProfile; // one cell's profile as the model reads it
  void Reserve(std::size_t i);

  propagation::itm::Link itm_;
  double za_ = 0;    // the transmitter's antenna above sea level
  double seedC_ = 0; // the curvature term of the receiver's first guess
  std::size_t samples_ = 0;
  // Index 0 is the site, then the samples, then a query's tail and cell.
  std::vector<double> z_;
  // Sums of z_k and k z_k over k < i, extended over a query's tail.
  std::vector<long double> sum_, moment_;
  UpperHull txHull_;                        // (i, u_i)
  UpperHull rxHull_;                        // (i, z_i - seedC_ i^2)
  std::vector<double> blockMax_, groupMax_; // highest z of 16, 256 samples
};

} // namespace coverage
