// The RTK view: its panes' texts from radio status frames, the Radio Config pane's Apply and
// Retrieve, the base table and the self survey against the simulated receiver, and a screenshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>


#include "shell/ShellIds.h"
#include "dialogs/ConfigureBasetableDlg.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/ModalWatch.h"
#include "tests/common/PumpUntil.h"
#include "tests/toolkit/QtPump.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TestWindow.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/views/ViewTestSupport.h"
#include "views/NewMessageViewRTK.h"

namespace {

using RtkView = CNewMessageViewRTK;
using Status = CSimRtk::RadioStatus;

// The default version 1 is the layout that carries the extra correction count; version 0 is the
// first layout, which has no room for it.
std::string Frame(const Status& status, std::uint8_t version = 1) { return CSimRtk::BuildRadioStatus(status, version); }

// Reads the pane's stored texts, not its markup. Expected lists must keep this order: status,
// corrections, location, distance, direction.
QStringList BaseTexts(CRTKPaneBaseInfo& pane) {
  return {pane.m_strBaseStatus, pane.m_strSatCorrections, pane.m_strLocationNumber, pane.m_strDistance,
          pane.m_strDirection};
}

// Rows come back in list order, so a comparison checks the order of the entries as well as their
// text.
QStringList ListEntries(CRTKPaneConfigBase& pane) {
  QStringList entries;
  for (int i = 0; i < pane.BaseTable()->GetCount(); ++i) entries << pane.BaseTable()->GetText(i);
  return entries;
}

// Tests either push bytes straight into the view with Feed, or call Connect to run the whole path
// through a port to a simulated receiver and back. The first way is synchronous; the second needs
// pumping before a result can be checked.
class RtkViewTest : public testing::Test {
 protected:
  // The port devices are registered here because Connect later opens a port by its device path. If
  // the host window cannot be created, the assertion returns before a view is built on it.
  void SetUp() override {
    RegisterVeviROPortDevices();
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 1000, 700), false));
    m_view = std::make_unique<RtkView>(&m_host);
  }
  // The view goes first, while the configurator through which it subscribed still exists.
  // Destroying the singleton afterwards keeps one test's port from reaching the next.
  void TearDown() override {
    m_view.reset();
    CTVXVeviROConfigurator::DestroyInstance();
  }
  // Skips the port and the message queue: when the call returns the view has handled the packet,
  // so texts can be checked at once. The packet is a temporary that ends with this statement.
  void Feed(const std::string& bytes) { m_view->ProcRxMessage(MakePacket(bytes).get()); }
  // A receiver on the receiver port, with the view active and listening to it.
  std::unique_ptr<CSimReceiver> Connect() {
    auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    // EXPECT is used rather than ASSERT because a fatal assertion cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenPort(sim->DevicePath() + ",115200,N,KIVO,0,0", true,
                                                               RECEIVER_PORT_INDEX));
    m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
    // Without this wait a test could send its request before the view is subscribed, and the
    // receiver's answer would reach nobody.
    EXPECT_TRUE(PumpUntil([&] { return !SubscribedDevices("[BASETABLE]", m_view->GetSafeHwnd()).empty(); }));
    return sim;
  }
  CRTKPaneConfig& Config() { return m_view->GetRadioConfig(); }
  CRTKPaneConfigBase& Base() { return m_view->GetBaseConfig(); }

  // Members are destroyed in reverse order, so the shell and the message box script outlive the
  // host window and the view that may use them.
  CFakeShell m_shell;
  ScriptedMessageBoxes m_boxes;
  CWnd m_host;
  std::unique_ptr<RtkView> m_view;
};

}  // namespace

