/*
 * Turns latitude, longitude and height into earth-centred coordinates, and differences of those
 * into local north, east and up. For a baseline, convert both ends, subtract them, build the
 * matrix at the reference position and multiply it by the difference. FlatEarthDelta gets similar
 * offsets straight from the angles, without the matrix.
 */
#include "messages/ConversionUtils.h"

#include <cmath>
#include <cstdlib>

void CTVXConversionUtils::GeodeticToEcef(double latitude, double longitude, double height, EcefVector& out) const {
  const double sl = std::sin(latitude);
  const double cl = std::cos(latitude);
  double n = WGS84_SEMI_MAJOR_AXIS / std::sqrt(1.0 - WGS84_ECCENTRICITY_SQUARED * sl * sl);
  // Near the equator the first terms of the series for 1/sqrt(1 - e) stand in for the root; with
  // the sine below 0.0001 the dropped terms are smaller than a double resolves.
  if (std::fabs(sl) < 0.0001) n = WGS84_SEMI_MAJOR_AXIS * (1.0 + WGS84_ECCENTRICITY_SQUARED * sl * sl * 0.5);
  out.x = (n + height) * cl * std::cos(longitude);
  out.y = (n + height) * cl * std::sin(longitude);
  // Equals (n * (1 - e²) + height) * sl: the flattening shortens only the polar axis.
  out.z = (n + height) * sl - n * WGS84_ECCENTRICITY_SQUARED * sl;
}

void CTVXConversionUtils::SubtractVectors(const EcefVector& a, const EcefVector& b, EcefVector& out) const {
  out.x = a.x - b.x;
  out.y = a.y - b.y;
  out.z = a.z - b.z;
}

void CTVXConversionUtils::GetEcefToNeuMatrix(double latitude, double longitude, double matrix[9]) const {
  const double sl = std::sin(latitude), cl = std::cos(latitude);
  const double so = std::sin(longitude), co = std::cos(longitude);
  matrix[0] = -sl * co;
  matrix[1] = -so;
  matrix[2] = cl * co;
  matrix[3] = -sl * so;
  matrix[4] = co;
  matrix[5] = cl * so;
  matrix[6] = cl;
  matrix[7] = 0.0;
  matrix[8] = sl;
}

void CTVXConversionUtils::MultiplyMatrixVector(const double matrix[9], const EcefVector& vector, double out[3]) const {
  // The elements lie column by column, so a row's entries are three apart: north uses 0, 3 and 6.
  for (int i = 0; i < 3; ++i) out[i] = matrix[i] * vector.x + matrix[i + 3] * vector.y + matrix[i + 6] * vector.z;
}

// Only d carries the sign, put back after the magnitudes are added: d = -10, m = 30, s = 0 gives
// -10.5 degrees, not -9.5.
double CTVXConversionUtils::DmsToRadians(int d, int m, double s) const {
  const double magnitude = (std::abs(d) + m / 60.0 + s / 3600.0) * RADIANS_PER_DEGREE;
  return d < 0 ? -magnitude : magnitude;
}

void CTVXConversionUtils::FlatEarthDelta(double latitude, double longitude, double height, double latitude0,
                                         double longitude0, double height0, double* dN, double* dE,
                                         double* dU) const {
  *dN = (latitude - latitude0) * WGS84_SEMI_MAJOR_AXIS;
  *dE = (longitude - longitude0) * WGS84_SEMI_MAJOR_AXIS * std::cos(latitude0);
  *dU = height - height0;
}
