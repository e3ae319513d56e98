// The dashboard and the sky plot view playing back a log through the real connection manager,
// photographed: every pane drawn, the gauges' arms where their values put them and the
// satellites' discs where the sky plot's table puts them.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <fstream>
#include <vector>

#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/toolkit/QtPump.h"
#include "tests/views/ViewTestSupport.h"
#include "toolkit/Controls.h"
#include "views/MessageViewDashBoard.h"
#include "views/NewMessageViewSkyPlot.h"

namespace {

// One row becomes one satellite with a single channel in the channel status; azimuth and elevation
// are whole degrees.
struct Sky {
  int prn, type, azimuth, elevation, code;
};
// Six satellites whose types and codes differ, so that the discs take more than one colour.
constexpr Sky kSatellites[] = {{5, 0, 45, 60, 1},     {12, 0, 300, 25, 1},  {21, 0, 170, 40, 1},
                               {7, 3, 250, 70, 26},   {135, 2, 100, 30, 1}, {29, 0, 10, 15, 1}};

// Copies by iterator range, so zero bytes inside a binary frame stay in the string.
std::string Frame(const FrameBuilder& f) {
  const auto bytes = f.Build();
  return std::string(bytes.begin(), bytes.end());
}

// Six seconds of a receiver moving 50 m/s north-east by north at 45.5 N 122.25 W, with its
// satellites, the correction satellites it hears, two alerts and a battery report.
std::string DashboardLog() {
  // One alert opens the log and the other closes it, so both are listed only when the playback has
  // reached the last line.
  std::string log = "[BATSTAT]EXT,1,12.6,8.1,21.5,GOOD,7.2,35.0,LOW\r\n[DBA]Antenna current low\r\n";
  for (int i = 0; i < 6; ++i) {
    // Epochs lie 1.1 s apart, from 100000 to 105500 ms.
    const auto tow = 100000 + 1100 * static_cast<std::uint32_t>(i);
    PvtValues v;
    v.navSts = 0x0D;
    // Angles are in 1/2048 of an arc second, 7372800 to the degree: 45.5 x 7372800 = 335462400,
    // and -122.25 degrees gives the longitude below.
    v.latitude = 335462400;
    v.longitude = -901324800;
    v.heightMm = 123456;
    v.geoidSeparation = -20 * 1024;
    // Velocities are scaled by 1024. North 30 and east 40 give a speed of 50 m/s and a heading of
    // atan2(40, 30) = 53.13 degrees, the numbers the gauges are checked against.
    v.nVel = 30 * 1024;
    v.eVel = 40 * 1024;
    v.nDop = 9;
    v.eDop = 8;
    v.uDop = 15;
    v.tracked = 6;
    v.modeByte = 0x12;
    v.maskFlags = 0x03;
    log += Frame(PvtFrame(2300, tow, v));
    FrameBuilder status("[CHNLSTATUS1B]");
    // The satellite count comes from the table, so a new row needs no change here, but the tests'
    // expected totals of 6 and 8 do.
    status.Version(0).Week(2300).TowMs(tow).U8(std::size(kSatellites)).U8(1).U32(0).U8(44).U8(3).U32(1234);
    for (const Sky& s : kSatellites) {
      status.U8(static_cast<std::uint8_t>(s.prn)).U8(static_cast<std::uint8_t>(s.type)).U16(static_cast<std::uint16_t>(s.azimuth));
      status.U8(static_cast<std::uint8_t>(s.elevation)).U8(0).U8(1);
      status.U8(1).U8(static_cast<std::uint8_t>(s.code)).U8(6).U8(3).U8(180).I8(0).U8(7).U8(0);
    }
    log += Frame(status);
    // The leading 2 is the number of list entries, 609 and 525; they make up the two correction
    // satellites the tests wait for. The status frame below names 609 as the channel in use.
    log += Frame(FrameBuilder("[CVSATLIST1B]").U8(2).U16(609).Double(-98.0).U8(35).U8(0).U16(525).Double(-150.0).U8(25).U8(0).Zeros(7));
    FrameBuilder cv("[CVSTATUS1B]");
    cv.Version(0).U32(609).U8(2).U8(5).Float(160.0).Float(-3.5).Float(1000).Float(20).U32(7).Float(0).U8(0);
    log += Frame(cv);
  }
  log += "[PANICA]Position jump detected\r\n";
  return log;
}

// Plays the log to the view (activated) through the file device until done() holds.
void PlayBack(CMessageViewBase& view, const std::function<bool()>& done) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  TempDir dir;
  const std::string path = (dir.Path() / "dashboard.log").string();
  {
    // The inner block closes the stream, so the whole log is on disk before the file device opens
    // it.
    std::ofstream out(path, std::ios::binary);
    out << DashboardLog();
  }
  // The view is activated before anything plays, so it is already active when the first message
  // arrives.
  view.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  std::string settings;
  ASSERT_EQ(BuildPlaybackSettingsText(path, 20, settings), VEVIRO_OK);
  ASSERT_TRUE(PlayOnceSubscribed(settings, "[PVT1B]", view.GetSafeHwnd()));
  ASSERT_TRUE(PlayedUntil(done)) << "the played log never filled the view";
  // The device is closed while the temporary directory still exists, and the events this posts are
  // run before the caller inspects the view.
  manager->CloseFileDevice();
  ASSERT_TRUE(RunQtPosted());  // what the closing posted
}

