// The PVT view playing back a log through the real connection manager, photographed.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <vector>
#include <fstream>

#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/toolkit/QtPump.h"
#include "tests/views/ViewTestSupport.h"
#include "views/NewMessageViewPvt1b.h"

namespace {

// Twenty solutions 1.1 s apart wandering a metre around 45.5 N 122.25 W, with the replies to a
// refresh in between.
std::string PvtLog() {
  std::string log = "[PROCESSRATE]1,10\r\n[ANTENNAHEIGHT]ON,1234,-5,60\r\n[CORVANTAMODE]GNSS\r\n";
  for (int i = 0; i < 20; ++i) {
    PvtValues v;
    v.navSts = 0x0F;
    // 1/2048 arc second is about 1.5 cm of latitude and 1 cm of longitude here.
    v.latitude = 335462400 + static_cast<int>(40 * std::sin(i * 0.7));
    v.longitude = -901324800 + static_cast<int>(60 * std::cos(i * 0.45));
    v.heightMm = 123456 + i * 10;
    v.geoidSeparation = -20 * 1024;
    v.latDev = 300;
    v.lonDev = 280;
    v.htDev = 700;
    v.nDop = 9;
    v.eDop = 8;
    v.uDop = 15;
    v.nVel = 100;
    v.eVel = -60;
    v.modeByte = 0x12;
    v.corrAge = 40 + i;
    v.fom = 12;
    v.timeQuality = 3;
    v.nSet = 12;
    v.eSet = -5;
    v.uSet = 30;
    v.maskFlags = 0x03;
    const auto frame = PvtFrame(2300, 100000 + 1100 * static_cast<std::uint32_t>(i), v).Build();
    log.append(frame.begin(), frame.end());
  }
  return log;
}

}  // namespace

TEST(PvtViewScreenshot, APlayedBackLogFillsThePanesAndThePlot) {
  CFakeShell shell;
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  TempDir dir;
  const std::string path = (dir.Path() / "pvt.log").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << PvtLog();
  }
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 1000, 720), true));
  CNewMessageViewPvt1b view(&host);
  view.MoveWindow(0, 0, 1000, 720);
  view.ShowWindow(SW_SHOW);
  view.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);

  // Qt's own loop runs here: it lays the panes out and shows them (each then gets its window).
  // The file waits 30 ms before each message; paused at once, it starts once the view listens.
  std::string settings;
  ASSERT_EQ(BuildPlaybackSettingsText(path, 30, settings), VEVIRO_OK);
  ASSERT_TRUE(PlayOnceSubscribed(settings, "[PVT1B]", view.GetSafeHwnd()));
  // The first solution only sets the throttle's stamp, the second is the plot's origin.
  ASSERT_TRUE(PlayedUntil([&] { return view.GetSolutionPlot().GetCount() == 18; })) << view.GetSolutionPlot().GetCount() << " solutions plotted";
  manager->CloseFileDevice();
  ASSERT_TRUE(RunQtPosted());  // what the closing posted

  EXPECT_EQ(view.GetPanePvt().m_strNavRate, "1");
  EXPECT_EQ(view.GetPanePvt().m_strMeasRate, "10");
  EXPECT_EQ(view.GetPaneAntenna().m_strPhaseCenter, "1234 mm");
  EXPECT_TRUE(view.GetPaneNavigationStatus().m_bGnssMode);
  EXPECT_EQ(view.GetPaneNavigationStatus().m_strSummary, "Nav valid/No Doppler");
  EXPECT_EQ(view.GetPaneNavigationStatus().m_strCorrectionKind, "QRX ");

  std::vector<UINT> panes;
  for (UINT id = CNewMessageViewPvt1b::IDP_PVT; id <= CNewMessageViewPvt1b::IDP_SOLID_EARTH; ++id) panes.push_back(id);
  EXPECT_EQ(PhotographPanes(view, view.GetPaneManager(), panes, "pvt_view.png").size(), QSize(1000, 720));

  // The plot's yellow marker of the newest solution is on screen.
  const QImage plot = view.GetSolutionPlot().GetWidget()->grab().toImage();
  bool yellow = false;
  for (int y = 0; y < plot.height() && !yellow; ++y)
    for (int x = 0; x < plot.width() && !yellow; ++x) yellow = plot.pixel(x, y) == qRgb(255, 255, 0);
  EXPECT_TRUE(yellow);
}
