/*
 * Formats values as display text, answering an empty string where there is no usable number, which
 * WithUnit passes on without a unit.
 */
#include "views/base/ViewText.h"

#include <cmath>

#include "messages/ByteCodec.h"

// Going through c_str() ends the text at its first NUL byte.
QString ViewText(const std::string& text) { return QString::fromUtf8(text.c_str()); }

QString AngleText(double degrees, char positive, char negative) {
  int d = 0, m = 0;
  double s = 0;
  if (!DegreesToDmsRounded(degrees, 4, &d, &m, &s)) return QString();
  return ViewText(FormatString("%c %3d\xC2\xB0 %02d' %.4f\"", degrees > 0 ? positive : negative, d, m, s));
}

QString NumberText(const char* format, double value) {
  if (!std::isfinite(value)) return QString();
  return QString::asprintf(format, value);
}

// Trimming serves only the test; padding around a real value stays.
QString WithUnit(const QString& value, const char* unit) { return value.trimmed().isEmpty() ? QString() : value + unit; }

QString StaleMessageText(const std::string& name) { return "Stale: no " + ViewText(name) + " from the receiver"; }