TEST_F(RtkViewTest, TheRadioStatusFillsTheTwoMarkupPanes) {
  EXPECT_EQ(m_view->GetMessages(), (std::vector<std::string>{"[RTKRADIOSTATUS1B]", "[BASETABLE]", "[SELFSURVEY]"}));
  Status s;
  s.baseStatus = 4;
  // The two counts are added for display: 7 + 2 gives the "9" expected below.
  s.satCorrections = 7;
  s.satCorrectionsExtra = 2;
  s.locationNumber = 12;
  // The distance is converted before it is shown: 10.0 times about 3.2808 (metres to feet) gives
  // "32.81". The direction is only rounded, 123.456 to "123.46".
  s.distance = 10.0f;
  s.direction = 123.456f;
  s.dataReceived = 97;
  s.connectionValid = 1;
  s.connectionKind = 2;
  Feed(Frame(s));
  EXPECT_EQ(BaseTexts(m_view->GetBaseStatus()), QStringList({"Self Survey in Progress", "9", "12", "32.81", "123.46"}));
  EXPECT_EQ(m_view->GetRadioData().m_strDataReceived, "97");
  EXPECT_EQ(m_view->GetRadioData().m_strRadioConnection, "Connected to Repeater");
  EXPECT_TRUE(m_view->GetRadioData().FormatMarkup().contains(">Data Received (%): <"));

  // A code above 8 leaves the status empty; without a valid link the connection is "N/A"; the
  // first layout has no extra correction count.
  s.baseStatus = 9;
  s.connectionValid = 0;
  // Kind 1 would name a connection if the link were valid, so "N/A" shows that the valid flag is
  // looked at before the kind.
  s.connectionKind = 1;
  Feed(Frame(s, 0));
  EXPECT_EQ(BaseTexts(m_view->GetBaseStatus()), QStringList({"", "7", "12", "32.81", "123.46"}));
  EXPECT_EQ(m_view->GetRadioData().m_strRadioConnection, "N/A");
  s.connectionValid = 1;
  // A valid link of a kind the view has no name for gives "Unknown", not "N/A".
  s.connectionKind = 5;
  Feed(Frame(s));
  EXPECT_EQ(m_view->GetRadioData().m_strRadioConnection, "Unknown");

  // A status that does not decode keeps every text as it was.
  Feed(Frame(s).substr(0, 30));
  // The count is "9" again because the last whole frame used the newer layout; the frame cut to 30
  // bytes changed nothing after it.
  EXPECT_EQ(BaseTexts(m_view->GetBaseStatus()), QStringList({"", "9", "12", "32.81", "123.46"}));
  EXPECT_EQ(m_view->GetRadioData().m_strRadioConnection, "Unknown");
}

TEST_F(RtkViewTest, RetrieveEmptiesTheRadioConfigAndTheNextStatusFillsIt) {
  auto sim = Connect();
  auto* mode = Config().GetDlgItemAs<CComboBox>(CRTKPaneConfig::IDC_COMBO_MODE);
  ASSERT_EQ(mode->GetCount(), 5);
  EXPECT_EQ(mode->GetLBText(3), "Quick Survey Base");
  // Index 2 differs from what any frame in this test selects, so a status that overwrites the
  // user's choice would show.
  mode->SetCurSel(2);
  Config().SetDlgItemText(CRTKPaneConfig::IDC_EDIT_CHANNEL, "5");
  // A status without a pending Retrieve leaves what the user typed.
  Status s;
  s.radioMode = 3;
  s.channel = 9;
  s.networkId = 1000;
  Feed(Frame(s));
  EXPECT_EQ(mode->GetCurSel(), 2);

  // The pane is emptied at once, before any answer. The pending flag then lets the next status
  // fill the fields.
  Config().SendCommand(CRTKPaneConfig::IDC_BTN_RETRIEVE);
  EXPECT_TRUE(Config().m_bRetrievePending);
  EXPECT_EQ(mode->GetCurSel(), -1);
  EXPECT_EQ(Config().GetDlgItemText(CRTKPaneConfig::IDC_EDIT_CHANNEL), "");
  // The receiver answers the request: RTK off (mode 1), channel 1, network 1.
  ASSERT_TRUE(sim->WaitReceived("[OUTPUT]RTKRADIOSTATUS1B,ONCE\r\n", kEventWaitMs));
  // The flag drops when the answer has been taken in, so it also marks the moment from which the
  // fields can be read.
  ASSERT_TRUE(PumpUntil([&] { return !Config().m_bRetrievePending; }));
  EXPECT_EQ(mode->GetCurSel(), 0);
  EXPECT_EQ(Config().GetDlgItemText(CRTKPaneConfig::IDC_EDIT_NETWORK_ID), "1");
  // Mode 3 is the linear rover entry; mode 6 clears the selection.
  Config().m_bRetrievePending = true;
  Feed(Frame(s));
  EXPECT_EQ(mode->GetCurSel(), 1);
  Config().m_bRetrievePending = true;
  // Only the selection is lost for a mode without an entry; channel and network are still filled
  // from the same frame.
  s.radioMode = 6;
  Feed(Frame(s));
  EXPECT_EQ(mode->GetCurSel(), -1);
  EXPECT_EQ(Config().GetDlgItemText(CRTKPaneConfig::IDC_EDIT_CHANNEL), "9");
  EXPECT_EQ(Config().GetDlgItemText(CRTKPaneConfig::IDC_EDIT_NETWORK_ID), "1000");
}

