// The raw data view: its pane and page, and a log played back through the real connection
// manager, shown by the page as a live receiver's traffic would be (one "[PVT1B]" a second of
// receiver time, every sentence and reply).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/toolkit/QtPump.h"
#include "tests/views/ChannelFrames.h"
#include "tests/views/ViewTestSupport.h"
#include "views/MessageViewRawData.h"

TEST(RawDataView, ThePageSitsInTheDataViewPane) {
  CFakeShell shell;
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 800, 500), true));
  MessageViewRawData view(&host);
  view.MoveWindow(0, 0, 800, 500);
  view.ShowWindow(SW_SHOW);
  CDockingPane* pane = view.GetPaneManager().FindPane(MessageViewRawData::IDP_DATA_VIEW);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetTitle(), "Data View");
  EXPECT_FALSE(pane->IsCaptionButtonVisible(DOCKPANE_BUTTON_REFRESH));
  ASSERT_TRUE(RunQtUntil([&] { return pane->GetChild() == &view.GetPage(); }));
  EXPECT_EQ(view.GetMessages(), std::vector<std::string>({"ALL"}));
  // A packet handed to the view reaches the page.
  view.ProcRxMessage(MakePacket(std::string("[PING]3\r\n")).get());
  EXPECT_EQ(view.GetPage().GetDisplay().GetWindowText(), "[PING]3\n");
}

TEST(RawDataView, APlayedBackLogShowsAsALiveReceiversTraffic) {
  CFakeShell shell;
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  TempDir dir;
  const std::string path = (dir.Path() / "raw.log").string();
  {
    // Five solutions a second for two seconds of receiver time, each followed by a sentence.
    std::ofstream out(path, std::ios::binary);
    out << "[VERSION]SIM,1.00\r\n";
    for (int i = 0; i < 10; ++i) {
      const auto frame = PvtFrame(2300, 100000 + 200 * static_cast<std::uint32_t>(i)).Build();
      out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
      out << NmeaSentence("GPGGA," + std::to_string(i));
    }
    out << "[OUTPUT]NMEAGGA,ONTIME,0.20\r\n";
  }
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 800, 500), true));
  MessageViewRawData view(&host);
  view.MoveWindow(0, 0, 800, 500);
  view.ShowWindow(SW_SHOW);
  view.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  std::string settings;
  ASSERT_EQ(BuildPlaybackSettingsText(path, 20, settings), VEVIRO_OK);
  ASSERT_TRUE(PlayOnceSubscribed(settings, "ALL", view.GetSafeHwnd()));
  // The end of the file comes last: closing the playback before it is shown would lose it.
  ASSERT_TRUE(PlayedUntil([&] { return view.GetPage().GetDisplay().GetWindowText().contains("Len4 : EOF."); }))
      << "the end of the file was never shown";
  manager->CloseFileDevice();
  ASSERT_TRUE(RunQtPosted());  // what the closing posted

  const QStringList lines = view.GetPage().GetDisplay().GetWindowText().split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(lines.front(), "[VERSION]SIM,1.00");
  EXPECT_EQ(lines.filter("$GPGGA,").size(), 10);
  EXPECT_TRUE(lines.contains(QString::fromStdString(NmeaSentence("GPGGA,9")).trimmed())) << lines.join("|").toStdString();
  // Two seconds of receiver time: one or two solutions pass the throttle, not ten.
  const int solutions = static_cast<int>(lines.filter("[PVT1B]... Len").size());
  EXPECT_GE(solutions, 1);
  EXPECT_LE(solutions, 3);
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[lines.size() - 2], "[OUTPUT]NMEAGGA,ONTIME,0.20");
  // The file device ends the file with "EOF" and its zero as raw bytes.
  EXPECT_EQ(lines.back(), "[CHAF]...Len4 : EOF.");
  view.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
}