// The disc of every satellite the sky plot shows sits where its elevation and azimuth put it,
// in its group's colour.
void ExpectDiscsWhereTheTablePutsThem(CSkyPlotPaneSatelliteLocations& plot, int expected) {
  // Grabbed before the scene is read, so that painting is done by the time the discs' rectangles
  // are taken.
  const QImage picture = plot.GetWidget()->grab().toImage();
  markup::Element* content = plot.GetScene() ? plot.GetScene()->FindElementByName("Content") : nullptr;
  ASSERT_NE(content, nullptr);
  const SkyPlotSatellites& table = GetSkyPlotSatellites();
  // The scene's children and the table's entries are compared index by index, so both counts must
  // match before the loop; tracked and correction satellites share one array.
  ASSERT_EQ(static_cast<int>(content->Children().size()), expected);
  ASSERT_EQ(table.nTracked + table.nCorvanta, expected);
  const QRectF canvas = content->Rect();
  for (int i = 0; i < expected; ++i) {
    const SkyPlotSatellite& s = table.aEntries[static_cast<std::size_t>(i)];
    SCOPED_TRACE(s.nId);
    int left = 0, top = 0;
    // PlaceMarker gives a position relative to the plot's canvas, hence the canvas origin added
    // below; one pixel of tolerance absorbs rounding.
    ASSERT_TRUE(CSkyPlotPaneSatelliteLocations::PlaceMarker(s.nElevation, s.nAzimuth, plot.GetSceneSize(), left, top));
    const QRectF disc = content->Children()[static_cast<std::size_t>(i)]->Rect();
    EXPECT_NEAR(disc.left(), canvas.left() + left, 1.0);
    EXPECT_NEAR(disc.top(), canvas.top() + top, 1.0);
    // The order of the tests matters: code 26 or 27 decides first, whatever the id. Otherwise an
    // id of 5 is green, 135 orange and 609 blue.
    const QRgb colour = s.nCode == 26 || s.nCode == 27 ? qRgb(0x40, 0x80, 0x80)
                        : s.nId < 120                  ? qRgb(0x00, 0xA0, 0x00)
                        : s.nId < 320                  ? qRgb(0xFF, 0x80, 0x40)
                                                       : qRgb(0x00, 0x00, 0xFF);
    // Above the label, inside the disc.
    EXPECT_EQ(picture.pixel(static_cast<int>(disc.left()) + 10, static_cast<int>(disc.top()) + 3), colour);
  }
}

}  // namespace

