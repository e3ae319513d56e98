// The channel status view with frames from the test frame builder: its columns, the cells and
// colours of states and signals, rows kept and blanked across messages, the display options and
// the Refresh request at the simulated receiver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTableWidget>
#include <QTimer>

#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/PumpUntil.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/toolkit/QtPump.h"
#include "tests/views/ChannelFrames.h"
#include "tests/views/ViewTestSupport.h"
#include "views/NewMessageViewChannelStatus.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

constexpr int GPS = CNewMessageViewChannelStatus::LIST_GPS;
constexpr int GLONASS = CNewMessageViewChannelStatus::LIST_GLONASS;
constexpr int SBAS = CNewMessageViewChannelStatus::LIST_SBAS;

class ChannelStatusTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 1200, 800), false)); }

  void Feed(const std::vector<ChnlSatellite>& satellites) {
    m_view->ProcRxMessage(MakePacket(ChnlStatusFrameOf(satellites).Build()).get());
  }
  CListCtrlEx& List(int list) { return m_view->GetList(list); }
  QString Cell(int list, int row, int column) { return List(list).GetItemText(row, column); }
  // The seven cells of a signal group: CH, ST, C/No, CR, MP, AL, TM.
  std::vector<QString> Group(int list, int row, int group) {
    std::vector<QString> cells;
    for (int sub = 0; sub < 7; ++sub) cells.push_back(Cell(list, row, 3 + 7 * group + sub));
    return cells;
  }
  COLORREF Back(int list, int row, int column) {
    COLORREF text = 0, back = 0;
    List(list).GetCellColors(row, column, text, back);
    EXPECT_EQ(text, 0u);
    return back;
  }
  std::vector<QString> Prns(int list) {
    std::vector<QString> prns;
    for (int row = 0; row < List(list).GetItemCount(); ++row) prns.push_back(Cell(list, row, 0));
    return prns;
  }

  CFakeShell m_shell;
  CWnd m_host;
  std::unique_ptr<CNewMessageViewChannelStatus> m_view = std::make_unique<CNewMessageViewChannelStatus>(&m_host);
};

ChnlSatellite Gps(std::uint8_t prn, std::vector<ChnlChannel> channels = {ChnlChannel{}}) {
  return {.prn = prn, .type = 0, .azimuth = 200, .elevation = 45, .channels = std::move(channels)};
}

}  // namespace

TEST_F(ChannelStatusTest, ColumnsHeadersWidthsAndWhatIsHiddenAtStart) {
  ASSERT_EQ(List(GPS).GetColumnCount(), 38);
  ASSERT_EQ(List(GLONASS).GetColumnCount(), 31);
  ASSERT_EQ(List(SBAS).GetColumnCount(), 38);
  QStringList gpsHeaders;
  for (int c = 0; c < 12; ++c) gpsHeaders << List(GPS).Table()->horizontalHeaderItem(c)->text();
  EXPECT_EQ(gpsHeaders, QStringList({"PRN", "AZ", "EL", "CH (L1CA)", "ST", "C/No", "CR", "MP", "AL", "TM", "CH (L1P1)", "ST"}));
  EXPECT_EQ(List(GPS).Table()->horizontalHeaderItem(31)->text(), "CH (L5)");
  EXPECT_EQ(List(GLONASS).Table()->horizontalHeaderItem(24)->text(), "CH (G2P)");
  const int gpsWidths[] = {40, 40, 40, 70, 40, 50, 50, 0, 40, 40};
  for (int c = 0; c < 10; ++c) EXPECT_EQ(List(GPS).GetColumnWidth(c), gpsWidths[c]) << c;
  EXPECT_EQ(List(GLONASS).GetColumnWidth(4), 50);
  // Every MP column and the GPS and SBAS L5 groups are hidden; GLONASS G1P and G2P are shown.
  for (int list : {GPS, SBAS}) {
    for (int c = 31; c < 38; ++c) EXPECT_EQ(List(list).GetColumnWidth(c), 0) << list << " " << c;
    for (int g = 0; g < 4; ++g) EXPECT_EQ(List(list).GetColumnWidth(3 + 7 * g + 4), 0) << g;
  }
  EXPECT_EQ(List(GLONASS).GetColumnWidth(17), 70);
  EXPECT_EQ(List(GLONASS).GetColumnWidth(24), 70);
  // Shading of whole groups: 0, 2, 4 of GPS and SBAS, 0 and 1 of GLONASS.
  EXPECT_EQ(Back(GPS, 0, 3), 0xF5F5F5u);
  EXPECT_EQ(Back(GPS, 0, 10), 0xFFFFFFu);
  EXPECT_EQ(Back(SBAS, 0, 17), 0xF5F5F5u);
  EXPECT_EQ(Back(SBAS, 0, 37), 0xF5F5F5u);
  EXPECT_EQ(Back(GLONASS, 0, 16), 0xF5F5F5u);
  EXPECT_EQ(Back(GLONASS, 0, 17), 0xFFFFFFu);
  EXPECT_EQ(Back(GPS, 0, 0), 0xFFFFFFu);
}

