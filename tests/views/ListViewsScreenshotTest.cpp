// The channel status, measurements, NMEA and raw data views playing back one log through the real
// connection manager, photographed: every pane with its caption, the cells filled and coloured.
#include <gtest/gtest.h>

#include <QTableWidget>

#include <QApplication>
#include <QHeaderView>

#include <QImage>
#include <QPainter>
#include <QSet>

#include <filesystem>
#include <fstream>
#include <functional>

#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "tests/common/ListCellShown.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/toolkit/QtPump.h"
#include "tests/views/ChannelFrames.h"
#include "tests/views/ViewTestSupport.h"
#include "views/MessageViewRawData.h"
#include "views/NewMessageViewChannelStatus.h"
#include "views/NewMessageViewMeas1b.h"
#include "views/NewMessageViewNmea.h"

namespace {

// Five epochs 1.1 s apart: channel status of GPS, GLONASS and SBAS satellites in various states,
// their measurements, NMEA sentences and the receiver's rate listing.
std::string ListViewsLog() {
  std::string log = "[OUTPUT]NMEAGGA,ONTIME,1\r\n[OUTPUT]NMEARMC,ONTIME,0.20\r\n[OUTPUT]NMEAGSV,ONCE\r\n";
  for (std::uint32_t epoch = 0; epoch < 5; ++epoch) {
    const std::uint32_t tow = 200000 + 1100 * epoch;
    std::vector<ChnlSatellite> sats;
    const std::uint8_t states[] = {24, 21, 25, 2, 23, 5, 24, 3};
    int k = 0;
    for (std::uint8_t prn : {2, 5, 9, 12, 17, 21, 25, 29}) {
      const std::uint8_t st = states[k++ % 8];
      sats.push_back({.prn = prn, .type = 0, .azimuth = static_cast<std::uint16_t>(prn * 11), .elevation = static_cast<std::uint8_t>(10 + prn * 2),
                      .channels = {{.number = prn, .code = 3, .state = st, .cn0 = static_cast<std::uint8_t>(150 + prn)},
                                   {.number = static_cast<std::uint8_t>(prn + 20), .code = 12, .state = 24, .cn0 = 140},
                                   {.number = static_cast<std::uint8_t>(prn + 40), .code = 5, .state = 21, .cn0 = 160}}});
    }
    for (std::uint8_t slot : {1, 8, 15, 22})
      sats.push_back({.prn = slot, .type = 3, .azimuth = static_cast<std::uint16_t>(slot * 15), .elevation = 40,
                      .channels = {{.number = slot, .code = 26, .state = 24, .cn0 = 170}, {.number = static_cast<std::uint8_t>(slot + 50), .code = 27, .state = 4, .cn0 = 120}}});
    sats.push_back({.prn = 131, .type = 2, .azimuth = 190, .elevation = 30, .channels = {{.number = 70, .code = 3, .state = 23, .cn0 = 150}}});
    log += ChnlStatusFrameOf(sats, tow).BuildString();

    std::vector<Meas2Block> meas;
    for (std::uint8_t prn : {2, 5, 9, 12, 17, 21}) {
      const std::uint32_t range = 2100000000u + prn * 1000000u + epoch * 37u;
      meas.push_back({.type = 0, .prn = prn, .rangeCm = range, .phase = 300 + prn, .dopplerMHz = -1500000 + prn * 1000, .cn0 = 180});
      meas.push_back({.type = 2, .prn = prn, .rangeCm = range + 250u, .phase = 700, .dopplerMHz = -1100000, .cn0 = 150});
      meas.push_back({.type = 3, .prn = prn, .rangeCm = range + 180u, .phase = 650, .dopplerMHz = -1100000, .cn0 = 160});
    }
    for (std::uint8_t slot : {1, 8}) {
      const std::uint32_t range = 2200000000u + slot * 1000000u;
      // Slot 1 on frequency channel 0, slot 8 on 6.
      const std::uint8_t index = slot == 1 ? 7 : 13;
      meas.push_back({.type = 6, .prn = slot, .rangeCm = range, .phase = 400, .dopplerMHz = 2000000, .cn0 = 170, .frequencyIndex = index});
      meas.push_back({.type = 7, .prn = slot, .rangeCm = range + 120u, .phase = 500, .dopplerMHz = 1500000, .cn0 = 150, .frequencyIndex = index});
    }
    meas.push_back({.type = 0, .prn = 131, .rangeCm = 3600000000u, .phase = 100, .dopplerMHz = 500, .cn0 = 150});
    log += Meas2Frame(meas, tow).BuildString();
    log += NmeaSentence("GPGGA,1234" + std::to_string(epoch) + ".00,4530.000,N,12215.000,W,2,12,0.9,123.4,M,-20.5,M,,");
    log += NmeaSentence("GNRMC,1234" + std::to_string(epoch) + ".00,A,4530.000,N,12215.000,W,0.1,45.0,131226,,,D");
    log += NmeaSentence("GPGSV,3,1,12,02,32,022,41,05,20,055,40,09,28,099,38,12,34,132,39");
    log += NmeaSentence("PTVXGGA,1234" + std::to_string(epoch) + ",X");
  }
  log += "[VERSION]ZELVIOR SIM RECEIVER,1.00\r\n";
  return log;
}

class ListViewsScreenshot : public testing::Test {
 protected:
  void SetUp() override {
    const std::string path = (m_dir.Path() / "views.log").string();
    std::ofstream(path, std::ios::binary) << ListViewsLog();
    ASSERT_EQ(BuildPlaybackSettingsText(path, 20, m_settings), VEVIRO_OK);
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, kWidth, kHeight), true));
  }

  // Shows and activates the view, plays the log into it until done holds, then stops.
  void PlayInto(CMessageViewBase& view, const std::string& keyword, const std::function<bool()>& done) {
    CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
    view.MoveWindow(0, 0, kWidth, kHeight);
    view.ShowWindow(SW_SHOW);
    view.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
    ASSERT_TRUE(PlayOnceSubscribed(m_settings, keyword, view.GetSafeHwnd()));
    EXPECT_TRUE(PlayedUntil(done)) << "the played log never filled the view";
    manager->CloseFileDevice();
    EXPECT_TRUE(RunQtPosted());  // what the closing posted
    view.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
  }

  // The view as the eye sees it, put together from its panes (caption and content) at their
  // places; saved under the build tree. Every pane is checked to be on the picture whole.
  QImage Shoot(CMessageViewBase& view, CDockingPaneManager& panes, std::initializer_list<UINT> ids, const char* name) {
    QWidget* widget = view.GetWidget();
    // Qt's own loop gives each pane its window and lays the docks out.
    EXPECT_TRUE(RunQtUntil([&] {
      for (UINT id : ids) {
        CDockingPane* pane = panes.FindPane(id);
        if (pane && (!pane->GetChild() || pane->Dock()->height() < 60)) return false;
      }
      return true;
    })) << name << ": the panes were never laid out";
    for (UINT id : ids) {
      CDockingPane* pane = panes.FindPane(id);
      EXPECT_NE(pane, nullptr) << id;
      if (!pane) continue;
      EXPECT_NE(pane->GetChild(), nullptr) << id;
      QWidget* dock = pane->Dock();
      const QRect at(dock->mapTo(widget, QPoint(0, 0)), dock->size());
      // The dock host keeps a frame of two pixels around its docks.
      EXPECT_TRUE(QRect(QPoint(0, 0), widget->size()).adjusted(0, 0, 2, 2).contains(at))
          << id << " at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
      EXPECT_GE(at.height(), 60) << id;
    }
    const QImage shot = widget->grab().toImage();
    const std::filesystem::path file = SaveScreenshot(shot, name);
    EXPECT_FALSE(file.empty()) << name;
    EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), QSize(kWidth, kHeight));
    return shot;
  }

  // No heading is cut: each shown column leaves its heading the room the header's style draws it
  // in, in the font the list shows.
  static void ExpectHeadingsFit(CListCtrlEx& list) {
    QTableWidget* table = list.Table();
    for (int c = 0; c < list.GetColumnCount(); ++c) {
      if (list.GetColumnWidth(c) == 0) continue;
      EXPECT_TRUE(HeadingShowsWhole(*table, c)) << table->horizontalHeaderItem(c)->text().toStdString();
    }
  }

  // No value is cut: each filled cell's text fits its cell as the item view lays it out.
  static void ExpectCellsWhole(CListCtrlEx& list, const char* name) {
    QTableWidget* table = list.Table();
    for (int row = 0; row < list.GetItemCount(); ++row)
      for (int c = 0; c < list.GetColumnCount(); ++c) {
        const QString text = list.GetItemText(row, c);
        if (text.isEmpty() || list.GetColumnWidth(c) == 0) continue;
        EXPECT_EQ(CellTextAsShown(list, row, c), text)
            << name << ", row " << row + 1 << ", under \"" << table->horizontalHeaderItem(c)->text().toStdString() << "\"";
      }
  }

  // No list is squeezed to a row or two: each shows at least five rows.
  static void ExpectRowsShown(CListCtrlEx& list) {
    QTableWidget* table = list.Table();
    EXPECT_GE(table->viewport()->height() / table->verticalHeader()->defaultSectionSize(), 5) << table->viewport()->height();
  }

  static bool HasColour(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == colour) return true;
    return false;
  }

  static constexpr int kWidth = 1100;
  static constexpr int kHeight = 700;
  CFakeShell m_shell;
  TempDir m_dir;
  std::string m_settings;
  CWnd m_host;
};

}  // namespace

