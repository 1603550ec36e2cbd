#pragma once

// The ITM's reference attenuation ([Alg] section 4): the median loss beyond
// free space, from three ranges joined into one curve of distance:
//   line of sight, d < d_Ls: a fit A_el + k1 d + k2 ln d through the
//     two-ray loss at two distances and the diffraction line at d_Ls
//     ([Alg] 4.2);
//   diffraction, d_Ls <= d <= d_x: the straight line A_ed + m_d d through
//     the diffraction loss at d3 and d4, itself a weighted mean of
//     knife-edge and smooth-earth losses plus a clutter term ([Alg] 4.1);
//   troposcatter, d > d_x: the line A_es + m_s d through the scatter loss
//     at d5 and d6, beyond the distance d_x where it meets the diffraction
//     line ([Alg] 4.3).
// The result is clamped at 0 dB.

#include "propagation/Itm.h"

#include <complex>

namespace propagation::itm {

// The path as the algorithm's preparation leaves it ([Alg] section 3):
// lengths in m, angles in radians.
struct Geometry {
  bool pointToPoint = true;
  double distM = 0;
  double hg[2] = {0, 0};     // antennas above the ground
  double he[2] = {0, 0};     // effective heights
  double dl[2] = {0, 0};     // horizon distances
  double the[2] = {0, 0};    // horizon angles
  double dh = 0;             // terrain irregularity delta h
  double fMHz = 0;           // frequency
  double wn = 0;             // wave number f / 47.7 (1/m, f in MHz)
  double ens = 0;            // surface refractivity N_s
  double gme = 0;            // effective earth curvature (1/m)
  std::complex<double> zgnd; // surface transfer impedance of the ground
};

struct Reference {
  double arefDb = 0;
  PropagationMode mode = PropagationMode::LineOfSight;
  unsigned warnings = 0; // distance and horizon flags of Warning
};

// Throws ItmError for what only the prepared path shows: N_s outside
// 150-400, an effective curvature outside the algorithm's range, a ground
// impedance whose real part is not above its imaginary part.
Reference ReferenceAttenuation(const Geometry &g);

} // namespace propagation::itm
