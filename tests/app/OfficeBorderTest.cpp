#include "app/OfficeBorder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

namespace {

template <int Thickness>
QImage Render() {
  COfficeBorder<CWnd, Thickness> window;
  EXPECT_TRUE(window.Create(nullptr, 0, QRect(0, 0, 40, 30)));
  return window.GetWidget()->grab().toImage();
}

// One pixel of dark grey all round; a thicker border adds an inner frame in the window colour,
// and the inside is left to the window's content.
TEST(OfficeBorderTest, FramesTheClientArea) {
  const QRgb grey = qRgb(0x50, 0x50, 0x50);
  const QImage thin = Render<1>();
  ASSERT_EQ(thin.size(), QSize(40, 30));
  for (const QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29), QPoint(20, 0), QPoint(0, 15)}) {
    EXPECT_EQ(thin.pixel(p), grey) << p.x() << "," << p.y();
  }
  EXPECT_NE(thin.pixel(1, 1), grey);

  const QImage thick = Render<2>();
  EXPECT_EQ(thick.pixel(0, 0), grey);
  EXPECT_EQ(QColor(thick.pixel(1, 1)), QPalette().color(QPalette::Window));
  COfficeBorder<CWnd, 2> window;
  ASSERT_TRUE(window.Create(nullptr, 0, QRect(0, 0, 40, 30)));
  EXPECT_EQ(window.GetInnerRect(), QRect(2, 2, 36, 26));
}

}  // namespace
