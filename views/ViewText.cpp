/*
 * Builds GUI strings from UTF-8 bytes, which end at the first NUL because the conversion reads a C
 * string.
 */
#include "views/ViewText.h"

#include "messages/ByteCodec.h"

QString ViewText(const std::string& text) { return QString::fromUtf8(text.c_str()); }

QString AngleText(double degrees, char positive, char negative) {
  int d = 0, m = 0;
  double s = 0;
  DegreesToDms(degrees, &d, &m, &s);
  return ViewText(FormatString("%c %3d\xC2\xB0 %02d' %.4f\"", degrees > 0 ? positive : negative, d, m, s));
}
