#include "Bullington.h"

#include "DeltaBullington.h"
#include "Diffraction.h"

#include <cmath>

namespace propagation {

double BullingtonPath::InSightDb(double vmax) const {
  return BullingtonFromKnifeEdgeDb(KnifeEdgeLossDb(vmax), total_);
}

double BullingtonPath::BeyondSightDb(double stim, double srim) const {
  double luc;
  if (!(stim + srim > 0)) {
    // Both slopes 0 together: the highest point grazes the line between
    // the antennas, v = 0, and the crossing point is undefined.
    luc = KnifeEdgeLossDb(0);
  } else {
    const double dbp = (hrs_ - hts_ + srim * total_) / (stim + srim);
    luc = KnifeEdgeLossDb(Nu(hts_ + stim * dbp, dbp));
  }
  return BullingtonFromKnifeEdgeDb(luc, total_);
}

} // namespace propagation
