/*
 * Checks the command bar, task panel and shortcut bar themes by calling them directly, with no
 * window behind them. Colours and metrics are compared as returned values; drawing goes into small
 * QImages, whose pixels are read where a border, a gradient or a triangle should show. Caption
 * height is read after RefreshMetrics has been given a font.
 */
#include "app/KitThemes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

TEST(KitThemesTest, CommandBarTextColour) {
  const CCommandBarsTheme theme;
  const COLORREF base = RGB(10, 20, 30);
  EXPECT_EQ(theme.GetControlTextColor(false, false, true, base), RGB(0, 0, 0));
  EXPECT_EQ(theme.GetControlTextColor(false, true, false, base), RGB(0, 0, 0));
  EXPECT_EQ(theme.GetControlTextColor(true, true, true, base), base);  // popup menus keep theirs
  EXPECT_EQ(theme.GetControlTextColor(false, false, false, base), base);
  // The text changes only with its face, so the two always come from one source: the theme's
  // black on its own light face, or the palette's pair.
  const COLORREF face = RGB(40, 50, 60);
  // Three of the eight combinations take the theme's own colours: no popup, with selected, pressed
  // or both. A change is seen by comparing with the colour passed in, so base must not be black,
  // nor face equal to HOT_FACE.
  for (bool popup : {false, true})
    for (bool selected : {false, true})
      for (bool pressed : {false, true}) {
        const bool ownText = theme.GetControlTextColor(popup, selected, pressed, base) != base;
        EXPECT_EQ(theme.GetControlFaceColor(popup, selected, pressed, face) != face, ownText) << popup << selected << pressed;
        if (ownText) {
          EXPECT_EQ(theme.GetControlFaceColor(popup, selected, pressed, face), CCommandBarsTheme::HOT_FACE);
        }
      }
}

TEST(KitThemesTest, CaptionHeightAtLeast35) {
  CTaskPanelWndTheme theme;
  QFont small;
  small.setPixelSize(12);
  theme.RefreshMetrics(small);
  // A 12 pixel font plus the 6 added pixels stays below the floor of 35; the 60 pixel font further
  // down exceeds it.
  EXPECT_EQ(theme.GetCaptionHeight(), 35);
  QFont large;
  large.setPixelSize(60);
  theme.RefreshMetrics(large);
  EXPECT_EQ(theme.GetCaptionHeight(), QFontMetrics(large).size(0, QStringLiteral(" ")).height() + 6);
  EXPECT_GT(theme.GetCaptionHeight(), 35);
}

TEST(KitThemesTest, CaptionTrianglesPointByState) {
  const CTaskPanelWndTheme theme;
  const QRect caption(0, 0, 120, 30);
  const QColor triangle(169, 190, 207);
  auto draw = [&](bool collapsible, bool expanded) {
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    EXPECT_EQ(theme.DrawGroupCaptionBackground(painter, caption, collapsible, expanded), QRect(16, 0, 104, 30));
    return image;
  };
  // Around (12, 15): expanded points down (its tip at y + 3), collapsed points right (tip at x + 8).
  const QImage expanded = draw(true, true);
  EXPECT_EQ(QColor(expanded.pixel(16, 14)), triangle);
  // Row 19 lies below the downward tip, which ends at 15 + 3 = 18.
  EXPECT_NE(QColor(expanded.pixel(16, 19)), triangle);
  const QImage collapsed = draw(true, false);
  EXPECT_EQ(QColor(collapsed.pixel(16, 15)), triangle);
  EXPECT_EQ(QColor(collapsed.pixel(16, 11)), triangle);
  const QImage fixed = draw(false, true);
  // The expanded flag is true here too, so it is the collapsible flag that removes the triangle;
  // the columns include x = 16, where the expanded caption shows it.
  for (int x = 10; x < 22; ++x) EXPECT_NE(QColor(fixed.pixel(x, 14)), triangle);
  EXPECT_EQ(QColor(fixed.pixel(0, 0)), QColor(58, 125, 170));  // the caption border
}

TEST(KitThemesTest, ItemBackgrounds) {
  const CTaskPanelWndTheme theme;
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  theme.DrawItemBackground(painter, QRect(0, 0, 60, 20), true);
  theme.DrawItemBackground(painter, QRect(0, 20, 60, 20), false);
  painter.end();
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(205, 205, 204));
  EXPECT_EQ(QColor(image.pixel(30, 1)).red(), 253);
  EXPECT_EQ(QColor(image.pixel(0, 39)), QColor(242, 245, 247));
  EXPECT_EQ(QColor(image.pixel(30, 30)), QColor(Qt::white));
  // QImage leaves new memory uninitialised and this image is not filled, so the pixels read below
  // have to come from DrawItem.
  QImage button(80, 24, QImage::Format_RGB32);
  QPainter buttonPainter(&button);
  CShortcutBarWndTheme().DrawItem(buttonPainter, button.rect(), QString(), false);
  buttonPainter.end();
  EXPECT_EQ(QColor(button.pixel(0, 0)), QColor(52, 52, 52));  // the frame
  EXPECT_NEAR(QColor(button.pixel(40, 1)).red(), 145, 8);    // the item gradient's top
}

}  // namespace
