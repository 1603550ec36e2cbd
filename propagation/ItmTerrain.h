#pragma once

// The profile analysis of the ITM's point-to-point mode ([Alg] section 3,
// point-to-point preparation): the horizons seen from each end, the
// least-squares line through part of the profile, and the terrain
// irregularity delta h. The profile is z[0..np] at equal steps xi (m), so
// np = count - 1 intervals; distances are from the transmitter.
//
// These are the steps whose cost grows with the profile; they are apart
// from the rest of the model so that a coverage map can replace them by
// running forms along a radial.

#include <cstddef>

namespace propagation::itm {

struct Horizons {
  double angleRad[2]; // theta_e of each end, above the horizontal
  double distanceM[2];
};

// The horizons over an earth of curvature gme (1/m), with the antennas hg
// above the end samples ([Alg] section 3, the horizon search): each end's
// horizon is the sample its ray must clear, the receiver's looked for only
// once the transmitter's ray is blocked. With no blocking sample both
// horizons lie at the other end.
Horizons FindHorizons(const double *z, std::size_t np, double xi,
                      const double hg[2], double gme);

// The least-squares line through the samples between distances x1 and x2
// ([Alg] section 3, the fit of "zlsq1"), as its heights at the two ends of
// the whole profile. The bounds are truncated to whole samples, and widened
// by one each way when that leaves fewer than two.
struct FitEnds {
  double atStart, atEnd;
};
FitEnds LeastSquaresFit(const double *z, std::size_t np, double xi, double x1,
                        double x2);

// The fit in its two steps, so that its sums may come from running sums:
// the samples first..last it takes (the bounds as above), and the line from
// the trapezoid's sums over them (the end samples at half weight): of z,
// and of z (i - m) with m the span's midpoint (first + last) / 2.
struct FitSpan {
  std::size_t first, last;
};
FitSpan FitSamples(std::size_t np, double xi, double x1, double x2);
struct FitSums {
  double sum, moment;
};
FitEnds FitFromSums(FitSpan span, std::size_t np, FitSums sums);

// The terrain irregularity delta h between distances x1 and x2 ([Alg]
// section 3, "dlthx"): the profile resampled at n = 10 k - 5 equal steps
// (4 <= k <= 25 from the span's length in samples), less its least-squares
// line, gives the interdecile range (k-th highest less k-th lowest),
// scaled by 1 / (1 - 0.8 exp(-(x2 - x1) / 50 km)) to the range of an
// infinite path. 0 when the span is under two samples.
double TerrainIrregularity(const double *z, std::size_t np, double xi,
                           double x1, double x2);

// A profile of count heights z at equal steps xi (m), as the
// point-to-point mode reads it (Itm.h PointToPoint). The terms whose cost
// grows with the profile are virtual: these scan the samples; a coverage
// map's radial (coverage/ItmRadial.h) overrides them with running forms,
// so that both run the one model. delta h reads at most 245 resampled
// points wherever it is called, so it stays a function of the heights.
class Profile {
public:
  Profile(const double *z, std::size_t count, double xi)
      : z_(z), count_(count), xi_(xi) {}
  virtual ~Profile() = default;
  Profile(const Profile &) = delete;
  Profile &operator=(const Profile &) = delete;

  const double *Heights() const { return z_; }
  std::size_t Count() const { return count_; }
  double Spacing() const { return xi_; }

  // FindHorizons over the profile.
  virtual Horizons EndHorizons(const double hg[2], double gme) const;
  // z[first] + ... + z[last], summed from first up.
  virtual double Sum(std::size_t first, std::size_t last) const;
  // The fit's sums over a span (FitSums).
  virtual FitSums SumsOver(FitSpan span) const;

  // LeastSquaresFit over the profile, its sums from SumsOver.
  FitEnds Fit(double x1, double x2) const;

private:
  const double *z_;
  std::size_t count_;
  double xi_;
};

// Positive difference, the algorithm's DIM: x - y if x > y, else 0.
inline double Dim(double x, double y) { return x > y ? x - y : 0; }

} // namespace propagation::itm