TEST_F(RtkViewTest, ApplyChecksItsFieldsAndSendsBothLinesInOneGo) {
  auto sim = Connect();
  auto* mode = Config().GetDlgItemAs<CComboBox>(CRTKPaneConfig::IDC_COMBO_MODE);
  // Each row has one bad field, mostly just outside its range: 15 for a limit of 14, 4091 and 0
  // for 1 to 4090. The network rows use channel 14, so getting the network message also shows that
  // the highest channel is accepted.
  const struct {
    int mode;
    const char *channel, *network, *message;
  } refused[] = {
      {-1, "3", "100", "Please select a receiver mode as a value from 0 to 4."},
      {3, "15", "100", "Please select a channel as a value from 1 to 14."},
      {3, "abc", "100", "Please select a channel as a value from 1 to 14."},
      {3, "14", "4091", "Please select a network Id as a value from 1 to 4090."},
      {3, "14", "0", "Please select a network Id as a value from 1 to 4090."},
  };
  for (const auto& c : refused) {
    mode->SetCurSel(c.mode);
    Config().SetDlgItemText(CRTKPaneConfig::IDC_EDIT_CHANNEL, c.channel);
    Config().SetDlgItemText(CRTKPaneConfig::IDC_EDIT_NETWORK_ID, c.network);
    // Cleared for each row, so that a count of 1 means exactly one message for this refusal.
    m_boxes.Clear();
    Config().OnOK();
    ASSERT_EQ(m_boxes.Count(), 1u) << c.message;
    EXPECT_EQ(m_boxes.Last().text, c.message);
  }
  mode->SetCurSel(3);
  Config().SetDlgItemText(CRTKPaneConfig::IDC_EDIT_CHANNEL, "3");
  Config().SetDlgItemText(CRTKPaneConfig::IDC_EDIT_NETWORK_ID, "100");
  Config().OnOK();
  ASSERT_TRUE(sim->WaitReceived("NORMAL\r\n", kEventWaitMs));
  // The exact comparison covers the refused attempts too: had one of them sent anything, it would
  // stand in front of these two lines. The wait above is for the end of the second line, so both
  // are complete.
  EXPECT_EQ(sim->Received(), "[FREEWAVECONFIG]100,3\r\n[RTKMODE]RELATIVEBASE,NORMAL\r\n");
  // Receiving the text and acting on it are separate steps in the receiver. The mode line comes
  // second, so once the mode is set the network and channel from the first line are set as well.
  ASSERT_TRUE(PumpUntil([&] { return sim->Rtk().RtkMode() == "RELATIVEBASE,NORMAL"; }));
  EXPECT_EQ(sim->Rtk().NetworkId(), 100);
  EXPECT_EQ(sim->Rtk().Channel(), 3);
}