TEST(DashBoardScreenshot, APlayedBackLogFillsEveryPane) {
  CFakeShell shell;
  // The satellite table is shared by the whole program, so entries left by another test would
  // upset the counts; it is emptied again at the end.
  GetSkyPlotSatellites() = {};
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 1100, 820), true));
  CMessageViewDashBoard view(&host);
  view.MoveWindow(0, 0, 1100, 820);
  view.ShowWindow(SW_SHOW);
  PlayBack(view, [&] {
    // The conditions cover different messages: the alert texts, the satellite list, the correction
    // status and the solution. Waiting for them together keeps the checks below from running on a
    // half-filled view.
    return view.GetAlertList()->GetItemCount() == 2 && GetSkyPlotSatellites().nCorvanta == 2 &&
           view.GetPaneCorvanta().GetChannel() == 609 && view.GetPaneVelocity().GetSpeedGauge().GetText() == "50.00" &&
           view.GetSkyPlot().GetScene() != nullptr;
  });
  view.GetSkyPlot().BuildScene();  // the correction satellites arrived after the last channel status

  EXPECT_EQ(PhotographPanes(view, view.GetPaneManager(),
                            {CMessageViewDashBoard::IDP_CORVANTA, CMessageViewDashBoard::IDP_PVT, CMessageViewDashBoard::IDP_VELOCITY,
                             CMessageViewDashBoard::IDP_SKYPLOT, CMessageViewDashBoard::IDP_ALERTS},
                            "dashboard_view.png")
                .size(),
            QSize(1100, 820));

  // Speed 50 m/s: 135 on the dial, the arm straight up; heading 53.13 degrees.
  const QImage velocity = view.GetPaneVelocity().GetWidget()->grab().toImage();
  // The dial gets 270 x 50 / 100 = 135, which turns the arm by 135 - 180 = -45 degrees; drawn at
  // 45 degrees, it then points to 0. (57, 58) is the middle of the 115 x 116 picture.
  const QPoint speedCentre = CPaneVelocity::SPEED_GAUGE_RECT.topLeft() + QPoint(57, 58);
  const QColor up = velocity.pixelColor(speedCentre + QPoint(0, -30));
  EXPECT_TRUE(up.red() > 180 && up.green() < 80) << up.name().toStdString();
  // The opposite side must lack the arm's colour, or a face that is red all over would pass.
  const QColor down = velocity.pixelColor(speedCentre + QPoint(0, 30));
  EXPECT_FALSE(down.red() > 180 && down.green() < 80);
  const QPoint headingCentre = CPaneVelocity::HEADING_GAUGE_RECT.topLeft() + QPoint(57, 58);
  const double a = 53.13 * M_PI / 180;
  // Image rows grow downwards, so the cosine is negated. At radius 25 the sampled offset is (19,
  // -15) after truncation.
  const QColor needle = velocity.pixelColor(headingCentre + QPoint(static_cast<int>(25 * std::sin(a)), -static_cast<int>(25 * std::cos(a))));
  EXPECT_TRUE(needle.red() > 220 && needle.green() > 170 && needle.blue() < 60) << needle.name().toStdString();
  EXPECT_EQ(view.GetPaneVelocity().GetHeadingGauge().GetText(), "53.13");

  // Six tracked satellites and two from the correction list make eight discs.
  ExpectDiscsWhereTheTablePutsThem(view.GetSkyPlot(), 8);
  // Row 0 holds the log's last line although the other alert was played first: the newest alert is
  // on top.
  EXPECT_EQ(view.GetAlertList()->GetItemText(0, 1), "[PANICA]Position jump detected");
  EXPECT_EQ(view.GetPanePvt().m_strDatum.isEmpty(), false);
  GetSkyPlotSatellites() = {};
}

TEST(SkyPlotScreenshot, APlayedBackLogPlacesEverySatellite) {
  CFakeShell shell;
  GetSkyPlotSatellites() = {};
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 900, 640), true));
  CNewMessageViewSkyPlot view(&host);
  view.MoveWindow(0, 0, 900, 640);
  view.ShowWindow(SW_SHOW);
  // This view has no gauges or alerts to wait for, so the two satellite counts alone tell that the
  // table is full.
  PlayBack(view, [&] { return GetSkyPlotSatellites().nCorvanta == 2 && GetSkyPlotSatellites().nTracked == 6; });
  EXPECT_EQ(PhotographPanes(view, view.GetPaneManager(),
                            {CNewMessageViewSkyPlot::IDP_SATELLITE_LOCATIONS, CNewMessageViewSkyPlot::IDP_CONSTELLATION},
                            "skyplot_view.png", QSize(150, 60))
                .size(),
            QSize(900, 640));
  ExpectDiscsWhereTheTablePutsThem(view.GetSkyPlot(), 8);
  // The plot is a square as large as its pane allows.
  const QRect plot = view.GetSkyPlot().GetClientRect();
  // The shorter side of the pane sets the scene's size; a pane of 500 x 400 would give 400.
  EXPECT_EQ(view.GetSkyPlot().GetSceneSize(), static_cast<unsigned>(std::min(plot.width(), plot.height())));
  GetSkyPlotSatellites() = {};
}
