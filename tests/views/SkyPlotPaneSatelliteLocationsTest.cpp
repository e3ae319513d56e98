// The sky plot pane: where a satellite goes in the scene, the correction satellites' azimuth (the
// equator and the poles included), the shared satellite table and what each message does to it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QLineF>

#include <cmath>
#include <limits>
#include <map>

#include "tests/common/Readability.h"
#include "tests/common/FrameBuilder.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/views/ViewTestSupport.h"
#include "views/SkyPlotPaneSatelliteLocations.h"

namespace {

struct PlacedSatellite {
  int prn;
  int type;
  int azimuth;
  int elevation;
  int code;  // of its one channel; -1: no channel
};

std::vector<std::uint8_t> ChannelStatus(const std::vector<PlacedSatellite>& satellites, std::uint32_t towMs = 1000) {
  FrameBuilder g("[CHNLSTATUS1B]");
  g.Version(0).Week(2300).TowMs(towMs).U8(static_cast<std::uint8_t>(satellites.size())).U8(1).U32(0).U8(44).U8(3).U32(1234);
  for (const PlacedSatellite& s : satellites) {
    g.U8(static_cast<std::uint8_t>(s.prn)).U8(static_cast<std::uint8_t>(s.type)).U16(static_cast<std::uint16_t>(s.azimuth));
    g.U8(static_cast<std::uint8_t>(s.elevation)).U8(0).U8(s.code < 0 ? 0 : 2);
    if (s.code >= 0) {
      g.U8(1).U8(99).U8(6).U8(3).U8(180).I8(0).U8(7).U8(0);  // an earlier channel: not the one that counts
      g.U8(2).U8(static_cast<std::uint8_t>(s.code)).U8(6).U8(3).U8(180).I8(0).U8(7).U8(0);
    }
  }
  return g.Build();
}

struct CorvantaSatellite {
  int id;
  double longitude;
  int look;
};

std::vector<std::uint8_t> CorvantaList(const std::vector<CorvantaSatellite>& satellites) {
  FrameBuilder f("[CVSATLIST1B]");
  f.U8(static_cast<std::uint8_t>(satellites.size()));
  for (const CorvantaSatellite& s : satellites) f.U16(static_cast<std::uint16_t>(s.id)).Double(s.longitude).U8(static_cast<std::uint8_t>(s.look)).U8(0);
  while (f.BodySize() < 31) f.U8(0);  // the message is never shorter than 40 bytes
  return f.Build();
}

// A valid compact solution at a latitude and longitude in degrees.
std::vector<std::uint8_t> Position(double latitude, double longitude, bool valid = true) {
  PvtValues v;
  v.navSts = valid ? 0x0D : 0x0C;
  v.latitude = static_cast<std::int32_t>(std::lround(latitude * 3600 * 2048));
  v.longitude = static_cast<std::int32_t>(std::lround(longitude * 3600 * 2048));
  return PvtFrame(2300, 1000, v).Build();
}

class SkyPlotPaneTest : public testing::Test {
 protected:
  void SetUp() override {
    GetSkyPlotSatellites() = {};
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 500, 500), false));
  }
  void TearDown() override { GetSkyPlotSatellites() = {}; }
  void Feed(const std::vector<std::uint8_t>& frame) { m_pane.BuildSkyPlot(*MakePacket(frame)); }
  // The table's entries in order, as "id/elevation/azimuth/code".
  static std::vector<std::string> Entries() {
    const SkyPlotSatellites& t = GetSkyPlotSatellites();
    std::vector<std::string> out;
    for (int i = 0; i < t.nTracked + t.nCorvanta; ++i) {
      const SkyPlotSatellite& s = t.aEntries[static_cast<std::size_t>(i)];
      out.push_back(std::to_string(s.nId) + "/" + std::to_string(s.nElevation) + "/" + std::to_string(s.nAzimuth) + "/" +
                    std::to_string(s.nCode));
    }
    return out;
  }
  // The numbers of the scene's markers, in the order drawn.
  std::vector<std::string> Markers() const {
    std::vector<std::string> out;
    markup::Element* scene = m_pane.GetScene();
    if (!scene) return out;
    markup::Element* labels = scene->FindElementByName("Labels");
    if (!labels) return out;
    for (const auto& marker : labels->Children()) {
      QString label;
      for (const auto& child : marker->Children())
        if (child->Type() == "TextBlock") label = child->Text();
      out.push_back(label.toStdString());
    }
    return out;
  }

  CWnd m_host;
  CSkyPlotPaneSatelliteLocations m_pane;
};

}  // namespace

