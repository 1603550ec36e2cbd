#pragma once

// Planning aids in double precision, beside the exact grid results: they
// answer "what is left at this distance", not "how far does it reach". The
// command line's --at and the terrain path share them.

namespace planning {

// 32.44 dB + 20 log10(f MHz) + 20 log10(d km); NaN for f or d not above 0.
double FreeSpacePathLossDb(double metres, double megahertz);

// Radius of the first Fresnel zone at the midpoint of a path of the given
// length: 8.657 * sqrt(d km / f GHz). NaN for f or d not above 0.
double FresnelRadiusMetres(double metres, double megahertz);

enum class Verdict { Clear, Marginal, Fails, Unknown };

// Clear while the margin keeps the fade margin, marginal while it stays at
// or above 0 dB, fails below; unknown for a NaN margin. Decided on both
// figures rounded to 0.01 dB, as they are printed, so that a verdict never
// contradicts the margins shown beside it.
Verdict Judge(double marginDb, double fadeMarginDb);
const char *VerdictName(Verdict verdict);

} // namespace planning
