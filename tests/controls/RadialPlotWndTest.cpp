/*
 * Checks how a radial plot turns values into pixels, which points it refuses and how long its
 * trail grows. Each test starts with a fresh 246-pixel square window and no range set; SetRange
 * takes left, top, right and bottom, and AddPoint's last argument asks for recentring on the
 * point.
 */
#include "controls/RadialPlotWnd.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace {

class RadialPlotTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plot.Create(nullptr, 0, QRect(0, 0, 246, 246))); }
  CRadialPlotWnd plot;
};

TEST_F(RadialPlotTest, RangeLabels) {
  plot.SetRange(-5, 5, 5, -5);
  EXPECT_EQ(plot.GetAxisLabel(0), "-5.0 m");
  EXPECT_EQ(plot.GetAxisLabel(1), "5.0 m");
  EXPECT_EQ(plot.GetAxisLabel(2), "5.0 m");
  EXPECT_EQ(plot.GetAxisLabel(3), "-5.0 m");
}

TEST_F(RadialPlotTest, PointsOnTheBoundaryPlotOutsideDoNot) {
  plot.SetRange(-5, 5, 5, -5);
  EXPECT_TRUE(plot.AddPoint(5, -5, false));
  // The plot area is 200 pixels wide after a margin of 23, so right 5 falls on 223 and the middle,
  // 0, on 123.
  EXPECT_EQ(plot.GetCurrentPoint().x, 23 + 200);
  EXPECT_EQ(plot.GetCurrentPoint().y, 23 + 200);
  EXPECT_TRUE(plot.AddPoint(0, 0, false));
  EXPECT_EQ(plot.GetCurrentPoint().x, 123);
  EXPECT_FALSE(plot.AddPoint(5.001, 0, false));
  EXPECT_EQ(plot.GetTrail().size(), 2u);
}

TEST_F(RadialPlotTest, TrailLimits) {
  plot.SetRange(-5, 5, 5, -5);
  for (int i = 0; i < 201; ++i) plot.AddPoint(i % 5, 0, false);
  // The 201st point pushes the trail past its limit of 200 plain points; labelled points are not
  // held to it, so ten more make 210.
  EXPECT_EQ(plot.GetTrail().size(), 200u);
  for (int i = 0; i < 10; ++i) plot.AddLabelledPoint(1, 1, "p", 0xFF, 0, false);
  EXPECT_EQ(plot.GetTrail().size(), 210u);
  plot.ClearTrail();
  EXPECT_TRUE(plot.GetTrail().empty());
}

TEST_F(RadialPlotTest, ZeroWideRangesRefuseThePoint) {
  EXPECT_FALSE(plot.AddPoint(0, 0, false));
  EXPECT_FALSE(plot.AddPoint(1, 2, true));  // recentring keeps a zero-wide range
  EXPECT_FALSE(plot.AddLabelledPoint(1, 2, "x", 0, 0, true));
  plot.SetRange(-5, 3, 5, 3);  // no height
  EXPECT_FALSE(plot.AddPoint(0, 3, false));
  EXPECT_TRUE(plot.GetTrail().empty());
  plot.SetRange(-5, 5, 5, -5);
  // Recentring keeps the range's width of 10, so x runs from 95 to 105 and the point lands in the
  // middle, at 123.
  EXPECT_TRUE(plot.AddPoint(100, 100, true));  // recentred on the point
  EXPECT_EQ(plot.GetCurrentPoint().x, 123);
}

TEST_F(RadialPlotTest, PaintsRingsAndPoints) {
  plot.SetRange(-5, 5, 5, -5);
  plot.AddPoint(2.5, 2.5, false);
  const QImage image = plot.GetWidget()->grab().toImage();
  ASSERT_EQ(image.size(), QSize(246, 246));
  EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(255, 255, 255));
  const QColor current = QColor(image.pixel(plot.GetCurrentPoint().x, plot.GetCurrentPoint().y));
  // A COLORREF holds blue, green and red from its high byte down, so 0x3232C8 is red 200, green
  // 50, blue 50.
  EXPECT_EQ(current, ColorFromRef(0x3232C8));
}

}  // namespace