TEST_F(ChannelStatusTest, CellsOfASatelliteTrackedOnL1AndL2C) {
  ChnlChannel ca{.number = 4, .code = 3, .state = 24, .cn0 = 181, .costas = -5, .timeout = 12, .allocation = 2, .multipath = 1};
  ChnlChannel l2c{.number = 9, .code = 5, .state = 21, .cn0 = 160, .costas = 80, .timeout = 3, .allocation = 3, .multipath = 7};
  Feed({{.prn = 17, .type = 0, .azimuth = 301, .elevation = 62, .channels = {ca, l2c}}});
  ASSERT_EQ(List(GPS).GetItemCount(), 1);
  EXPECT_EQ(Cell(GPS, 0, 0), "17");
  EXPECT_EQ(Cell(GPS, 0, 1), "301");
  EXPECT_EQ(Cell(GPS, 0, 2), "62");
  EXPECT_THAT(Group(GPS, 0, 0), ElementsAre("4", "LOCK", "45.25", "-0.05", "-", "D", "12"));
  EXPECT_THAT(Group(GPS, 0, 3), ElementsAre("9", "FRMS", "40.00", "0.80", "0", "C", "3"));
  for (int g : {1, 2, 4}) EXPECT_THAT(Group(GPS, 0, g), ElementsAre("", "", "", "", "", "", "")) << g;
  EXPECT_EQ(Back(GPS, 0, 4), 0x00A000u);
  EXPECT_EQ(Back(GPS, 0, 25), 0x00FF00u);
  EXPECT_EQ(List(GLONASS).GetItemCount(), 0);
}