TEST(SkyPlotPlacement, ElevationAndAzimuthToSceneCoordinates) {
  struct Case {
    int elevation, azimuth;
    unsigned size;
    int left, top;
  };
  const Case cases[] = {
      // The disc (20 across) is centred on the point: overhead on the centre, whatever the azimuth,
      // and on the horizon ring (half a disc inside the scene's edge) on every side.
      {90, 0, 160, 70, 70},    {90, 123, 160, 70, 70},
      {0, 0, 160, 70, 0},      {0, 90, 160, 140, 70},    {0, 180, 160, 69, 140}, {0, 270, 160, 0, 69},
      {45, 90, 200, 135, 90},  {30, 45, 300, 205, 74},   {60, 225, 160, 53, 86}, {0, 359, 400, 186, 0},
  };
  constexpr int disc = static_cast<int>(CSkyPlotPaneSatelliteLocations::MARKER_SIZE);
  for (const Case& c : cases) {
    int left = -1, top = -1;
    ASSERT_TRUE(CSkyPlotPaneSatelliteLocations::PlaceMarker(c.elevation, c.azimuth, c.size, left, top));
    EXPECT_EQ(left, c.left) << c.elevation << "/" << c.azimuth;
    EXPECT_EQ(top, c.top) << c.elevation << "/" << c.azimuth;
    // The whole disc lies in the scene.
    const int size = static_cast<int>(c.size);
    EXPECT_TRUE(left >= 0 && top >= 0 && left + disc <= size && top + disc <= size) << c.elevation << "/" << c.azimuth;
  }
}

TEST(SkyPlotPlacement, CorvantaAzimuthAtTheEquatorThePolesAndBetween) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    double latitude, longitude, satellite;
    bool placed;
    int azimuth;
  };
  const Case cases[] = {
      {45, -100, -100, true, 180},     // due south of a northern receiver
      {-45, -100, -100, true, 0},      // due north of a southern one
      {45, -90, -100, true, 194},      // a little west of south
      {45, -110, -100, true, 165},     // a little east of south
      {-30, 20, 0, true, 323},      // a southern receiver looks north: west of north
      {0, -90, -100, true, 270},       // on the equator: due west
      {0, -110, -100, true, 90},       // due east
      {0, -100, -100, true, 180},      // straight overhead: no division of 0 by 0
      {-0.0, 10, 0, true, 270},
      {90, 30, 0, true, 210},          // the north pole: the formula holds
      {-90, 30, 0, true, 330},         // the south pole
      {nan, 0, 0, false, 0},
      {45, inf, 0, false, 0},
      {45, 0, nan, false, 0},
  };
  for (const Case& c : cases) {
    int azimuth = -1;
    EXPECT_EQ(CSkyPlotPaneSatelliteLocations::CorvantaAzimuth(c.latitude, c.longitude, c.satellite, azimuth), c.placed)
        << c.latitude << " " << c.longitude << " " << c.satellite;
    if (c.placed) {
      EXPECT_EQ(azimuth, c.azimuth) << c.latitude << " " << c.longitude << " " << c.satellite;
    }
  }
}

TEST_F(SkyPlotPaneTest, ChannelStatusFillsTheTrackedRunAndBuildsTheScene) {
  EXPECT_EQ(m_pane.GetScene(), nullptr);
  Feed(ChannelStatus({{5, 0, 45, 60, 1}, {7, 3, 300, 10, 26}, {133, 2, 200, 30, 1}, {9, 0, 10, 80, -1}}));
  EXPECT_THAT(Entries(), testing::ElementsAre("5/60/45/1", "7/10/300/26", "133/30/200/1", "9/80/10/0"));
  EXPECT_EQ(GetSkyPlotSatellites().nTracked, 4);
  ASSERT_NE(m_pane.GetScene(), nullptr);
  EXPECT_THAT(Markers(), testing::ElementsAre("5", "7", "133", "9"));
  // Colours: GPS green, GLONASS (code 26) teal, SBAS orange.
  const QString scene = m_pane.GetSceneMarkup();
  EXPECT_TRUE(scene.contains("Fill='#00a000'"));
  EXPECT_TRUE(scene.contains("Fill='#408080'"));
  EXPECT_TRUE(scene.contains("Fill='#ff8040'"));
  // Each disc's label carries the tooltip: id, elevation and azimuth on three lines.
  markup::Element* label = m_pane.GetScene()->FindElementByName("Labels")->Children()[2]->Children()[0].get();
  EXPECT_EQ(label->ToolTip(), "PRN 133\nElev: 30\nAzim: 200");
  // Without a window height the scene is 160 square.
  EXPECT_EQ(m_pane.GetSceneSize(), 160u);
  EXPECT_TRUE(scene.contains("<Grid Canvas.Left='86' Canvas.Top='53'"));  // satellite 5

  // A channel status without satellites empties the run and the picture.
  Feed(ChannelStatus({}));
  EXPECT_EQ(GetSkyPlotSatellites().nTracked, 0);
  EXPECT_THAT(Markers(), testing::IsEmpty());
}

