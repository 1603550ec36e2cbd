/*
 * Sends each call to the evaluator that model selects. P1812Radial returns the whole cell loss
 * itself. Otherwise RadialProfile's diffraction is added to the free-space loss at the link's
 * frequency. Reset comes first for each radial: it records that frequency and prepares the chosen
 * evaluator.
 */
#include "ModelRadial.h"

#include "planning/Planning.h"

namespace coverage {

void ModelRadial::Reset(const SiteRadials &link, std::size_t samples) {
  frequencyMHz_ = link.frequencyMHz;
  if (model == path::Model::P1812)
    p1812_.Reset(link, samples);
  else
    diffraction_.Reset(link, samples);
}

void ModelRadial::Add(double groundM) {
  if (model == path::Model::P1812)
    p1812_.Add(groundM);
  else
    diffraction_.Add(groundM);
}

std::size_t ModelRadial::Samples() const {
  return model == path::Model::P1812 ? p1812_.Samples()
                                     : diffraction_.Samples();
}

CellLoss ModelRadial::Evaluate(double distanceM, double groundM,
                               const double *tailM, std::size_t tailCount) {
  if (model == path::Model::P1812)
    return p1812_.Evaluate(distanceM, groundM, tailM, tailCount);
  const Obstruction f =
      diffraction_.Evaluate(distanceM, groundM, tailM, tailCount);
  CellLoss cell;
  // Free-space loss over the cell's distance plus the diffraction. Only the path loss and the
  // clearance are set, and the other CellLoss fields keep their defaults.
  cell.pathLossDb =
      planning::FreeSpacePathLossDb(distanceM, frequencyMHz_) + f.diffractionDb;
  cell.worstClearanceRatio = f.worstClearanceRatio;
  return cell;
}

} // namespace coverage
