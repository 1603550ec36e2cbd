#pragma once

// The complementary cumulative normal distribution Q(z) = P(Z > z) and its
// inverse, as ITU-R P.1812-6 uses them for the time interpolation of
// diffraction (eq 40) and for location variability (section 4.7).

namespace propagation {

// Q^-1(x) for 0 < x < 1 by the rational approximation of P.1812-6,
// Attachment 2 to Annex 1 (also P.452's and P.1546's): for x <= 0.5,
// T(x) = sqrt(-2 ln x) and Q^-1(x) = T(x) - xi(T) with
//   xi(T) = ((C2 T + C1) T + C0) / (((D3 T + D2) T + D1) T + 1),
// and Q^-1(x) = -Q^-1(1 - x) above 0.5. Its error is below 4.5e-4; the
// Recommendation's figures are made with it, so this is what the method
// uses (tests/test_p1812.cpp, InverseComplementaryNormal, checks it
// against exact quantiles). x outside (0, 1) gives NaN.
double InverseComplementaryNormal(double x);

// Q(z) = erfc(z / sqrt 2) / 2, exact to double precision.
double ComplementaryNormal(double z);

} // namespace propagation
