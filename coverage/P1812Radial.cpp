/*
 * Evaluates P.1812 loss along one radial from a site, reusing work as the ground samples arrive in
 * order. Reset copies the link into the request and prepares three profiles: diffraction at the
 * median and at the beta effective earth, and clearance. It also prepares a geodesic line along
 * the azimuth. Add feeds each sample to all three profiles and keeps running sums for the smooth
 * surface plus the highest ground of each 16-sample block. Evaluate completes the sums with a
 * cell's tail samples, fills a P1812Result with climate, horizons, surface and roughness, and
 * passes the diffraction to P1812FromGeometry. P1812Cell keeps the figures the map needs.
 */
#include "P1812Radial.h"

#include "propagation/NormalDistribution.h"
#include "propagation/P1812Path.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>

namespace coverage {

namespace {

// Samples per block whose highest ground Roughness uses to skip whole blocks.
constexpr std::size_t kBlock = 16;

} // namespace

CellLoss P1812Cell(const propagation::P1812Result &r,
                   double worstClearanceRatio) {
  CellLoss cell;
  cell.pathLossDb = r.lbDb;
  cell.worstClearanceRatio = worstClearanceRatio;
  // Eq 69 without the location term: the loss at half the locations.
  cell.medianLossDb = std::max(r.lb0pDb, r.lbcDb);
  cell.locationSigmaDb = r.sigmaLDb;
  return cell;
}

double LocationsCoveredPercent(double medianDbm, double sensitivityDbm,
                               double sigmaDb) {
  // Equal levels give exactly half, which also keeps sigma 0 from dividing zero by zero. A median
  // of -95 against a sensitivity of -100 with sigma 5 gives the complement of the normal
  // distribution at -1, about 84.1 %.
  if (medianDbm == sensitivityDbm)
    return 50;
  // With sigma 0 every location has the median: all or none.
  return 100 * propagation::ComplementaryNormal((sensitivityDbm - medianDbm) /
                                                sigmaDb);
}

bool P1812Radial::Radial(const path::P1812Settings &s) {
  // Radial evaluation only fits a uniform path, one without zones, clutter or ITU maps that vary
  // along it.
  return s.zones.empty() && !s.zoneMap && s.clutterM.empty() && !s.clutter &&
         !s.ituMaps;
}

void P1812Radial::Reset(const SiteRadials &link, std::size_t samples) {
  link_ = link;
  const path::P1812Settings &s = *link.p1812;
  propagation::P1812Request &r = request_;
  r.frequencyGHz = link.frequencyGHz;
  r.timePercent = s.timePercent;
  r.locationPercent = s.locationPercent;
  r.locationSigmaDb = s.locationSigmaDb;
  r.deltaN = s.deltaN;
  r.n0 = link.n0.value_or(path::kP1812DefaultN0);
  r.rxHeightM = link.rxHeightM;
  r.polarization = link.settings.polarization;
  r.coastDistanceTxKm = s.coastDistanceTxKm;
  r.coastDistanceRxKm = s.coastDistanceRxKm;

  // The diffraction as P1812Loss asks for it: delta-Bullington at each
  // radius, over sea as far as the path's zone is.
  SiteRadials at = link;
  // The settings are cleared so that only the polarization and the sea fraction reach the two
  // diffraction profiles.
  at.settings = {};
  at.settings.polarization = r.polarization;
  at.settings.seaFraction = s.zone == propagation::RadioZone::Sea ? 1 : 0;
  // The two profiles differ only in their effective earth: one is derived from deltaN, the other
  // uses kP1812BetaK.
  at.kFactor = propagation::P1812MedianK(s.deltaN);
  median_.Reset(at, samples);
  at.kFactor = propagation::kP1812BetaK;
  beta_.Reset(at, samples);
  clearance_.Reset(link, samples);
  // DISTANCE_IN lets Evaluate find the path centre by its distance along the line.
  line_.emplace(GeographicLib::Geodesic::WGS84().Line(
      link.site.lat, link.site.lon, link.azimuthDeg,
      GeographicLib::Geodesic::LATITUDE | GeographicLib::Geodesic::LONGITUDE |
          GeographicLib::Geodesic::DISTANCE_IN));
  // The running sums restart, with the site's ground as the previous sample.
  v1_ = v2_ = 0;
  lastGround_ = link.groundTxM;
  blockMax_.clear();
}

void P1812Radial::Add(double groundM) {
  median_.Add(groundM);
  beta_.Add(groundM);
  clearance_.Add(groundM);
  // i counts the samples after this one, so d[i] is this sample's distance and d[i - 1] the one
  // before it.
  const std::size_t i = median_.Samples();
  const double *d = median_.DistanceKm();
  const double di = d[i], dp = d[i - 1];
  // Eq 83-84, summed in P1812Loss's order.
  v1_ += (di - dp) * (groundM + lastGround_);
  v2_ += (di - dp) * (groundM * (2 * di + dp) + lastGround_ * (di + 2 * dp));
  lastGround_ = groundM;
  // Sample i belongs to block (i - 1) / 16. Samples 1, 17, 33 and so on each start a new block
  // maximum.
  if ((i - 1) % kBlock == 0)
    blockMax_.push_back(groundM);
  else
    blockMax_.back() = std::max(blockMax_.back(), groundM);
}

// Eq 93 over samples from..to; those up to prefix have their blocks'
// highest ground to bound them.
double P1812Radial::Roughness(const propagation::SmoothSurface &surface,
                              double total, std::size_t from, std::size_t to,
                              std::size_t prefix) const {
  const double *d = median_.DistanceKm(), *h = median_.GroundM();
  const double m = propagation::RoughnessSlope(surface, total);
  const auto above = [&](std::size_t i) {
    return propagation::AboveSurface(surface, m, d[i], h[i]);
  };
  // Both ends count, so a radial with no samples between them still has a height.
  double hm = std::max(above(from), above(to));
  std::size_t i = from + 1;
  while (i < to) {
    const std::size_t block = (i - 1) / kBlock;
    const std::size_t first = block * kBlock + 1, end = first + kBlock - 1;
    // A whole block of the radial's: its highest ground above the lowest
    // of the surface's line over it, m d being linear.
    if (i == first && end < to && end <= prefix) {
      const double lowest =
          surface.hstClampedM + std::min(m * d[first], m * d[end]);
      if (blockMax_[block] - lowest > hm)
        for (std::size_t k = first; k <= end; ++k)
          hm = std::max(hm, above(k));
      i = end + 1;
      continue;
    }
    hm = std::max(hm, above(i));
    ++i;
  }
  return hm;
}

CellLoss P1812Radial::Evaluate(double distanceM, double groundM,
                               const double *tailM, std::size_t tailCount) {
  // No figure where path has none.
  if (!(distanceM / 1000 >= propagation::kP1812MinDistanceKm))
    return {NAN, NAN};
  const Obstruction at50 =
      median_.Evaluate(distanceM, groundM, tailM, tailCount);
  const Obstruction atBeta =
      beta_.Evaluate(distanceM, groundM, tailM, tailCount);
  const double ratio =
      clearance_.ClearanceRatio(distanceM, groundM, tailM, tailCount);
  // Samples up to prefix are shared by the radial's cells. Those from prefix + 1 to last are the
  // cell's own tail.
  const std::size_t prefix = Samples(), last = prefix + tailCount;
  const double *d = median_.DistanceKm(), *h = median_.GroundM();
  const double total = distanceM / 1000;

  propagation::P1812Result out;
  out.distanceKm = total;
  out.htsM = link_.txTopM;
  out.hrsM = groundM + link_.rxHeightM;
  const double ends[] = {0, total};
  // The path's zone covers the whole distance, from 0 to total.
  const propagation::RadioZone zones[] = {link_.p1812->zone, link_.p1812->zone};
  out.zones = propagation::MeasureZones(ends, zones, 2);
  // The path centre: half way along the radial, within a quarter step of
  // the cell's own path.
  double lat = 0, lon = 0;
  line_->Position(distanceM / 2, lat, lon);
  request_.centreLatitudeDeg = lat;
  propagation::P1812Climate(request_, out);

  // The horizons reuse the indices the median profile marked as deciding in its last evaluation.
  const RadialProfile::Deciding at = median_.LastDeciding();
  out.horizons = propagation::HorizonsAt(d, h, total, out.htsM, out.hrsM,
                                         out.aeKm, at.tx, at.rx, at.worst);
  // The sums are copied so that the tail, and the last segment to the cell at distance total, do
  // not alter the radial's running totals.
  double v1 = v1_, v2 = v2_;
  const auto segment = [&](double di, double hi, double dp, double hp) {
    v1 += (di - dp) * (hi + hp);
    v2 += (di - dp) * (hi * (2 * di + dp) + hp * (di + 2 * dp));
  };
  for (std::size_t i = prefix + 1; i <= last; ++i)
    segment(d[i], h[i], d[i - 1], h[i - 1]);
  segment(total, groundM, d[last], h[last]);
  out.surface = propagation::SurfaceFromTerms(total, v1, v2, link_.groundTxM,
                                              groundM, out.htsM, out.hrsM);
  // Roughness is measured between the two horizon indices, whichever of them comes first.
  out.surface.roughnessM = Roughness(
      out.surface, total, std::min(out.horizons.txIndex, out.horizons.rxIndex),
      std::max(out.horizons.txIndex, out.horizons.rxIndex), prefix);

  // Only the total of the median diffraction is filled in.
  propagation::DiffractionParts d50;
  d50.totalDb = at50.diffractionDb;
  propagation::P1812FromGeometry(request_, d50, atBeta.diffractionDb, out);
  return P1812Cell(out, ratio);
}

} // namespace coverage