TEST_F(RtkViewTest, TheBaseTableIsListedPickedAndDeleted) {
  auto sim = Connect();
  sim->Rtk().AddLocation(3, {51.5, -1.25, 80});
  sim->Rtk().AddLocation(7, {0, 0, 5});
  // A row the receiver never sent shows that Retrieve empties the list itself, before the answer
  // arrives.
  Base().BaseTable()->AddString("stale");
  Base().SendCommand(CRTKPaneConfigBase::IDC_BTN_RETRIEVE_LIST);
  EXPECT_EQ(Base().BaseTable()->GetCount(), 0);
  // The empty slot the receiver lists (all zeros) is left out; a zero position at height 5 is not
  // empty.
  ASSERT_TRUE(PumpUntil([&] { return Base().BaseTable()->GetCount() == 2; }));
  // No more entries come: the receiver sent the whole list at once, and a line it sends after it
  // reaches this thread behind the view's copies of the list.
  TestWindow marker;
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->SubscribePort("[LISTED]", marker.Handle(), RECEIVER_PORT_INDEX));
  sim->Send("[LISTED]\r\n");
  ASSERT_TRUE(PumpUntil([&] { return marker.Count(WM_TVX_RX_PACKET) == 1; })) << "the line behind the list never came";
  EXPECT_EQ(ListEntries(Base()), QStringList({"3: 51.50000000,-1.25000000,80.0000", "7: 0.00000000,0.00000000,5.0000"}));

  // Nothing selected: nothing sent.
  Base().SendCommand(CRTKPaneConfigBase::IDC_BTN_PICK);
  Base().BaseTable()->SetCurSel(0);
  Base().SendCommand(CRTKPaneConfigBase::IDC_BTN_PICK);
  ASSERT_TRUE(PumpUntil([&] { return sim->Rtk().SelectedLocation() == 3; }));
  Base().BaseTable()->SetCurSel(1);
  // The row leaves the list at once, without waiting for the receiver; the receiver's own table is
  // checked separately by pumping.
  Base().SendCommand(CRTKPaneConfigBase::IDC_BTN_DELETE);
  EXPECT_EQ(ListEntries(Base()), QStringList({"3: 51.50000000,-1.25000000,80.0000"}));
  ASSERT_TRUE(PumpUntil([&] { return sim->Rtk().Locations().count(7) == 0; }));
  // The number sent is the one in front of the colon, not the row index: row 1 gives DELETE,7. The
  // Pick without a selection has left no command here.
  EXPECT_THAT(sim->Commands(), testing::ElementsAre("[BASETABLE]LIST", "[BASETABLE]SET,3", "[BASETABLE]DELETE,7"));

  // An entry whose location is not a number of the table (the text came from the receiver) is
  // never sent back: the user is told, and it stays listed.
  for (const char* entry : {"1,[RESET]: 1,2,3", "0: 1,2,3", "201: 1,2,3", "abc: 1,2,3"}) {
    // The four entries are a number followed by other text, the values 0 and 201 on either side of
    // the range 1 to 200, and a word.
    Base().BaseTable()->ResetContent();
    Base().BaseTable()->AddString(entry);
    Base().BaseTable()->SetCurSel(0);
    m_boxes.Clear();
    Base().SendCommand(CRTKPaneConfigBase::IDC_BTN_PICK);
    Base().SendCommand(CRTKPaneConfigBase::IDC_BTN_DELETE);
    // One message for Pick and one for Delete.
    EXPECT_EQ(m_boxes.Count(), 2u) << entry;
    EXPECT_EQ(Base().BaseTable()->GetCount(), 1) << entry;
  }
  EXPECT_EQ(ReceivedSoFar(*sim), "[BASETABLE]LIST\r\n[BASETABLE]SET,3\r\n[BASETABLE]DELETE,7\r\n");
}

