#pragma once

// The radial evaluator of a run's model, one interface over each model's
// own (Reset, Add, Samples, Evaluate, as RadialProfile has them): free
// space plus the diffraction (RadialProfile) or P.1812 (P1812Radial). A
// model without one of its own is computed path by path
// (AlongRadials in Coverage.h).

#include "P1812Radial.h"
#include "Radial.h"
#include "path/Model.h"

#include <cstddef>

namespace coverage {

class ModelRadial {
public:
  path::Model model = path::Model::Diffraction;

  void Reset(const SiteRadials &link, std::size_t samples = 0);
  void Add(double groundM);
  std::size_t Samples() const;
  CellLoss Evaluate(double distanceM, double groundM,
                    const double *tailM = nullptr, std::size_t tailCount = 0);

private:
  double frequencyMHz_ = 0;
  RadialProfile diffraction_;
  P1812Radial p1812_;
};

} // namespace coverage