TEST_F(ListViewsScreenshot, ChannelStatus) {
  CNewMessageViewChannelStatus view(&m_host);
  PlayInto(view, "[CHNLSTATUS1B]", [&] { return view.GetList(CNewMessageViewChannelStatus::LIST_SBAS).GetItemCount() == 1 &&
                                                view.GetList(CNewMessageViewChannelStatus::LIST_GPS).GetItemText(7, 0) == "29"; });
  CListCtrlEx& gps = view.GetList(CNewMessageViewChannelStatus::LIST_GPS);
  EXPECT_EQ(gps.GetItemCount(), 8);
  EXPECT_EQ(gps.GetItemText(0, 4), "LOCK");
  EXPECT_EQ(gps.GetItemText(3, 4), "SGDF");
  EXPECT_EQ(view.GetList(CNewMessageViewChannelStatus::LIST_GLONASS).GetItemText(1, 11), "BTSF");
  const QImage shot = Shoot(view, view.GetPaneManager(),
                            {CNewMessageViewChannelStatus::IDP_GPS, CNewMessageViewChannelStatus::IDP_GLONASS,
                             CNewMessageViewChannelStatus::IDP_SBAS},
                            "channel_status_view.png");
  for (int list : {CNewMessageViewChannelStatus::LIST_GPS, CNewMessageViewChannelStatus::LIST_GLONASS, CNewMessageViewChannelStatus::LIST_SBAS})
    ExpectRowsShown(view.GetList(list));
  // The state colours as painted: red, green, dark green; and the shaded columns.
  EXPECT_TRUE(HasColour(shot, qRgb(255, 0, 0)));
  EXPECT_TRUE(HasColour(shot, qRgb(0, 255, 0)));
  EXPECT_TRUE(HasColour(shot, qRgb(0, 0xA0, 0)));
  EXPECT_TRUE(HasColour(shot, qRgb(0xF5, 0xF5, 0xF5)));
}