TEST_F(SkyPlotPaneTest, CorrectionSatellitesNeedAPositionAndAreKeptWithinRange) {
  Feed(ChannelStatus({{5, 0, 45, 60, 1}}));
  const std::vector<CorvantaSatellite> list = {{609, -98.0, 35}, {319, -98.0, 35}, {681, -98.0, 35}, {402, -54.0, 0}, {320, -15.5, 20}};
  Feed(CorvantaList(list));  // no position yet
  EXPECT_EQ(GetSkyPlotSatellites().nCorvanta, 0);
  Feed(Position(45.0, -100.0));
  EXPECT_TRUE(m_pane.IsPositionKnown());
  Feed(CorvantaList(list));
  EXPECT_THAT(Entries(), testing::ElementsAre("5/60/45/1", "609/35/177/0", "320/20/93/0"));
  // No scene is built for positions and correction lists: the next one shows them, in blue.
  m_pane.BuildScene();
  EXPECT_THAT(Markers(), testing::ElementsAre("5", "609", "320"));
  EXPECT_TRUE(m_pane.GetSceneMarkup().contains("Fill='#0000ff'"));
  m_pane.SetShowCorvanta(false);
  m_pane.BuildScene();
  EXPECT_THAT(Markers(), testing::ElementsAre("5"));

  // A new tracked run keeps the correction run behind it.
  Feed(ChannelStatus({{5, 0, 45, 60, 1}, {6, 0, 46, 61, 1}}));
  EXPECT_THAT(Entries(), testing::ElementsAre("5/60/45/1", "6/61/46/1", "609/35/177/0", "320/20/93/0"));
  // An invalid solution forgets the position: lists change nothing until the next valid one.
  Feed(Position(45.0, -100.0, false));
  EXPECT_FALSE(m_pane.IsPositionKnown());
  Feed(CorvantaList({{643, 143, 10}}));
  EXPECT_EQ(GetSkyPlotSatellites().nCorvanta, 2);
}

TEST_F(SkyPlotPaneTest, OnTheEquatorCorrectionSatellitesArePlacedNotLost) {
  Feed(Position(0.0, -100.0));
  Feed(CorvantaList({{358, -100.0, 90}, {402, -120.0, 60}, {484, -80.0, 60}}));
  EXPECT_THAT(Entries(), testing::ElementsAre("358/90/180/0", "402/60/270/0", "484/60/90/0"));
  m_pane.BuildScene();
  EXPECT_THAT(Markers(), testing::ElementsAre("358", "402", "484"));
  // Overhead at the centre; west (402) left and east (484) right on the horizontal axis.
  EXPECT_TRUE(m_pane.GetSceneMarkup().contains("Canvas.Left='70' Canvas.Top='70'"));
  EXPECT_TRUE(m_pane.GetSceneMarkup().contains("Canvas.Left='93' Canvas.Top='70'"));
  EXPECT_TRUE(m_pane.GetSceneMarkup().contains("Canvas.Left='46' Canvas.Top='69'"));
}

TEST_F(SkyPlotPaneTest, EightyTrackedSatellitesLeaveNoRoomForCorrectionSatellites) {
  std::vector<PlacedSatellite> many;
  for (int i = 0; i < 85; ++i) many.push_back({1 + i % 119, 0, i * 4, 10 + i % 80, 1});
  Feed(Position(45, -100));
  Feed(CorvantaList({{609, -98.0, 35}}));
  EXPECT_EQ(GetSkyPlotSatellites().nCorvanta, 1);
  Feed(ChannelStatus(many));
  EXPECT_EQ(GetSkyPlotSatellites().nTracked, 80);
  EXPECT_EQ(GetSkyPlotSatellites().nCorvanta, 0);
  Feed(CorvantaList({{609, -98.0, 35}}));
  EXPECT_EQ(GetSkyPlotSatellites().nCorvanta, 0);
}