TEST_F(RtkViewTest, ADoubleClickOpensTheEditorWithTheEntrysPieces) {
  // Of the three lines only the first makes a row: 13 is an empty slot with all zeros, and 14
  // lacks its remaining fields. The numbers are listed as they were sent, without padding.
  Feed("[BASETABLE]ENTRY 12 51.5 -1.25 80\r\n");
  Feed("[BASETABLE]ENTRY 13 0 0 0\r\n");
  Feed("[BASETABLE]ENTRY 14 0\r\n");
  ASSERT_EQ(ListEntries(Base()), QStringList({"12: 51.5,-1.25,80"}));
  Base().BaseTable()->SetCurSel(0);
  QStringList seen;
  // The double click below does not return until the editor closes, so the fields must be read
  // from this callback while the modal loop runs.
  CModalWatch watch(5, [&](QWidget* modal) {
    auto* editor = modal ? dynamic_cast<CConfigureBasetableDlg*>(CWnd::FromWidget(modal)) : nullptr;
    if (!editor) return;
    watch.Stop();
    for (UINT id : {CConfigureBasetableDlg::IDC_EDIT_LOCATION, CConfigureBasetableDlg::IDC_EDIT_LATITUDE,
                    CConfigureBasetableDlg::IDC_EDIT_LONGITUDE, CConfigureBasetableDlg::IDC_EDIT_ALTITUDE}) {
      seen << editor->GetDlgItemText(id);
    }
    // Closing the editor lets the SendMessage below return; without it the test would hang.
    editor->OnCancel();
  });
  Base().GetWidget()->show();
  m_view->GetWidget()->show();
  Base().SendMessage(WM_COMMAND, MAKEWPARAM(CRTKPaneConfigBase::IDC_LIST_BASE_TABLE, LBN_DBLCLK), 0);
  // The row is split at the colon and the commas without trimming, so the latitude keeps the blank
  // that follows the colon.
  EXPECT_EQ(seen, QStringList({"12", " 51.5", "-1.25", "80"}));
  // Cancel does not re-read the table.
  EXPECT_EQ(Base().BaseTable()->GetCount(), 1);
}