TEST_F(ChannelStatusTest, EveryStateHasItsNameAndBackgroundInEachGroup) {
  struct Case {
    int state;
    const char* name;
    COLORREF back;  // 1: the group's own
  };
  const Case cases[] = {{0, "IDLE", 1},  {1, "INVD", 1},  {2, "SGDF", 0xFF},    {3, "FRQF", 0xFF},    {4, "BTSF", 0xFF},
                        {5, "WAIT", 1},  {9, "HAND", 1},  {20, "BTSP", 1},      {21, "FRMS", 0xFF00}, {22, "CSTS", 1},
                        {23, "WCDE", 0xA000}, {24, "LOCK", 0xA000}, {25, "COHY", 0xA000}, {26, "NOIS", 1}, {27, "", 0}};
  for (const Case& c : cases) {
    // One GPS satellite on every group, one GLONASS satellite on every group.
    std::vector<ChnlChannel> gps, glonass;
    for (std::uint8_t code : {3, 11, 12, 5, 7}) gps.push_back({.code = code, .state = static_cast<std::uint8_t>(c.state)});
    for (std::uint8_t code : {26, 27, 28, 29}) glonass.push_back({.code = code, .state = static_cast<std::uint8_t>(c.state)});
    Feed({Gps(5, gps), {.prn = 3, .type = 3, .channels = glonass}});
    for (int g = 0; g < 5; ++g) {
      EXPECT_EQ(Cell(GPS, 0, 4 + 7 * g), c.name) << c.state << " group " << g;
      const COLORREF own = g == 0 || g == 2 ? 0xF5F5F5 : 0xFFFFFF;
      // Without a name the cell keeps the column's shading.
      const COLORREF shade = g % 2 == 0 ? 0xF5F5F5 : 0xFFFFFF;
      EXPECT_EQ(Back(GPS, 0, 4 + 7 * g), c.back == 1 ? own : c.back == 0 ? shade : c.back) << c.state << " group " << g;
      EXPECT_EQ(Cell(GPS, 0, 5 + 7 * g), "45.00") << c.state;
    }
    for (int g = 0; g < 4; ++g) {
      EXPECT_EQ(Cell(GLONASS, 0, 4 + 7 * g), c.name) << c.state << " glonass group " << g;
      const COLORREF shade = g <= 1 ? 0xF5F5F5 : 0xFFFFFF;
      EXPECT_EQ(Back(GLONASS, 0, 4 + 7 * g), c.back == 1 ? 0xFFFFFFu : c.back == 0 ? shade : c.back) << c.state;
    }
  }
}

