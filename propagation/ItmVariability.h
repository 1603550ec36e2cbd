#pragma once

// The ITM's variability ([Alg] section 5): the attenuation not exceeded for
// the given fractions of time, locations and situations, from the reference
// attenuation, the climate's curves of distance, and the mode of
// variability that says how the three combine.

#include "propagation/Itm.h"
#include "propagation/ItmReference.h"

namespace propagation::itm {

// The standard normal deviate exceeded with probability q ([Alg] 5, the
// inverse complementary normal "qerfi": Hastings' rational approximation,
// error under 4.5e-4).
double InverseComplementaryNormal(double q);

struct VariabilityResult {
  double attenuationDb; // relative to free space, what the loss adds
  bool extreme;         // a deviate beyond |z| = 3.1 (after the mode's
                        // substitutions)
};

// The attenuation for the geometry's path and its reference attenuation.
VariabilityResult Attenuation(const Geometry &g, double arefDb, Climate climate,
                              const Variability &v);

} // namespace propagation::itm