TEST_F(SkyPlotPaneTest, TheSceneFollowsTheWindowAndOtherPanesShareTheTable) {
  ASSERT_TRUE(m_pane.CreatePane(&m_host));
  m_host.ShowWindow(SW_SHOW);
  m_pane.BuildScene();
  // The window's new size gets its scene at once: no small one until the next message.
  m_pane.MoveWindow(0, 0, 400, 300);
  EXPECT_EQ(m_pane.GetSceneSize(), 300u);
  Feed(ChannelStatus({{5, 0, 90, 0, 1}}));
  EXPECT_EQ(m_pane.GetSceneSize(), 300u);
  EXPECT_TRUE(m_pane.GetSceneMarkup().contains("Canvas.Left='280' Canvas.Top='140'"));
  // Another pane (the other view's) shows the same satellites at its next scene.
  CSkyPlotPaneSatelliteLocations other;
  other.BuildScene();
  EXPECT_TRUE(other.GetSceneMarkup().contains("Text='5'"));
  // A message it cannot read changes nothing.
  ScriptedMessageBoxes boxes;
  m_pane.BuildSkyPlot(*MakePacket(std::string("[CHNLSTATUS1B]\x05\x00xx", 18)));
  EXPECT_EQ(GetSkyPlotSatellites().nTracked, 1);
  EXPECT_EQ(boxes.Count(), 0u);
}

// Satellites close together on the sky (a GLONASS disc over a GPS one, two on the same spot, a
// cluster low in the south, a pair on the horizon at the scene's edge): every number is drawn
// whole, over every disc, and no two numbers overlap; a number moved off its disc is drawn on
// its disc's colour, next to it, inside the scene.
TEST_F(SkyPlotPaneTest, CloseSatellitesKeepEveryNumberReadable) {
  ASSERT_TRUE(m_pane.CreatePane(&m_host));
  m_pane.MoveWindow(0, 0, 300, 300);
  Feed(ChannelStatus({{16, 0, 100, 40, 1},  {7, 3, 102, 41, 26},  {24, 0, 300, 60, 1},  {8, 3, 300, 60, 26},
                      {19, 0, 198, 29, 1},  {133, 2, 200, 30, 1}, {138, 2, 203, 31, 1}, {2, 0, 0, 0, 1},
                      {3, 0, 4, 1, 1},      {22, 0, 150, 45, 1}}));
  const QImage picture = m_pane.GetWidget()->grab().toImage();
  SaveScreenshot(picture, "skyplot_close_satellites.png");
  const QColor gps(0x00, 0xA0, 0x00), glonass(0x40, 0x80, 0x80), sbas(0xFF, 0x80, 0x40);
  const std::map<QString, QColor> colours = {{"16", gps},  {"7", glonass}, {"24", gps}, {"8", glonass}, {"19", gps},
                                             {"133", sbas}, {"138", sbas},  {"2", gps},  {"3", gps},     {"22", gps}};
  markup::Element* discs = m_pane.GetScene()->FindElementByName("Content");
  markup::Element* labels = m_pane.GetScene()->FindElementByName("Labels");
  ASSERT_NE(discs, nullptr);
  ASSERT_NE(labels, nullptr);
  ASSERT_EQ(labels->Children().size(), 10u);
  ASSERT_EQ(discs->Children().size(), 10u);
  const QRectF scene = discs->Rect();
  for (std::size_t i = 0; i < labels->Children().size(); ++i) {
    const markup::Element& label = *labels->Children()[i];
    const QString number = label.Children().front()->Text();
    const QRectF at = label.Rect();
    EXPECT_TRUE(scene.contains(at)) << number.toStdString() << " leaves the scene";
    // Wide enough for its number in the scene's font.
    EXPECT_GE(at.width(), QFontMetricsF(m_pane.Env().defaultFont).horizontalAdvance(number)) << number.toStdString();
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(at.intersects(labels->Children()[j]->Rect()))
          << number.toStdString() << " overlaps " << labels->Children()[j]->Children().front()->Text().toStdString();
    // On its group's colour (its disc, or a tag of that colour), next to its disc, in an ink that
    // reads there.
    const QColor behind = picture.pixelColor(QPoint(static_cast<int>(at.center().x()), static_cast<int>(at.top()) + 1));
    EXPECT_EQ(behind, colours.at(number)) << number.toStdString() << " stands on another colour";
    QRgb back = 0, ink = 0;
    const double contrast = TextContrast(picture, at.toAlignedRect(), &back, &ink);
    EXPECT_GE(contrast, kReadable) << number.toStdString() << ": " << Hex(ink) << " on " << Hex(back);
    const QRectF disc = discs->Children()[i]->Rect();
    EXPECT_LE(QLineF(at.center(), disc.center()).length(), 3.0 * disc.width()) << number.toStdString() << " is far from its disc";
  }
}
