// The coverage-map pane: which map each satellite shows, and that the map is what the pane draws;
// the dashboard's PVT pane; painting failures of both. The maps agree with the simulated receiver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

#include <stdexcept>

#include "messages/KivoCVSTATUS1B.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/simreceiver/SimCorvanta.h"
#include "tests/simreceiver/SimSky.h"
#include "tests/views/ViewTestSupport.h"
#include "toolkit/Resources.h"
#include "views/DashBoardPanes.h"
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

// The maps and the simulated receiver tell one story: each map marks its satellite where the
// receiver's satellite list puts it, and the satellite the receiver uses covers the receiver.
TEST(PVTPaneCorvantaImage, MapsAgreeWithTheSimulatedReceiversSatellites) {
  const auto map = [](int satellite) {
    return toolkit::LoadImageResource(CPVTPaneCorvantaImage::MapResourceName(satellite)).convertToFormat(QImage::Format_RGB32);
  };
  // The maps are equirectangular, from 73.5 degrees north to 73.5 south.
  const auto pixelAt = [](const QImage& image, double longitude, double latitude) {
    return image.pixel(static_cast<int>((longitude + 180) / 360 * image.width()),
                       static_cast<int>((73.5 - latitude) / 147 * image.height()));
  };
  CSimCorvanta corvanta;
  for (const CSimCorvanta::Satellite& s : corvanta.Satellites()) {
    EXPECT_EQ(pixelAt(map(s.id), s.longitude, 0), qRgb(255, 255, 255)) << "satellite " << s.id;
  }
  CKivoCVSTATUS1B status;
  const std::string frame = corvanta.Answer("[OUTPUT]CVSTATUS1B,ONCE").value_or("");
  ASSERT_TRUE(status.Decode(reinterpret_cast<const std::uint8_t*>(frame.data()), static_cast<int>(frame.size())));
  const int inUse = static_cast<int>(status.GetChannel());
  // The receiver's place is land, lit in green inside a footprint.
  EXPECT_EQ(pixelAt(map(inUse), CSimSky::CENTRE_LONGITUDE, CSimSky::CENTRE_LATITUDE), qRgb(0x4c, 0xa8, 0x4c))
      << "the receiver lies outside the footprint of satellite " << inUse;
}

// The pane made in a top-level window of its own.
class PVTPaneCorvantaImageOnAHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 600, 300), false));
    ASSERT_TRUE(pane.CreatePane(&host));
  }
  CWnd host;
  CPVTPaneCorvantaImage pane;
};

TEST_F(PVTPaneCorvantaImageOnAHost, PaintsTheMapCentredAndSwitchesAtOnce) {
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

// A pane lower than the map shows all of the map, made smaller, rather than its middle strip.
TEST_F(PVTPaneCorvantaImageOnAHost, APaneLowerThanTheMapShowsItWhole) {
  pane.MoveWindow(0, 0, 400, 93);
  const QImage shot = pane.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb face = ColorFromRef(GetSysColor(COLOR_BTNFACE)).rgb();
  QRect map;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, y) != face) map |= QRect(x, y, 1, 1);
  // Half the map's size (456 x 186), centred.
  EXPECT_NEAR(map.width(), 228, 2);
  EXPECT_NEAR(map.height(), 93, 1);
  EXPECT_NEAR(map.center().x(), 200, 2);
}

namespace {

template <typename Pane>
class CThrowingPane : public Pane {
 public:
  QString FormatMarkup() override { throw std::runtime_error("no markup"); }
};

template <typename Pane>
std::vector<std::string> PaintFailureCaptions() {
  ScriptedMessageBoxes boxes;
  CWnd host;
  EXPECT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 300, 200), false));
  CThrowingPane<Pane> pane;
  EXPECT_TRUE(pane.CreatePane(&host));
  pane.GetWidget()->grab();
  pane.GetWidget()->grab();  // still painting: each failure is told
  std::vector<std::string> captions;
  for (const auto& box : boxes.Boxes()) captions.push_back(box.caption + "|" + box.text);
  return captions;
}

}  // namespace

TEST(DashBoardPanes, PaintFailuresNameTheirPaneAndThePaneStaysUsable) {
  EXPECT_THAT(PaintFailureCaptions<CPVTPaneCorvantaImage>(),
              testing::ElementsAre("CPVTPaneCorvantaImage::OnPaint()|last chance exception\n",
                                   "CPVTPaneCorvantaImage::OnPaint()|last chance exception\n"));
  EXPECT_THAT(PaintFailureCaptions<CPanePVT1B>(),
              testing::ElementsAre("CPanePVT1B::OnPaint()|last chance exception\n", "CPanePVT1B::OnPaint()|last chance exception\n"));
}

TEST(DashBoardPanes, ThePvtPaneShowsItsPlaceholdersAndTheValuesItIsGiven) {
  CPanePVT1B pane;
  EXPECT_EQ(PaneTexts(pane), QStringList({"LAT:", QString::fromUtf8("XX°XX'XX.XXXX\""), "LON:", QString::fromUtf8("XX°XX'XX.XXXX\""),
                                          "HT:", "XX.XX m", "ALT:", "XX.XX m", "DATUM:", "n/a", "GEOID:", "n/a"}));
  // Altitude comes before height in the setter.
  pane.SetValues("a", "b", "alt", "ht", "WGS 84", "<geoid & more>");
  EXPECT_EQ(PaneTexts(pane), QStringList({"LAT:", "a", "LON:", "b", "HT:", "ht m", "ALT:", "alt m", "DATUM:", "WGS 84", "GEOID:",
                                          "<geoid & more>"}));
}
