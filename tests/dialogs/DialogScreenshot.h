#pragma once
// What a screenshot test of a dialog checks, as the eye would: every control inside the dialog,
// every caption whole, something drawn; and where the PNG goes for a look.

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

// The path of a screenshot under the build tree (ZELVIOR_TEST_BINARY_DIR/screenshots).
QString ScreenshotPath(const QString& name);

// Controls that stick out of the dialog, and captions of buttons and labels that their widget
// cannot show whole.
QStringList ClippedCaptions(QWidget* dialog);

// The number of different colours on a grid every third pixel.
int CountColours(const QImage& image);