TEST_F(ListViewsScreenshot, Measurements) {
  CNewMessageViewMeas1b view(&m_host);
  PlayInto(view, "[MEAS2B]", [&] { return view.GetSbasList().GetItemText(0, 0) == "131" && view.GetGpsList().GetItemText(5, 0) == "21"; });
  EXPECT_EQ(view.GetGpsList().GetItemText(0, 4), "2.50");
  EXPECT_EQ(view.GetGlonassList().GetItemText(1, 0), "8");
  const QImage shot = Shoot(view, view.GetPaneManager(),
                            {CNewMessageViewMeas1b::IDP_GPS, CNewMessageViewMeas1b::IDP_GLONASS, CNewMessageViewMeas1b::IDP_SBAS},
                            "measurements_view.png");
  EXPECT_TRUE(HasColour(shot, qRgb(0, 0, 0)));
  for (CListCtrlEx* list : {&view.GetGpsList(), &view.GetGlonassList(), &view.GetSbasList()}) {
    ExpectRowsShown(*list);
    ExpectHeadingsFit(*list);
  }
}

TEST_F(ListViewsScreenshot, Nmea) {
  CNewMessageViewNmea view(&m_host);
  auto row = [&](const char* id) {
    for (int r = 0; r < view.GetRowCount(); ++r)
      if (view.GetSentenceId(r) == id) return r;
    return -1;
  };
  PlayInto(view, "ALL", [&] { return view.GetSentence(row("$PTVXGGA")).startsWith("$PTVXGGA,12344"); });
  EXPECT_TRUE(view.GetSentence(row("$GPRMC")).startsWith("$GNRMC,12344"));
  // A playback's rates are the periods the log shows, not its listing; these sentences carry no
  // time of day ("12344.00"), so they show none.
  for (const char* id : {"$GPRMC", "$GPGGA", "$GPGSV"}) EXPECT_EQ(view.GetRate(row(id)), RATE_NONE) << id;
  const QImage shot = Shoot(view, view.GetPaneManager(), {CNewMessageViewNmea::IDP_SENTENCES}, "nmea_view.png");
  // The odd rows' shading.
  EXPECT_TRUE(HasColour(shot, qRgb(237, 237, 237)));
}

