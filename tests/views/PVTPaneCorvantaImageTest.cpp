// The coverage-map pane: which map each satellite shows, and that the map is what the pane draws.
#include <gtest/gtest.h>

#include <QImage>

#include "toolkit/Resources.h"
#include "views/PVTPaneCorvantaImage.h"

namespace {

struct MapCase {
  int satellite;
  const char* resource;
};

}  // namespace

TEST(PVTPaneCorvantaImage, EachSatelliteShowsItsOwnMapAndOthersTheEmptyOne) {
  const MapCase cases[] = {{358, "IDR_CORVANTAMAP358"}, {402, "IDR_CORVANTAMAP402"}, {484, "IDR_CORVANTAMAP484"},
                           {525, "IDR_CORVANTAMAP525"}, {609, "IDR_CORVANTAMAP609"}, {643, "IDR_CORVANTAMAP643"},
                           {0, "IDR_CORVANTAMAPNONE"},  {400, "IDR_CORVANTAMAPNONE"}, {-1, "IDR_CORVANTAMAPNONE"},
                           {644, "IDR_CORVANTAMAPNONE"}};
  CPVTPaneCorvantaImage pane;
  EXPECT_EQ(pane.GetChannel(), 0);
  EXPECT_TRUE(pane.FormatMarkup().contains("res://IDR_CORVANTAMAPNONE"));
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.satellite);
    EXPECT_EQ(CPVTPaneCorvantaImage::MapResourceName(c.satellite), c.resource);
    pane.SetChannel(c.satellite);
    EXPECT_TRUE(pane.FormatMarkup().contains(QString("res://") + c.resource));
    // Every map exists at the size the pane is laid out for.
    EXPECT_EQ(toolkit::LoadImageResource(c.resource).size(), QSize(456, 186));
  }
}

TEST(PVTPaneCorvantaImage, PaintsTheMapCentredAndSwitchesAtOnce) {
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 600, 300), false));
  CPVTPaneCorvantaImage pane;
  ASSERT_TRUE(pane.CreatePane(&host));
  pane.MoveWindow(0, 0, 600, 300);

  // The map's centre pixel lands on the pane's centre.
  const auto centrePixel = [&](const char* resource) {
    return toolkit::LoadImageResource(resource).convertToFormat(QImage::Format_RGB32).pixel(228, 93);
  };
  ASSERT_NE(centrePixel("IDR_CORVANTAMAP484"), centrePixel("IDR_CORVANTAMAPNONE"));
  QImage shot = pane.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(300, 150), centrePixel("IDR_CORVANTAMAPNONE"));

  pane.SetChannel(484);
  shot = pane.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(300, 150), centrePixel("IDR_CORVANTAMAP484"));
  // Outside the map: the button face.
  EXPECT_EQ(shot.pixel(5, 150), ColorFromRef(GetSysColor(COLOR_BTNFACE)).rgb());
}