TEST_F(ChannelStatusTest, SignalCodesLandInTheirGroupsOrNowhere) {
  struct Case {
    std::uint8_t code;
    int gpsGroup;  // -1: not shown
    int glonassGroup;
  };
  const Case cases[] = {{0, -1, -1}, {1, -1, -1},  {2, 4, -1},   {3, 0, -1},  {4, -1, -1},  {5, 3, -1},  {6, 3, -1},
                        {7, 4, -1},  {8, 4, -1},   {9, -1, -1},  {10, -1, -1}, {11, 1, -1}, {12, 2, -1}, {13, 0, -1},
                        {13 | 0x80, 1, -1}, {14, 2, -1}, {15, 1, -1}, {16, 2, -1}, {17, 1, -1}, {18, -1, -1},
                        {25, -1, -1}, {26, -1, 0}, {27, -1, 1}, {28, -1, 2}, {29, -1, 3}, {30, -1, -1}, {127, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(CNewMessageViewChannelStatus::GpsSignalGroup(c.code), c.gpsGroup) << int(c.code);
    EXPECT_EQ(CNewMessageViewChannelStatus::GlonassSignalGroup(c.code), c.glonassGroup) << int(c.code);
  }
  // Through a message: P1Val moves code 13 to L1P1; a satellite of type 1 is never shown; codes
  // the list does not show leave the row's groups blank.
  Feed({Gps(7, {{.number = 2, .code = 13 | 0x80}, {.number = 3, .code = 4}, {.number = 6, .code = 26}}),
        {.prn = 40, .type = 1, .channels = {ChnlChannel{}}},
        {.prn = 2, .type = 3, .channels = {{.number = 8, .code = 3}, {.number = 11, .code = 27}}}});
  EXPECT_EQ(Cell(GPS, 0, 10), "2");
  for (int g : {0, 2, 3, 4}) EXPECT_EQ(Cell(GPS, 0, 3 + 7 * g), "") << g;
  EXPECT_EQ(List(GPS).GetItemCount(), 1);
  EXPECT_EQ(Cell(GLONASS, 0, 3), "");
  EXPECT_EQ(Cell(GLONASS, 0, 10), "11");
  EXPECT_EQ(Prns(SBAS).size(), 0u);
}

TEST_F(ChannelStatusTest, AGroupShowsTheChannelOfTheHighestNamedState) {
  const ChnlChannel lock{.number = 1, .code = 3, .state = 24, .cn0 = 200};
  const ChnlChannel frms{.number = 2, .code = 3, .state = 21, .cn0 = 100};
  const ChnlChannel lock2{.number = 3, .code = 3, .state = 24, .cn0 = 120};
  Feed({Gps(1, {lock, frms})});
  EXPECT_THAT(Group(GPS, 0, 0), ElementsAre("1", "LOCK", "50.00", "0.95", "+", "N", "10"));
  Feed({Gps(1, {frms, lock})});
  EXPECT_THAT(Group(GPS, 0, 0), ElementsAre("1", "LOCK", "50.00", "0.95", "+", "N", "10"));
  Feed({Gps(1, {lock, lock2})});
  EXPECT_EQ(Cell(GPS, 0, 3), "1");
  // A channel in state 30 alone: its numbers without a state.
  Feed({Gps(1, {{.number = 9, .code = 3, .state = 30, .cn0 = 44}})});
  EXPECT_THAT(Group(GPS, 0, 0), ElementsAre("9", "", "11.00", "0.95", "+", "N", "10"));
  EXPECT_EQ(Back(GPS, 0, 4), 0xF5F5F5u);
}

// A later channel without a state name used to overwrite the numbers of the group while its
// state cell still showed the earlier channel: one row mixed two channels.
TEST_F(ChannelStatusTest, EveryCellOfAGroupComesFromTheOneChosenChannel) {
  const ChnlChannel lock{.number = 1, .code = 3, .state = 24, .cn0 = 200, .costas = 90, .timeout = 5};
  const ChnlChannel unnamed{.number = 7, .code = 3, .state = 40, .cn0 = 20, .costas = -30, .timeout = 99,
                            .allocation = 3, .multipath = 1};
  Feed({Gps(12, {lock, unnamed})});
  EXPECT_THAT(Group(GPS, 0, 0), ElementsAre("1", "LOCK", "50.00", "0.90", "+", "N", "5"));
  // A named channel after an unnamed one replaces all of it, state included.
  Feed({Gps(12, {unnamed, lock})});
  EXPECT_THAT(Group(GPS, 0, 0), ElementsAre("1", "LOCK", "50.00", "0.90", "+", "N", "5"));
  // Two unnamed channels: the first one.
  Feed({Gps(12, {unnamed, {.number = 8, .code = 3, .state = 50}})});
  EXPECT_THAT(Group(GPS, 0, 0), ElementsAre("7", "", "5.00", "-0.30", "-", "C", "99"));
}

// A satellite twice in one message used to get a second row, because only rows that existed
// before the message were searched.
TEST_F(ChannelStatusTest, ASatelliteRepeatedInOneMessageKeepsOneRow) {
  Feed({Gps(3, {{.number = 1, .code = 3, .state = 21}}), Gps(3, {{.number = 2, .code = 3, .state = 24}, {.number = 5, .code = 5}})});
  ASSERT_THAT(Prns(GPS), ElementsAre("3"));
  EXPECT_EQ(Cell(GPS, 0, 3), "2");
  EXPECT_EQ(Cell(GPS, 0, 24), "5");
  // The same in a later message, when the satellite is new in it.
  Feed({Gps(3), Gps(9), Gps(9)});
  EXPECT_THAT(Prns(GPS), ElementsAre("3", "9"));
}

TEST_F(ChannelStatusTest, RowsAreKeptBlankedAndReusedAcrossMessages) {
  Feed({Gps(4), Gps(8), Gps(15)});
  EXPECT_THAT(Prns(GPS), ElementsAre("4", "8", "15"));
  // 8 vanishes: its row stays, blank, free.
  Feed({Gps(4), Gps(15)});
  EXPECT_THAT(Prns(GPS), ElementsAre("4", "", "15"));
  EXPECT_EQ(Cell(GPS, 1, 3), "");
  EXPECT_EQ(m_view->GetRowSlot(GPS, 1).nPrn, -1);
  // A newcomer of a higher number takes the free row before any row is appended.
  Feed({Gps(4), Gps(15), Gps(30)});
  EXPECT_THAT(Prns(GPS), ElementsAre("4", "30", "15"));
  Feed({Gps(4), Gps(15), Gps(30), Gps(2)});
  EXPECT_THAT(Prns(GPS), ElementsAre("4", "30", "15", "2"));
  // A message that does not decode changes nothing.
  m_view->ProcRxMessage(MakePacket(ChnlStatusFrameOf({Gps(1)}).Version(3).Build()).get());
  m_view->ProcRxMessage(MakePacket(std::string("[CHNLSTATUS1B]\x05\x00xx", 19)).get());
  EXPECT_THAT(Prns(GPS), ElementsAre("4", "30", "15", "2"));
  EXPECT_EQ(Back(GPS, 0, 4), 0x00A000u);
}

TEST_F(ChannelStatusTest, AListHoldsAtMost33Rows) {
  std::vector<ChnlSatellite> satellites;
  for (int prn = 1; prn <= 34; ++prn) satellites.push_back(Gps(static_cast<std::uint8_t>(prn)));
  Feed(satellites);
  ASSERT_EQ(List(GPS).GetItemCount(), 33);
  EXPECT_EQ(Cell(GPS, 32, 0), "33");
  // SBAS and GLONASS have their own lists.
  Feed({{.prn = 120, .type = 2, .channels = {ChnlChannel{}}}, {.prn = 24, .type = 3, .channels = {{.code = 26}}}});
  EXPECT_THAT(Prns(SBAS), ElementsAre("120"));
  EXPECT_THAT(Prns(GLONASS), ElementsAre("24"));
  EXPECT_EQ(Cell(SBAS, 0, 4), "LOCK");
}

TEST_F(ChannelStatusTest, RefreshAsksOnceAndEmptiesOnlyItsOwnList) {
  RegisterVeviROPortDevices();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  auto port = CSimReceiver::Create(CSimReceiver::Link::Pty);
  ASSERT_TRUE(manager->OpenPort(port->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  m_host.ShowWindow(SW_SHOW);
  m_view->MoveWindow(0, 0, 1200, 800);
  m_view->ShowWindow(SW_SHOW);
  Feed({Gps(4), {.prn = 5, .type = 3, .channels = {{.code = 26}}}, {.prn = 122, .type = 2, .channels = {ChnlChannel{}}}});
  CDockingPane* glonass = m_view->GetPaneManager().FindPane(CNewMessageViewChannelStatus::IDP_GLONASS);
  ASSERT_NE(glonass, nullptr);
  ASSERT_TRUE(RunQtUntil([&] { return glonass->GetChild() != nullptr; }));
  ASSERT_TRUE(glonass->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  EXPECT_EQ(ReceivedSoFar(*port), "[OUTPUT]CHNLSTATUS1B,ONCE\r\n");
  EXPECT_EQ(List(GLONASS).GetItemCount(), 0);
  EXPECT_EQ(List(GPS).GetItemCount(), 1);
  EXPECT_EQ(List(SBAS).GetItemCount(), 1);
  // The receiver's answers fill the emptied list afresh, through the connection manager (the
  // first message of a run only sets the view's once-a-second throttle).
  port->SetCommandHandler([](const std::string& line) -> std::optional<std::string> {
    if (line != "[OUTPUT]CHNLSTATUS1B,ONCE") return std::nullopt;
    const std::vector<ChnlSatellite> sats = {Gps(4), {.prn = 9, .type = 3, .channels = {{.number = 33, .code = 26}}}};
    return ChnlStatusFrameOf(sats, 5000).BuildString() + ChnlStatusFrameOf(sats, 6100).BuildString();
  });
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  ASSERT_TRUE(PumpUntil([&] { return !SubscribedDevices("[CHNLSTATUS1B]", m_view->GetSafeHwnd()).empty(); }));
  ASSERT_TRUE(glonass->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  ASSERT_TRUE(PumpUntil([&] { return List(GLONASS).GetItemCount() == 1 && Cell(GLONASS, 0, 3) == "33"; }));
  EXPECT_THAT(Prns(GLONASS), ElementsAre("9"));
  EXPECT_THAT(Prns(GPS), ElementsAre("4"));
  EXPECT_THAT(Prns(SBAS), ElementsAre(""));
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
  manager->ClosePort(RECEIVER_PORT_INDEX);
  EXPECT_TRUE(PumpPosted());  // what the closing posted
}

TEST_F(ChannelStatusTest, DisplayOptionsChooseColumnsAndGroupsForEveryList) {
  Feed({Gps(4)});
  // The dialog shows the current choices; the user turns MP on, CR and the L2 group off, then OK.
  std::vector<std::pair<QString, bool>> shown;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Channel Status - Option");
    const auto buttons = dialog->findChildren<QAbstractButton*>();
    bool firstMultipath = true, firstCostas = true;
    for (QAbstractButton* b : buttons) {
      shown.emplace_back(b->text(), b->isChecked());
      if (b->text() == "Multipath Mode (MP)" && firstMultipath) {
        b->setChecked(true);
        firstMultipath = false;
      } else if (b->text() == "Costas Ratio (CR)" && firstCostas) {
        b->setChecked(false);
        firstCostas = false;
      } else if (b->text() == "L2") {
        b->setChecked(false);
      }
    }
    for (QAbstractButton* b : buttons)
      if (b->text() == "OK") b->click();
  });
  m_view->SendMessage(WM_COMMAND, CNewMessageViewChannelStatus::ID_CHANNEL_STATUS_OPTIONS, 0);
  const std::pair<QString, bool> expected[] = {{"Normal Mode (Default)", false}, {"Evaluation Mode", false},
                                               {"Multipath Mode (MP)", false},   {"State (ST)", true},
                                               {"L5", false},                    {"G2C", true}};
  for (const auto& e : expected) EXPECT_NE(std::find(shown.begin(), shown.end(), e), shown.end()) << e.first.toStdString();
  // GPS and SBAS follow the GPS/WAAS boxes; GLONASS keeps its own.
  for (int list : {GPS, SBAS}) {
    EXPECT_EQ(m_view->GetDisplayOption(7 * list + 4), 1) << list;
    EXPECT_EQ(m_view->GetDisplayOption(7 * list + 3), 0) << list;
    EXPECT_EQ(List(list).GetColumnWidth(7), 40) << list;  // MP of L1CA shown
    EXPECT_EQ(List(list).GetColumnWidth(6), 0) << list;   // CR of L1CA hidden
    for (int c = 17; c < 24; ++c) EXPECT_EQ(List(list).GetColumnWidth(c), 0) << list << " " << c;  // L2 group
  }
  EXPECT_EQ(m_view->GetDisplayOption(23), 0);
  EXPECT_EQ(m_view->GetDisplayOption(32), 0);
  EXPECT_EQ(m_view->GetDisplayOption(11), 0);
  EXPECT_EQ(m_view->GetDisplayOption(28), 1);
  EXPECT_EQ(List(GLONASS).GetColumnWidth(7), 0);
  // The rows start afresh.
  EXPECT_EQ(List(GPS).GetItemCount(), 0);

  // Cancel changes nothing.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) b->setChecked(false);
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
      if (b->text() == "Cancel") b->click();
  });
  m_view->SendMessage(WM_COMMAND, CNewMessageViewChannelStatus::ID_CHANNEL_STATUS_OPTIONS, 0);
  EXPECT_EQ(m_view->GetDisplayOption(4), 1);
  EXPECT_EQ(m_view->GetDisplayOption(0), 1);
}
