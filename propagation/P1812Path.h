#pragma once

// The path profile analysis of Recommendation ITU-R P.1812-6 (Annex 1,
// section 3 and Attachment 1): the radio-climatic zones along the path, the
// terminals' horizons, the smooth-earth surface and the terrain roughness.
// Equation numbers are those of P.1812-6. tests/test_p1812.cpp checks every
// figure below against the ITU's validation data (0.001 m, 1e-6 mrad/km).
//
// Distances in km from the transmitter (dKm[0] = 0 is not required: they
// are taken relative to dKm[0]), heights in m above sea level.

#include <cstddef>
#include <cstdint>

namespace propagation {

// The Recommendation's radio-climatic zone codes (section 3.3).
enum class RadioZone : std::uint8_t { Sea = 1, CoastalLand = 3, Inland = 4 };

// Section 3.3 over the profile: each sample stands for the path from half
// way to its previous sample to half way to its next (the ends for
// themselves to the path's ends).
struct ZoneLengths {
  double landKm = 0;   // dtm: the longest continuous land (coastal or inland)
  double inlandKm = 0; // dlm: the longest continuous inland section
  double seaFraction = 0; // omega: the share of the path over sea, 0..1
  // dct, dcr: from each terminal along the path to where the sea begins
  // (0 for a terminal at sea); the path's length when it crosses no sea.
  double coastTxKm = 0, coastRxKm = 0;
};
ZoneLengths MeasureZones(const double *dKm, const RadioZone *zone,
                         std::size_t n);

// The terminals' horizons (Attachment 1, section 4), over the terrain: the
// representative clutter enters the diffraction, not the path's analysis
// (as the validation figures have it). Angles in mrad, elevations by their
// arctangent (eq 76-80).
struct Horizons {
  bool lineOfSight = false;
  double dltKm = 0, dlrKm = 0;             // eq 78, 81
  double thetaTxMrad = 0, thetaRxMrad = 0; // eq 76-81
  double thetaMrad = 0;                    // eq 82: the angular distance
  std::size_t txIndex = 0, rxIndex = 0;    // the horizon samples
};
// hts, hrs: antennas above sea level; aeKm: the median effective radius;
// wavelengthM: for the line-of-sight horizon (the largest v, eq 78).
Horizons FindHorizons(const double *dKm, const double *hM, std::size_t n,
                      double htsM, double hrsM, double aeKm,
                      double wavelengthM);

// The smooth-earth surface for troposcatter and ducting (Attachment 1,
// section 5.1.6.2 and 5.1.6.4) and the terrain roughness (5.1.6.5).
struct SmoothSurface {
  double hstM = 0, hsrM = 0;               // eq 85, 86: least squares
  double hstClampedM = 0, hsrClampedM = 0; // eq 90: not above the ground
  double hteM = 0, hreM = 0;               // eq 92: effective heights
  double roughnessM = 0;                   // hm, eq 93
};
SmoothSurface FitSmoothSurface(const double *dKm, const double *hM,
                               std::size_t n, double htsM, double hrsM,
                               const Horizons &horizons);

// The two in steps, for a caller that finds the horizon samples and sums
// the profile its own way (a map's radials, incrementally).
//
// What FindHorizons maximises at a sample dKm from the transmitter (eq 76)
// and drKm from the receiver (eq 79), and its v for a path in sight
// (eq 78, d the path's length).
double TxHorizonSlope(double dKm, double hM, double htsM, double aeKm);
double RxHorizonSlope(double drKm, double hM, double hrsM, double aeKm);
double HorizonNu(double dKm, double hM, double d, double htsM, double hrsM,
                 double aeKm, double wavelengthM);
// The horizons of a path dKm long with the samples of the largest of each
// already found (interior samples; txAt 0 when there are none). Only the
// samples at those indices and dKm[0] are read.
Horizons HorizonsAt(const double *dKm, const double *hM, double d, double htsM,
                    double hrsM, double aeKm, std::size_t txAt,
                    std::size_t rxAt, std::size_t nuAt);
// Eq 85-92 from the integrals of eq 83-84 over a path d km long and the
// ground at its ends; the roughness is left to the caller: the greatest of
// AboveSurface between the horizon samples, along RoughnessSlope (eq 91,
// 93).
SmoothSurface SurfaceFromTerms(double d, double v1, double v2, double groundTxM,
                               double groundRxM, double htsM, double hrsM);
double RoughnessSlope(const SmoothSurface &surface, double d);
double AboveSurface(const SmoothSurface &surface, double slope, double dKm,
                    double hM);

// The great-circle point half the path's length from the transmitter,
// on a sphere of 6371 km: the latitude section 3.5 takes as the path
// centre's (eq 4). Degrees; distanceKm is the profile's length.
double PathCentreLatitude(double txLatDeg, double txLonDeg, double rxLatDeg,
                          double rxLonDeg, double distanceKm);

} // namespace propagation
