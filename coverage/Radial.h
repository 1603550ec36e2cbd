#pragma once

// The profile along one radial from a site, grown one sample at a time, and
// the path's obstruction to any point beyond its last sample: the receiver at
// that point, the samples so far as the interior, and a few more samples
// (a tail) given with the query. Each query costs O(log n + tail) but the
// least clearance ratio, which the hull (when the path is obstructed) or a
// bound over blocks of samples keeps near that in practice; a map's cells
// along a radial thus cost what their count does, not the profile's length.
//
// The diffraction is that of ITU-R P.452-16 4.2 over the profile (see
// propagation/DeltaBullington.h and propagation/Diffraction.h), found without
// scanning:
// - Bullington (eq 14-21): with the earth's curvature taken off once,
//   g_i = h_i - 500 Ce d_i^2, the transmitter's slope Stim is a running
//   maximum of (g_i - hts) / d_i, and the receiver's Srim the tangent from
//   the receiver (at hrs - 500 Ce d^2) to the upper convex hull of the
//   points (d_i, g_i): the curved geometry becomes a flat one with the same
//   heights above the chord.
// - The smooth-earth surface (Attachment 2, eq 161-167): v1 and v2 are
//   running sums; h_obs is the hull of the points (d_i, h_i) at its extreme
//   point across the line between the antennas, alpha_obt a running maximum
//   of (h_i - hts) / d_i, alpha_obr the tangent from (d, hrs) to that hull.
// - Bullington over the zero-height profile (eq 38-39): the slopes and v
//   are functions of the distance alone, concave (the slopes) or with one
//   maximum (v, for antennas at or above the smooth surface, which eq 167
//   ensures), so a few samples around the maximum decide each.
// - The least clearance ratio is also the largest v of a path in sight
//   (v = -sqrt(2) ratio). Below the line of sight it is at a corner of the
//   hull of the points (d_i, g_i); above it, blocks of samples with their
//   highest g bound it from below, and only blocks that may beat the best
//   so far are read.
// The tail's samples take part in every maximum directly.
// Each maximum is found by index and its value worked out with the
// formula path uses, so the results agree with a scan of the whole
// profile to the last bits.

#include "UpperHull.h"
#include "path/Path.h"
#include "propagation/DeltaBullington.h"
#include "propagation/Itm.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace coverage {

// What does not change along the radials of one site.
struct SiteRadials {
  double stepM = 0;     // between samples
  double txTopM = 0;    // the transmitter above sea level
  double groundTxM = 0; // the ground under it
  double rxHeightM = 0; // the receiver above its ground
  double kFactor = 4.0 / 3;
  double frequencyGHz = 0, wavelengthM = 0;
  double frequencyMHz = 0; // as the budget gives it, for free space
  propagation::DiffractionSettings settings;
  // The ITM's link (path::ItmLinkFor), for ItmRadial; unset for the other
  // models.
  std::optional<propagation::itm::Link> itm;
  // Where the radial starts and where it heads (degrees), for a model that
  // takes the path's centre; the P.1812 settings (not owned) and N0.
  path::Site site;
  double azimuthDeg = 0;
  const path::P1812Settings *p1812 = nullptr;
  std::optional<double> n0;
};

// What a model gives for one cell along a radial: the path's loss (free
// space and diffraction, or the model's basic loss), the worst clearance
// ratio (as path::Result's), and for a model of location variability
// (P.1812) the loss at half the locations and sigmaL; NaN without.
struct CellLoss {
  double pathLossDb = 0;
  double worstClearanceRatio = 0;
  double medianLossDb = NAN, locationSigmaDb = NAN;
};

// What the terrain does to one path: its diffraction loss and its worst
// clearance ratio, as path::Result's diffractionDb and worstClearanceRatio.
struct Obstruction {
  double diffractionDb = 0;
  double worstClearanceRatio = 0;
};

class RadialProfile {
public:
  // Starts over at the site, with room for this many samples.
  void Reset(const SiteRadials &link, std::size_t samples = 0);
  // The next sample, at (Samples() + 1) * step from the site.
  void Add(double groundM);
  // Samples added so far.
  std::size_t Samples() const { return samples_; }
  // The path to a point at distanceM from the site, with groundM under the
  // receiver: the samples so far, then tailCount more given apart (the
  // ground at (Samples() + 1) * step, ...), all short of the point; at
  // least one sample in all.
  Obstruction Evaluate(double distanceM, double groundM,
                       const double *tailM = nullptr,
                       std::size_t tailCount = 0);
  // The worst clearance ratio alone, as Evaluate gives it.
  double ClearanceRatio(double distanceM, double groundM,
                        const double *tailM = nullptr,
                        std::size_t tailCount = 0);

  // The samples that decided the last Evaluate's path: the steepest seen
  // from the transmitter and from the receiver, the earth's curvature taken
  // off (Bullington's Stim and Srim), and the least clearance ratio (the
  // largest v).
  struct Deciding {
    std::size_t tx = 0, rx = 0, worst = 0;
  };
  Deciding LastDeciding() const;
  // The last Evaluate's profile: distances (km) and ground (m) of the
  // site (0), the samples and the tail, Samples() + tailCount + 1 of each.
  const double *DistanceKm() const { return d_.data(); }
  const double *GroundM() const { return h_.data(); }

private:
  // The receiver's end of one path.
  struct Query {
    double total = 0;        // km
    double hts = 0, hrs = 0; // antennas above sea level
    double groundRx = 0;     // under the receiver
    std::size_t prefix = 0;  // samples 1..prefix in the hulls and blocks,
    std::size_t last = 0;    // prefix + 1..last the tail
  };
  Query Prepare(double distanceM, double groundM, const double *tailM,
                std::size_t tailCount);
  template <class Value>
  std::size_t Best(std::size_t at, const Query &q, Value value) const;
  void Reserve(std::size_t i);
  struct Worst; // one query's search for the least clearance ratio
  void SearchBlocks(Worst &w) const;
  std::size_t LeastClearance(const Query &q);
  double BullingtonDb(const Query &q, std::size_t worst) const;
  double SmoothEarthDb(const Query &q, double bullingtonDb) const;
  double FlatBullingtonDb(const Query &q, double hts, double hrs) const;

  SiteRadials link_;
  double ce_ = 0; // 1 / (k 6371) in 1/km
  std::size_t samples_ = 0;
  // km, m, m; index 0 is the site, then the samples, then a query's tail.
  std::vector<double> d_, h_, g_;
  double stimSlope_ = 0, obtSlope_ = 0; // at stimAt_, obtAt_
  UpperHull hullG_, hullH_;
  std::size_t stimAt_ = 0, obtAt_ = 0;
  double v1_ = 0, v2_ = 0;
  std::vector<double> blockMax_, groupMax_; // highest g of 16, 256 samples
  std::size_t lastWorst_ = 0;
  Query lastQuery_;
};

} // namespace coverage
