#pragma once
// Whether a font draws every character one width, judged by what it draws (the advances of narrow
// and wide glyphs), not by what the font says of itself: a desktop's monospace font need not call
// itself fixed-pitch, and one with a few double-width glyphs does not.
//
// Header only, for the test programs that have windows: the shared support library stays free of Qt.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>

inline testing::AssertionResult DrawsFixedWidth(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal wide = metrics.horizontalAdvance(QLatin1Char('M'));
  for (const QChar c : QStringLiteral("ilW0")) {
    const qreal width = metrics.horizontalAdvance(c);
    if (wide <= 0 || !qFuzzyCompare(width, wide)) {
      return testing::AssertionFailure() << QFontInfo(font).family().toStdString() << " draws '" << QString(c).toStdString()
                                         << "' " << width << " pixels wide and 'M' " << wide;
    }
  }
  return testing::AssertionSuccess();
}