TEST_F(ListViewsScreenshot, RawData) {
  MessageViewRawData view(&m_host);
  PlayInto(view, "ALL", [&] { return view.GetPage().GetDisplay().GetWindowText().contains("[VERSION]"); });
  const QString text = view.GetPage().GetDisplay().GetWindowText();
  EXPECT_TRUE(text.contains("[CHNLSTATUS1B]... Len"));
  EXPECT_TRUE(text.contains("$GPGSV,3,1,12"));
  Shoot(view, view.GetPaneManager(), {MessageViewRawData::IDP_DATA_VIEW}, "raw_data_view.png");
}

// In a desktop font larger than the one the columns' widths were chosen for, every heading and
// every value of the channel status and measurement lists still shows whole.
TEST_F(ListViewsScreenshot, EveryHeadingAndValueShowsWholeInALargeDesktopFont) {
  const QFont before = QApplication::font();
  QFont large = before;
  large.setPixelSize(17);
  QApplication::setFont(large);
  {
    CNewMessageViewChannelStatus status(&m_host);
    PlayInto(status, "[CHNLSTATUS1B]", [&] { return status.GetList(CNewMessageViewChannelStatus::LIST_GPS).GetItemText(7, 0) == "29"; });
    Shoot(status, status.GetPaneManager(),
          {CNewMessageViewChannelStatus::IDP_GPS, CNewMessageViewChannelStatus::IDP_GLONASS, CNewMessageViewChannelStatus::IDP_SBAS},
          "channel_status_view_large_font.png");
    for (const auto& [list, name] : {std::pair{CNewMessageViewChannelStatus::LIST_GPS, "channel status GPS"},
                                     std::pair{CNewMessageViewChannelStatus::LIST_GLONASS, "channel status GLONASS"},
                                     std::pair{CNewMessageViewChannelStatus::LIST_SBAS, "channel status SBAS"}}) {
      ExpectHeadingsFit(status.GetList(list));
      ExpectCellsWhole(status.GetList(list), name);
    }
    status.ShowWindow(SW_HIDE);
  }
  {
    CNewMessageViewMeas1b measurements(&m_host);
    PlayInto(measurements, "[MEAS2B]", [&] { return measurements.GetSbasList().GetItemText(0, 0) == "131"; });
    Shoot(measurements, measurements.GetPaneManager(),
          {CNewMessageViewMeas1b::IDP_GPS, CNewMessageViewMeas1b::IDP_GLONASS, CNewMessageViewMeas1b::IDP_SBAS},
          "measurements_view_large_font.png");
    for (const auto& [list, name] : {std::pair{&measurements.GetGpsList(), "measurements GPS"},
                                     std::pair{&measurements.GetGlonassList(), "measurements GLONASS"},
                                     std::pair{&measurements.GetSbasList(), "measurements SBAS"}}) {
      ExpectHeadingsFit(*list);
      ExpectCellsWhole(*list, name);
    }
  }
  QApplication::setFont(before);
}
