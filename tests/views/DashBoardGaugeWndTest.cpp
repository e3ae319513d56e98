// The dashboard's gauges: where the arm points for a value, that the picture shows it there, and
// that a gauge that cannot draw says so once and keeps going.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "tests/common/ScriptedMessageBoxes.h"
#include "views/DashBoardGaugeWnd.h"
#include "views/DashBoardPanes.h"

namespace {

// The colour at the given angle (degrees clockwise from up) and radius from the centre of the
// gauge's pictures (115 x 116, drawn at the gauge's top left).
QColor ColourAt(const QImage& image, double angle, double radius) {
  const double a = angle * M_PI / 180.0;
  const double cx = 115 / 2.0, cy = 116 / 2.0;
  return image.pixelColor(static_cast<int>(std::lround(cx + radius * std::sin(a) - 0.5)),
                          static_cast<int>(std::lround(cy - radius * std::cos(a) - 0.5)));
}

bool IsSpeedArm(const QColor& c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }
bool IsHeadingLightEnd(const QColor& c) { return c.red() > 220 && c.green() > 170 && c.blue() < 60; }

}  // namespace

TEST(DashBoardGauge, ValueToArmAngle) {
  // The speed gauge: the dashboard gives 270 x speed / 100; the unturned arm points at 45 degrees.
  // The heading gauge: the heading itself; the needle's light end unturned points at 135 degrees.
  struct Case {
    bool speed;
    double value;
    double armAngle;   // turn of the arm image
    double pointsAt;   // where the arm (light end) then points, clockwise from up
  };
  const Case cases[] = {
      {true, 0, -180, 225},   {true, 135, -45, 0},   {true, 270, 90, 135},  {true, 67.5, -112.5, 292.5},
      {false, 0, -135, 0},    {false, 90, -45, 90},  {false, 180, 45, 180}, {false, 270, 135, 270},
      {false, 315, 180, 315},
  };
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 300, 200), false));
  CPaneVelocity pane;
  ASSERT_TRUE(pane.CreatePane(&host));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.speed ? "speed " : "heading ") << c.value);
    CDashBoardGaugeWnd& gauge = c.speed ? pane.GetSpeedGauge() : pane.GetHeadingGauge();
    gauge.SetValue(c.value);
    EXPECT_DOUBLE_EQ(gauge.GetArmAngle(), c.armAngle);
    const QImage& picture = gauge.GetBuffer();
    ASSERT_EQ(picture.size(), c.speed ? QSize(115, 116) : QSize(155, 116));
    // The arm's colour where the angle puts it, and not on the opposite side.
    const double along = fmod(c.pointsAt + 360.0, 360.0);
    if (c.speed) {
      EXPECT_TRUE(IsSpeedArm(ColourAt(picture, along, 30))) << ColourAt(picture, along, 30).name().toStdString();
      EXPECT_FALSE(IsSpeedArm(ColourAt(picture, along + 180, 30)));
    } else {
      EXPECT_TRUE(IsHeadingLightEnd(ColourAt(picture, along, 25))) << ColourAt(picture, along, 25).name().toStdString();
      EXPECT_FALSE(IsHeadingLightEnd(ColourAt(picture, along + 180, 25)));
    }
  }
}

TEST(DashBoardGauge, NeverGivenAValueItShowsMinusItsOffsetAndKeepsItsPlace) {
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 600, 400), false));
  CPaneVelocity pane;
  pane.GetSpeedGauge().SetValue(27);  // before any window: stored, drawn at the first paint
  ASSERT_TRUE(pane.CreatePane(&host));
  EXPECT_EQ(pane.GetSpeedGauge().GetText(), "0.00");
  EXPECT_EQ(pane.GetHeadingGauge().GetText(), "0.00");
  EXPECT_DOUBLE_EQ(pane.GetSpeedGauge().GetArmAngle(), 27 - 180);
  EXPECT_DOUBLE_EQ(pane.GetHeadingGauge().GetArmAngle(), -135);
  const QImage shot = pane.GetWidget()->grab().toImage();
  EXPECT_TRUE(IsSpeedArm(ColourAt(shot.copy(CPaneVelocity::SPEED_GAUGE_RECT), 45 + 27 - 180 + 360, 30)));
  // Resizing moves and scales nothing.
  pane.MoveWindow(0, 0, 500, 300);
  EXPECT_EQ(pane.GetSpeedGauge().GetWindowRect().size(), QSize(115, 116));
  EXPECT_EQ(pane.GetHeadingGauge().GetWidget()->geometry(), CPaneVelocity::HEADING_GAUGE_RECT);
}

// A gauge without a value draws its face alone: an arm at rest would read as a speed of 0 or a
// heading of north. The next value brings the arm back.
TEST(DashBoardGauge, AGaugeWithoutAValueDrawsNoArm) {
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 300, 200), false));
  CPaneVelocity pane;
  ASSERT_TRUE(pane.CreatePane(&host));
  const auto armAnywhere = [](CDashBoardGaugeWnd& gauge, bool speed) {
    for (int angle = 0; angle < 360; angle += 3) {
      const QColor colour = ColourAt(gauge.GetBuffer(), angle, speed ? 30 : 25);
      if (speed ? IsSpeedArm(colour) : IsHeadingLightEnd(colour)) return true;
    }
    return false;
  };
  for (const bool speed : {true, false}) {
    CDashBoardGaugeWnd& gauge = speed ? pane.GetSpeedGauge() : pane.GetHeadingGauge();
    gauge.ClearValue();
    EXPECT_FALSE(gauge.HasValue());
    EXPECT_FALSE(armAnywhere(gauge, speed)) << (speed ? "speed" : "heading");
    gauge.SetValue(0);
    EXPECT_TRUE(armAnywhere(gauge, speed)) << (speed ? "speed" : "heading");
  }
}

// A gauge whose pictures are missing must not take the program down: one warning, then it shows
// its plain face colour for every later value.
TEST(DashBoardGauge, AFailureToDrawIsToldOnceAndTheGaugeStaysUsable) {
  ScriptedMessageBoxes boxes;
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 300, 200), false));
  CDashBoardGaugeWnd gauge("IDR_NO_SUCH_FACE", "IDR_GAUGE_1_ARM", 180);
  ASSERT_TRUE(gauge.Create(&host, 0, QRect(0, 0, 115, 116), true));
  gauge.SetValue(10);
  gauge.SetValue(20);
  gauge.GetWidget()->grab();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().caption, "CDashBoardGaugeWnd::Render");
  EXPECT_EQ(boxes.Last().text, "last chance exception\n");
  EXPECT_EQ(boxes.Last().type & MB_ICONWARNING, MB_ICONWARNING);
  EXPECT_EQ(gauge.GetBuffer().size(), QSize(115, 116));
  EXPECT_DOUBLE_EQ(gauge.GetValue(), 20);
}