TEST_F(RtkViewTest, TheSurveyStateDrivesItsControlsAndStartIsChecked) {
  auto sim = Connect();
  const auto enabled = [&](UINT id) { return Base().GetDlgItem(id)->IsWindowEnabled() != FALSE; };
  EXPECT_EQ(Base().GetDlgItemText(CRTKPaneConfigBase::IDC_STATIC_SURVEY_TIME), "");
  m_boxes.Clear();
  Base().SendCommand(CRTKPaneConfigBase::IDC_BTN_START_SURVEY);
  ASSERT_EQ(m_boxes.Count(), 1u);
  EXPECT_EQ(m_boxes.Last().text, "Please enter a storage location in the range 1 to 200");
  Base().SetDlgItemText(CRTKPaneConfigBase::IDC_EDIT_SURVEY_LOCATION, "9");
  Base().SendCommand(CRTKPaneConfigBase::IDC_BTN_START_SURVEY);
  ASSERT_TRUE(sim->WaitReceived("[SELFSURVEY]START,9,86400\r\n", kEventWaitMs));
  // The receiver has taken the start once it has answered it; only then is its state ours to set.
  ASSERT_TRUE(PumpUntil([&] { return sim->Sent().find("[OK]SELFSURVEY\r\n") != std::string::npos; }));

  // The pane's Refresh asks for the radio status and the survey state in one text.
  sim->Rtk().SetSurvey(true, 9, 3725);
  ASSERT_TRUE(m_view->GetPaneManager().FindPane(RtkView::IDP_BASE_STATUS)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  ASSERT_TRUE(sim->WaitReceived("[OUTPUT]RTKRADIOSTATUS1B,ONCE\r\n[SELFSURVEY]\r\n", kEventWaitMs));
  ASSERT_TRUE(PumpUntil([&] { return Base().GetDlgItemText(CRTKPaneConfigBase::IDC_STATIC_SURVEY_TIME) == "1:02:05"; }));
  EXPECT_FALSE(enabled(CRTKPaneConfigBase::IDC_BTN_START_SURVEY));
  EXPECT_TRUE(enabled(CRTKPaneConfigBase::IDC_BTN_CANCEL_SURVEY));
  EXPECT_FALSE(enabled(CRTKPaneConfigBase::IDC_EDIT_SURVEY_LOCATION));
  // No further wait is needed: the radio status was requested ahead of the survey state, and the
  // survey's answer is already on screen.
  EXPECT_EQ(m_view->GetBaseStatus().m_strBaseStatus, "Self Survey in Progress");

  Base().SendCommand(CRTKPaneConfigBase::IDC_BTN_CANCEL_SURVEY);
  // The end of the survey is fed by hand, so the controls can be checked at once instead of after
  // the receiver's reply.
  Feed("[SELFSURVEY]OFF\r\n");
  EXPECT_TRUE(enabled(CRTKPaneConfigBase::IDC_BTN_START_SURVEY));
  EXPECT_FALSE(enabled(CRTKPaneConfigBase::IDC_BTN_CANCEL_SURVEY));
  EXPECT_EQ(Base().GetDlgItemText(CRTKPaneConfigBase::IDC_STATIC_SURVEY_TIME), "");
  // Enter and Escape do nothing in the base pane.
  Base().OnOK();
  Base().OnCancel();
  ASSERT_TRUE(sim->WaitReceived("[SELFSURVEY]CANCEL\r\n", kEventWaitMs));
}

TEST(RtkViewScreenshot, TheFourPanesShowTheirContent) {
  CFakeShell shell;
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 1000, 720), true));
  CNewMessageViewRTK view(&host);
  view.MoveWindow(0, 0, 1000, 720);
  view.ShowWindow(SW_SHOW);
  view.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  Status s;
  s.baseStatus = 1;
  s.satCorrections = 8;
  s.locationNumber = 3;
  s.distance = 152.4f;
  s.direction = 271.5f;
  s.dataReceived = 99;
  s.connectionValid = 1;
  s.connectionKind = 1;
  view.ProcRxMessage(MakePacket(CSimRtk::BuildRadioStatus(s)).get());
  view.ProcRxMessage(MakePacket(std::string("[BASETABLE]ENTRY 3 45.50000000 -122.25000000 123.4560\r\n")).get());
  view.ProcRxMessage(MakePacket(std::string("[SELFSURVEY]ON,4,0,3725\r\n")).get());
  const QImage shot = PhotographPanes(view, view.GetPaneManager(),
                                      {RtkView::IDP_RADIO_DATA, RtkView::IDP_RADIO_CONFIG, RtkView::IDP_BASE_CONFIG,
                                       RtkView::IDP_BASE_STATUS},
                                      "rtk_view.png");
  EXPECT_EQ(shot.size(), QSize(1000, 720));
  // Every button of the two dialog panes lies whole inside its pane.
  for (CDialog* pane : {static_cast<CDialog*>(&view.GetRadioConfig()), static_cast<CDialog*>(&view.GetBaseConfig())}) {
    const QRect inside = pane->GetWidget()->rect();
    // Each id is tried on both panes, and one that a pane does not have is skipped by the null
    // check.
    for (UINT id : {1u, 1484u, 4058u, 4059u, 4060u, 4063u, 4064u}) {
      if (CWnd* button = pane->GetDlgItem(id)) {
        // A widget's geometry is given in its parent's coordinates, so it is compared with the
        // pane's own rectangle, which starts at 0,0.
        EXPECT_TRUE(inside.contains(button->GetWidget()->geometry())) << id;
      }
    }
  }
  // No Retrieve was pending when the status frame came in, so it must not have selected a mode.
  EXPECT_EQ(view.GetRadioConfig().GetDlgItemAs<CComboBox>(CRTKPaneConfig::IDC_COMBO_MODE)->GetCurSel(), -1);
}
