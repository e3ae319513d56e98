// The message tab's colour set: the strip in the window colour, the selected tab's face and the
// lines in the program's own colours, as drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QTabBar>
#include <QTabWidget>

#include "views/base/MessageTab.h"

namespace {

int CountPixels(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
  }
  return count;
}

TEST(MessageTabColorTest, SelectedFaceAndLinesAreDrawn) {
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 400, 200), false));
  CMessageTab tab;
  ASSERT_TRUE(tab.Create(&host, 137, QRect(0, 0, 400, 200)));
  const CMessageTabColorSet& colours = tab.GetColorSet();
  EXPECT_EQ(colours.m_clrSelectedFace, QColor(0xDC, 0xE9, 0xF2));
  EXPECT_EQ(colours.m_clrLines, QColor(0x99, 0x99, 0x99));
  // The selected title is the program's own colour, as its face is.
  EXPECT_EQ(colours.m_clrSelectedText, QColor(0, 0, 0));
  EXPECT_EQ(colours.m_clrStrip, QPalette().color(QPalette::Window));

  CWnd first, second;
  ASSERT_TRUE(first.Create(&tab, 1));
  ASSERT_TRUE(second.Create(&tab, 2));
  tab.InsertItem(0, "Dashboard", &first, -1, false);
  tab.InsertItem(1, "PVT", &second);
  tab.SetCurSel(1);
  QTabBar* bar = tab.Tabs()->tabBar();
  const QImage strip = bar->grab().toImage();
  const QImage selected = strip.copy(bar->tabRect(1).adjusted(2, 2, -2, -2));
  const QImage other = strip.copy(bar->tabRect(0).adjusted(2, 2, -2, -2));
  EXPECT_GT(CountPixels(selected, qRgb(0xDC, 0xE9, 0xF2)), selected.width() * selected.height() / 3);
  EXPECT_EQ(CountPixels(other, qRgb(0xDC, 0xE9, 0xF2)), 0);
  EXPECT_GT(CountPixels(strip, qRgb(0x99, 0x99, 0x99)), 20);
}

}  // namespace
