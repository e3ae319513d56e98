#pragma once
// WGS-84 geodesy for the solution plot and the position table: geodetic to ECEF, vector
// differences, the ECEF-to-north/east/up rotation and a flat-earth offset. Angles in radians,
// lengths in metres. The object has no state; users make one as a local.

struct EcefVector {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

constexpr double WGS84_SEMI_MAJOR_AXIS = 6378137.0;
constexpr double WGS84_ECCENTRICITY_SQUARED = 0.006694379990141317;
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;

class CTVXConversionUtils {
 public:
  virtual ~CTVXConversionUtils() = default;

  void GeodeticToEcef(double latitude, double longitude, double height, EcefVector& out) const;
  // a - b, componentwise.
  void SubtractVectors(const EcefVector& a, const EcefVector& b, EcefVector& out) const;
  // Rotation from ECEF to north, east, up; element [i + 3j] is row i, column j.
  void GetEcefToNeuMatrix(double latitude, double longitude, double matrix[9]) const;
  // out = matrix x vector: north, east and up.
  void MultiplyMatrixVector(const double matrix[9], const EcefVector& vector, double out[3]) const;
  // Degrees, minutes and seconds to radians; the sign is the sign of d (d = 0 is positive).
  double DmsToRadians(int d, int m, double s) const;
  // North, east and up offsets of a position from a reference, on a sphere of the semi-major axis.
  void FlatEarthDelta(double latitude, double longitude, double height, double latitude0, double longitude0,
                      double height0, double* dN, double* dE, double* dU) const;
};
