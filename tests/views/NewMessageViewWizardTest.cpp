// The RTK set-up wizard: its steps and their checks, the radio detection, and each path end to end
// against the simulated receiver and its profile store, to the stored "RTK_Wizard" profile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell/ShellIds.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/BuildTree.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimProfileStore.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/toolkit/QtPump.h"
#include "tests/views/ViewTestSupport.h"
#include "toolkit/Controls.h"
#include "views/NewMessageViewWizard.h"

using testing::ElementsAreArray;

namespace {

using WizardView = CNewMessageViewWizard;

// The stock profiles as the build puts them beside the program.
std::filesystem::path StockFolder() { return BuildTreeFolder() / "app"; }

std::vector<std::string> FileLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

class WizardTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 900, 700), true));
    MakeView();
  }
  // A new view in the host, with no receiver yet.
  void MakeView() {
    m_view.reset();
    m_store.reset();
    m_sim.reset();
    CTVXVeviROConfigurator::DestroyInstance();
    RegisterVeviROPortDevices();
    m_view = std::make_unique<WizardView>(&m_host);
    m_view->MoveWindow(0, 0, 900, 700);
    m_view->ShowWindow(SW_SHOW);
    m_view->GetProfileDialog()->SetProgramFolder(StockFolder());
    // A reply the load waits for comes however busy the machine (one test shortens this again).
    m_view->GetProfileDialog()->SetLoadTimeout(kEventWaitMs);
    ASSERT_TRUE(RunQtUntil([&] { return m_view->GetPaneManager().FindPane(WizardView::IDP_OPERATION_MODE)->GetChild(); }))
        << "the first step never showed";
  }
  void TearDown() override {
    m_view.reset();
    m_store.reset();
    CTVXVeviROConfigurator::DestroyInstance();
  }
  void Connect() {
    m_sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    m_store = std::make_unique<CSimProfileStore>(*m_sim);
    g_strComPort = QString::fromStdString(m_sim->DevicePath());
    ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenPort(m_sim->DevicePath() + ",115200,N,KIVO,0,0", true,
                                                               RECEIVER_PORT_INDEX));
    m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  }
  bool Shown(UINT pane) {
    CDockingPane* found = m_view->GetPaneManager().FindPane(pane);
    return found && !found->IsHidden();
  }
  // The one step shown.
  UINT ShownStep() {
    UINT shown = 0;
    for (UINT id : {WizardView::IDP_OPERATION_MODE, WizardView::IDP_NETWORK, WizardView::IDP_REFERENCE, WizardView::IDP_OVERVIEW,
                    WizardView::IDP_SELECT_RADIO}) {
      if (Shown(id)) shown = shown ? 1 : id;
    }
    return shown;
  }
  void Feed(const std::string& bytes) { m_view->ProcRxMessage(MakePacket(bytes).get()); }
  void Feed(const std::vector<std::uint8_t>& bytes) { m_view->ProcRxMessage(MakePacket(bytes).get()); }
  // Step 1 with that mode; the receiver (or the Select Radio step) leads to step 2.
  void ChooseMode(int radioIndex) {
    m_view->GetStep1().CheckRadioButton(CWizardPaneWizard1::IDC_RADIO_LINEAR, CWizardPaneWizard1::IDC_RADIO_REFERENCE,
                                        CWizardPaneWizard1::IDC_RADIO_LINEAR + static_cast<UINT>(radioIndex));
    m_view->GetStep1().OnOK();
  }
  // Step 1 with the receiver connected: its radio status ends the detection and leads to step 2.
  // The loop is held back until that answer is queued, so the detection's one-second tick, queued
  // only when the loop runs, comes after it however slowly the receiver answered.
  void ChooseModeOnTheReceiver(int radioIndex) {
    const HWND view = m_view->GetSafeHwnd();
    ASSERT_TRUE(RunQtPosted());
    m_sim->HoldInput(true);
    ChooseMode(radioIndex);
    const std::size_t queued = GetQueuedMessageCount(view);
    m_sim->HoldInput(false);
    ASSERT_TRUE(WaitQueued(view, queued + 1)) << "the receiver's radio status never came";
    ASSERT_TRUE(RunQtUntil([&] { return ShownStep() == WizardView::IDP_NETWORK; })) << "step " << ShownStep() << " shown";
  }
  void ChooseNetwork(int channel, const QString& id) {
    m_view->GetStep2().GetDlgItemAs<CComboBox>(CWizardPaneWizard2::IDC_COMBO_CHANNEL)->SetCurSel(channel - 1);
    m_view->GetStep2().SetDlgItemText(CWizardPaneWizard2::IDC_EDIT_NETWORK_ID, id);
    m_view->GetStep2().OnOK();
  }
  void EnterReference(const QString& latitude, const QString& longitude, const QString& altitude) {
    m_view->GetStep3().SetDlgItemText(CWizardPaneWizard3::IDC_EDIT_LATITUDE, latitude);
    m_view->GetStep3().SetDlgItemText(CWizardPaneWizard3::IDC_EDIT_LONGITUDE, longitude);
    m_view->GetStep3().SetDlgItemText(CWizardPaneWizard3::IDC_EDIT_ALTITUDE, altitude);
    m_view->GetStep3().OnOK();
  }
  // Apply on the overview, then the load's end, waited for while the receiver answers its lines.
  QString ApplyAndWait() {
    m_view->GetStep4().OnOK();
    CConfigureWizardProfileDlg* profile = m_view->GetProfileDialog();
    EXPECT_TRUE(RunQtWhileMoving([&] { return profile->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE; },
                                 [this] { return m_sim->AnsweredSize(); }, "the bytes of the load the receiver answered"))
        << "the load never ended";
    return profile->GetStatus();
  }
  // The commands of the load as the receiver got them, the probe's left out.
  std::vector<std::string> LoadCommands() {
    std::vector<std::string> load;
    bool started = false;
    for (const std::string& line : m_sim->Commands()) {
      if (line == "[USEPROFILE]\"NONE\"") started = true;
      if (started && line != "[PING]" && line.find("ONCHANGE") == std::string::npos) load.push_back(line);
    }
    return load;
  }

  CFakeShell m_shell;
  ScriptedMessageBoxes m_boxes;
  CWnd m_host;
  std::unique_ptr<WizardView> m_view;
  std::unique_ptr<CSimReceiver> m_sim;
  std::unique_ptr<CSimProfileStore> m_store;
};

}  // namespace

TEST_F(WizardTest, TheStepsShowTheReceiversSettingsAndCheckTheNetworkId) {
  EXPECT_EQ(m_view->GetMessages(), (std::vector<std::string>{"[RTKRADIOSTATUS1B]", "[PVT1B]", "[RADIOVERSION]"}));
  EXPECT_EQ(ShownStep(), WizardView::IDP_OPERATION_MODE);
  CSimRtk::RadioStatus status;
  status.radioMode = 5;
  status.channel = 3;
  status.networkId = 1000;
  Feed(CSimRtk::BuildRadioStatus(status));
  EXPECT_EQ(m_view->GetStep1().GetDlgItemText(CWizardPaneWizard1::IDC_STATIC_CURRENT_MODE), "GPS Reference");
  EXPECT_EQ(m_view->GetStep2().GetDlgItemText(CWizardPaneWizard2::IDC_STATIC_CURRENT_CHANNEL), "3");
  EXPECT_EQ(m_view->GetStep2().GetDlgItemText(CWizardPaneWizard2::IDC_STATIC_CURRENT_NETWORK), "1000");

  // Without a receiver the radio detection ends at its first tick on the radio choice.
  ChooseMode(1);
  EXPECT_TRUE(m_view->IsWaitingForRadio());
  EXPECT_EQ(ShownStep(), 0u);
  ASSERT_TRUE(RunQtUntil([&] { return !m_view->IsWaitingForRadio(); })) << "the detection never ended";
  EXPECT_EQ(ShownStep(), WizardView::IDP_SELECT_RADIO);
  m_view->GetSelectRadio().OnOK();
  EXPECT_EQ(ShownStep(), WizardView::IDP_NETWORK);
  EXPECT_EQ(m_view->GetRadioType(), WIZARD_RADIO_FREEWAVE_900);
  EXPECT_EQ(m_view->GetOperationMode(), WIZARD_MODE_REPEATER);
  EXPECT_EQ(m_view->GetStep2().GetDlgItemText(CWizardPaneWizard2::IDC_EDIT_NETWORK_ID), "1");

  for (const char* refused : {"255", "-1", "4091"}) {
    m_boxes.Clear();
    ChooseNetwork(2, refused);
    ASSERT_EQ(m_boxes.Count(), 1u) << refused;
    EXPECT_EQ(m_boxes.Last().text,
              "The Network ID must be between 0 and 4090.  Please recheck the Network ID and try again.");
    EXPECT_EQ(ShownStep(), WizardView::IDP_NETWORK) << refused;
  }
  for (const char* accepted : {"0", "254", "256", "4090"}) {
    ChooseNetwork(14, accepted);
    EXPECT_EQ(ShownStep(), WizardView::IDP_OVERVIEW) << accepted;
    EXPECT_EQ(m_view->GetNetworkId(), QString(accepted).toInt());
    m_view->GetStep4().OnCancel();
    EXPECT_EQ(ShownStep(), WizardView::IDP_NETWORK);
  }
  EXPECT_EQ(m_view->GetRadioChannel(), 14);
  ChooseNetwork(6, "77");
  // The repeater's overview: no reference group.
  CWizardPaneWizard4& overview = m_view->GetStep4();
  EXPECT_EQ(overview.GetDlgItemText(CWizardPaneWizard4::IDC_STATIC_MODE), "Repeater");
  EXPECT_EQ(overview.GetDlgItemText(CWizardPaneWizard4::IDC_STATIC_CHANNEL), "6");
  EXPECT_EQ(overview.GetDlgItemText(CWizardPaneWizard4::IDC_STATIC_NETWORK), "77");
  EXPECT_FALSE(overview.GetDlgItem(CWizardPaneWizard4::IDC_GROUP_REFERENCE)->IsWindowVisible());
  m_view->GetStep4().OnCancel();
  m_view->GetStep2().OnCancel();
  EXPECT_EQ(ShownStep(), WizardView::IDP_OPERATION_MODE);
}

// Step 3 takes only real coordinates: "Use Current Position" waits for a valid solution, and Next
// refuses empty, non-numeric and out-of-range texts.
TEST_F(WizardTest, TheReferenceStepTakesOnlyRealCoordinates) {
  m_view->SetOperationMode(WIZARD_MODE_GPS_REFERENCE);
  m_view->GetPaneManager().ShowPane(WizardView::IDP_REFERENCE);
  m_view->GetPaneManager().ClosePane(WizardView::IDP_OPERATION_MODE);
  CWizardPaneWizard3& step = m_view->GetStep3();
  const auto useEnabled = [&] { return step.GetDlgItem(CWizardPaneWizard3::IDC_BTN_USE_CURRENT)->IsWindowEnabled() != FALSE; };
  EXPECT_EQ(step.GetDlgItemText(CWizardPaneWizard3::IDC_STATIC_LATITUDE), "41.5");
  EXPECT_FALSE(useEnabled());
  step.SendCommand(CWizardPaneWizard3::IDC_BTN_USE_CURRENT);
  EXPECT_EQ(step.GetDlgItemText(CWizardPaneWizard3::IDC_EDIT_LATITUDE), "");

  PvtValues v;
  v.navSts = 0x05;
  v.latitude = 335462400;  // 45.5 degrees in 1/2048 arc seconds
  v.longitude = -901324800;
  v.heightMm = 123456;
  v.fom = 51;
  Feed(PvtFrame(2300, 1000, v).Build());
  EXPECT_EQ(step.GetDlgItemText(CWizardPaneWizard3::IDC_STATIC_LATITUDE), "45.500000");
  EXPECT_EQ(step.GetDlgItemText(CWizardPaneWizard3::IDC_STATIC_QUALITY), "80");
  EXPECT_EQ(step.GetDlgItemAs<CProgressCtrl>(CWizardPaneWizard3::IDC_PROGRESS_QUALITY)->GetPos(), 80);
  ASSERT_TRUE(useEnabled());
  step.SetDlgItemText(CWizardPaneWizard3::IDC_EDIT_LONGITUDE, "typed");
  step.SendCommand(CWizardPaneWizard3::IDC_BTN_USE_CURRENT);
  EXPECT_EQ(step.GetDlgItemText(CWizardPaneWizard3::IDC_EDIT_LATITUDE), "45.500000");
  EXPECT_EQ(step.GetDlgItemText(CWizardPaneWizard3::IDC_EDIT_LONGITUDE), "-122.250000");
  EXPECT_EQ(step.GetDlgItemText(CWizardPaneWizard3::IDC_EDIT_ALTITUDE), "123.456001");
  // An invalid solution puts the placeholders back and the button off again.
  v.navSts = 0x04;
  Feed(PvtFrame(2300, 2000, v).Build());
  EXPECT_EQ(step.GetDlgItemText(CWizardPaneWizard3::IDC_STATIC_LATITUDE), "XXX.XXXXXX");
  EXPECT_EQ(step.GetDlgItemText(CWizardPaneWizard3::IDC_STATIC_QUALITY), "XX");
  EXPECT_FALSE(useEnabled());

  const struct {
    const char *latitude, *longitude, *altitude, *message;
  } refused[] = {
      {"", "10", "5", "Please enter the reference latitude in degrees, between -90 and 90."},
      {"XXX.XXXXXX", "10", "5", "Please enter the reference latitude in degrees, between -90 and 90."},
      {"90.5", "10", "5", "Please enter the reference latitude in degrees, between -90 and 90."},
      {"45", "-180.5", "5", "Please enter the reference longitude in degrees, between -180 and 180."},
      {"45", "1x", "5", "Please enter the reference longitude in degrees, between -180 and 180."},
      {"45", "10", "", "Please enter the reference altitude in metres, above -1000 and below 100000."},
      {"45", "10", "-1000", "Please enter the reference altitude in metres, above -1000 and below 100000."},
  };
  for (const auto& c : refused) {
    m_boxes.Clear();
    EnterReference(c.latitude, c.longitude, c.altitude);
    ASSERT_EQ(m_boxes.Count(), 1u) << c.message;
    EXPECT_EQ(m_boxes.Last().text, c.message);
    EXPECT_EQ(ShownStep(), WizardView::IDP_REFERENCE);
  }
  EnterReference("-33.5", "-0.25", "12.5");
  EXPECT_EQ(ShownStep(), WizardView::IDP_OVERVIEW);
  CWizardPaneWizard4& overview = m_view->GetStep4();
  EXPECT_EQ(overview.GetDlgItemText(CWizardPaneWizard4::IDC_STATIC_MODE), "GPS Reference");
  EXPECT_TRUE(overview.GetDlgItem(CWizardPaneWizard4::IDC_GROUP_REFERENCE)->IsWindowVisible());
  EXPECT_EQ(overview.GetDlgItemText(CWizardPaneWizard4::IDC_STATIC_LATITUDE), "-33.50000");
  EXPECT_EQ(overview.GetDlgItemText(CWizardPaneWizard4::IDC_STATIC_LONGITUDE), "-0.25000");
  EXPECT_EQ(overview.GetDlgItemText(CWizardPaneWizard4::IDC_STATIC_ALTITUDE), "12.50000");
  overview.OnCancel();
  EXPECT_EQ(ShownStep(), WizardView::IDP_REFERENCE);
}

TEST_F(WizardTest, TheRadioDetectionTakesTheReceiversRadio) {
  Connect();
  m_sim->Rtk().SetRadioKind(CSimRtk::RADIO_SATEL_869);
  ASSERT_NO_FATAL_FAILURE(ChooseModeOnTheReceiver(0));
  EXPECT_FALSE(m_view->IsWaitingForRadio());
  EXPECT_EQ(m_view->GetRadioType(), WIZARD_RADIO_SATEL_869);
  // A Refresh asks for the status once.
  ASSERT_TRUE(m_view->GetPaneManager().FindPane(WizardView::IDP_NETWORK)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  ASSERT_TRUE(m_sim->WaitReceived("[OUTPUT]RTKRADIOSTATUS1B,ONCE\r\n[OUTPUT]RTKRADIOSTATUS1B,ONCE\r\n", kEventWaitMs));
}

// Each path from the first step to the receiver's stored profile: the stock file's lines, then
// the RTK mode, the radio's network and channel, and for a reference station its position as base
// location 1; the receiver stores exactly that as "RTK_Wizard".
TEST_F(WizardTest, EachPathStoresItsRtkWizardProfile) {
  struct Path {
    int mode;
    const char* file;
    const char* rtkMode;
  };
  for (const Path& path : {Path{0, "RTK_Wizard_Linear.tpt", "[RTKMODE]ROVER,NORMAL"},
                           Path{1, "RTK_Wizard_Repeater.tpt", "[RTKMODE]ROVER,ROVERREPEATER"},
                           Path{2, "RTK_Wizard_Reference.tpt", "[RTKMODE]ABSOLUTEBASE,NORMAL"}}) {
    SCOPED_TRACE(path.file);
    MakeView();
    Connect();
    ASSERT_NO_FATAL_FAILURE(ChooseModeOnTheReceiver(path.mode));
    ChooseNetwork(3, "100");
    if (path.mode == 2) EnterReference("-0.5", "-122.25", "123.456");
    ASSERT_EQ(ShownStep(), WizardView::IDP_OVERVIEW);
    EXPECT_EQ(ApplyAndWait(), "Load completed!");
    EXPECT_FALSE(m_view->IsActive());
    EXPECT_TRUE(m_view->GetProfileDialog()->IsWindowVisible());

    std::vector<std::string> expected = FileLines(StockFolder() / path.file);
    ASSERT_GE(expected.size(), 3u);
    const std::vector<std::string> fileLines = expected;
    expected.push_back(path.rtkMode);
    expected.push_back("[FREEWAVECONFIG]100,3");
    std::vector<std::string> sent = {"[USEPROFILE]\"NONE\""};
    sent.insert(sent.end(), expected.begin(), expected.end());
    if (path.mode == 2) {
      sent.push_back("[BASETABLE]ADD,1,-0,30,0.00000,-122,15,0.00000,123.45600000");
      sent.push_back("[BASETABLE]SET,1");
    }
    sent.push_back("[PROFILE]SAVEAS,\"RTK_Wizard\"");
    EXPECT_THAT(LoadCommands(), ElementsAreArray(sent));
    // The store starts from its defaults, which the stock files set first, in their order.
    const auto stored = m_store->Profile("RTK_Wizard");
    ASSERT_TRUE(stored.has_value());
    EXPECT_THAT(*stored, ElementsAreArray(expected));
    if (path.mode == 2) {
      EXPECT_EQ(m_sim->Rtk().SelectedLocation(), 1);
      EXPECT_DOUBLE_EQ(m_sim->Rtk().Locations()[1].dLatitude, -0.5);
    } else {
      EXPECT_TRUE(m_sim->Rtk().Locations().empty());
    }
  }
}

// A step that fails ends the load before the SAVEAS: nothing incomplete is stored, and the status
// says what failed.
TEST_F(WizardTest, AFailedStepStoresNothingAndSaysWhy) {
  TempDir folder;
  const struct {
    const char* name;
    std::function<void(WizardView&)> arrange;
    const char* status;
  } cases[] = {
      {"satel radio", [](WizardView& view) { view.SetRadioType(WIZARD_RADIO_SATEL_869); },
       "RADIOS BESIDES FREEWAVE900 NOT YET SUPPORTED!!\r\nRADIO CHANNEL AND NETWORK SETTINGS NOT SAVED"},
      {"missing file", [&](WizardView& view) { view.GetProfileDialog()->SetProgramFolder(folder.Path()); },
       "Unable to open profile file "},
      {"port line at a rate the PC cannot use",
       [&](WizardView& view) {
         std::ofstream(folder.Path() / "RTK_Wizard_Linear.tpt") << "[NAVELEVMASK]12\n[PORT]1,12345,N,8,1,KIVO\n";
         view.GetProfileDialog()->SetProgramFolder(folder.Path());
       },
       "The line [PORT]1,12345,N,8,1,KIVO sets a baud rate the PC's port cannot use, so it was not sent."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeView();
    Connect();
    ASSERT_NO_FATAL_FAILURE(ChooseModeOnTheReceiver(0));
    ChooseNetwork(3, "100");
    c.arrange(*m_view);
    const QString status = ApplyAndWait();
    EXPECT_TRUE(status.startsWith(c.status)) << status.toStdString();
    EXPECT_TRUE(status.endsWith("The RTK_Wizard profile was not stored in the receiver.")) << status.toStdString();
    ReceivedSoFar(*m_sim);  // nothing the load wrote is still on its way
    for (const std::string& line : m_sim->Commands()) {
      EXPECT_EQ(line.find("SAVEAS"), std::string::npos);
      EXPECT_EQ(line.find("[PORT]"), std::string::npos);
    }
    EXPECT_FALSE(m_store->Profile("RTK_Wizard").has_value());
    EXPECT_EQ(m_view->GetProfileDialog()->GetOperation(), PROFILE_OP_NONE);
  }
}

// A "[PORT]" line for the port the PC is connected through moves the receiver's rate; the PC's
// port follows and the port dialog is told, and the load goes on at the new rate.
TEST_F(WizardTest, APortLineOfTheStockFileIsFollowed) {
  TempDir folder;
  std::ofstream(folder.Path() / "RTK_Wizard_Linear.tpt") << "[NAVELEVMASK]12\n[PORT]1,57600,N,8,1,KIVO\n[DYNAMICS]3\n";
  Connect();
  m_view->GetProfileDialog()->SetProgramFolder(folder.Path());
  ASSERT_NO_FATAL_FAILURE(ChooseModeOnTheReceiver(0));
  ChooseNetwork(3, "100");
  EXPECT_EQ(ApplyAndWait(), "Load completed!");
  // The receiver moves its rate on its thread once its answer to the line is out.
  EXPECT_TRUE(m_sim->WaitBaud(57600, kEventWaitMs)) << "the receiver never moved to 57600; it runs at " << m_sim->GetBaud();
  EXPECT_EQ(m_sim->LineBaud(), 57600);
  EXPECT_THAT(m_shell.Calls(), testing::Contains("SetConnectionBaudRate(57600)"));
  const auto stored = m_store->Profile("RTK_Wizard");
  ASSERT_TRUE(stored.has_value());
  EXPECT_THAT(*stored, testing::Contains("[FREEWAVECONFIG]100,3"));
}

// The receiver refusing the reset or the SAVEAS ends the load, and the status quotes its answer
// as it wrote it.
TEST_F(WizardTest, TheReceiversRefusalsEndTheLoad) {
  for (const auto& [refused, status] :
       {std::pair<std::string, QString>{"[USEPROFILE]",
                                        "The [PROFILE] NONE command failed!\r\nThe receiver answered: [??]USEPROFILE busy"},
        std::pair<std::string, QString>{"[PROFILE]SAVEAS",
                                        "Load Failed \r\nThe receiver answered: [??]PROFILE busy\r\nThe receiver's active "
                                        "settings are the wizard's, but they are lost at its next restart.\r\nThe "
                                        "RTK_Wizard profile was not stored in the receiver."}}) {
    SCOPED_TRACE(refused);
    MakeView();
    Connect();
    CSimProfileStore* store = m_store.get();
    m_sim->SetCommandHandler([store, refused = refused](const std::string& line) -> std::optional<std::string> {
      if (line.rfind(refused, 0) == 0) return "[??]" + refused.substr(1, refused.find(']') - 1) + " busy\r\n";
      return store->Answer(line);
    });
    ASSERT_NO_FATAL_FAILURE(ChooseModeOnTheReceiver(0));
    ChooseNetwork(3, "100");
    EXPECT_EQ(ApplyAndWait(), status);
    EXPECT_EQ(m_view->GetProfileDialog()->GetOperation(), PROFILE_OP_NONE);
    EXPECT_FALSE(m_store->Profile("RTK_Wizard").has_value());
  }
}

TEST_F(WizardTest, AReplyThatNeverComesEndsTheLoad) {
  Connect();
  ASSERT_NO_FATAL_FAILURE(ChooseModeOnTheReceiver(0));
  ChooseNetwork(3, "100");
  m_view->GetProfileDialog()->SetLoadTimeout(1500);
  // The receiver answers the probe, then nothing of the profile commands.
  m_view->GetStep4().OnOK();
  CConfigureWizardProfileDlg* profile = m_view->GetProfileDialog();
  EXPECT_EQ(profile->GetStatus(), "Loading Settings to Device...\r\nPlease Wait");
  EXPECT_FALSE(profile->GetDlgItem(IDOK)->IsWindowEnabled());
  // The load starts once the probe has ended, a tick after the receiver answered it.
  ASSERT_TRUE(RunQtUntil([&] { return profile->GetProbe().IsAnswered(); })) << "the probe was never answered";
  m_store->SetSilent(true);
  ASSERT_TRUE(RunQtUntil([&] { return profile->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE; })) << "the load never ended";
  // The load timed out on the dialog's clock; the receiver's thread may read the line later still.
  EXPECT_TRUE(m_sim->WaitReceived("[USEPROFILE]\"NONE\"\r\n", kEventWaitMs)) << "the load's first line never reached the receiver";
  EXPECT_TRUE(profile->GetStatus().startsWith("The receiver did not answer the Load operation in time."));
  EXPECT_EQ(profile->GetOperation(), PROFILE_OP_NONE);
}

TEST_F(WizardTest, ScreenshotsOfTheSteps) {
  m_view->SetOperationMode(WIZARD_MODE_GPS_REFERENCE);
  m_view->SetReferenceLatitude(45.5);
  m_view->SetReferenceLongitude(-122.25);
  m_view->SetReferenceAltitude(123.456);
  m_view->UpdateSummary();
  const struct {
    UINT pane;
    CDialog* step;
    const char* file;
  } steps[] = {{WizardView::IDP_OPERATION_MODE, &m_view->GetStep1(), "wizard_step1.png"},
               {WizardView::IDP_NETWORK, &m_view->GetStep2(), "wizard_step2.png"},
               {WizardView::IDP_REFERENCE, &m_view->GetStep3(), "wizard_step3.png"},
               {WizardView::IDP_OVERVIEW, &m_view->GetStep4(), "wizard_step4.png"},
               {WizardView::IDP_SELECT_RADIO, &m_view->GetSelectRadio(), "wizard_select_radio.png"}};
  UINT current = WizardView::IDP_OPERATION_MODE;
  for (const auto& s : steps) {
    if (s.pane != current) {
      m_view->GetPaneManager().ShowPane(s.pane);
      m_view->GetPaneManager().ClosePane(current);
      current = s.pane;
    }
    CDockingPane* pane = m_view->GetPaneManager().FindPane(s.pane);
    // Qt's own loop shows the step in its pane and lays it out.
    EXPECT_TRUE(RunQtUntil([&] {
      return pane->GetChild() == s.step && s.step->GetWidget()->width() >= s.step->MapDialogRect(QRect(0, 0, 250, 10)).width();
    })) << s.file << " never showed whole";
    ASSERT_EQ(ShownStep(), s.pane);
    ASSERT_EQ(pane->GetChild(), s.step) << s.file;
    const QImage shot = s.step->GetWidget()->grab().toImage();
    // The step is whole: its template fits, and its buttons lie inside it.
    EXPECT_GE(shot.width(), s.step->MapDialogRect(QRect(0, 0, 250, 10)).width()) << s.file;
    for (UINT id : {1u, 2u}) {
      if (CWnd* button = s.step->GetDlgItem(id)) {
        EXPECT_TRUE(s.step->GetWidget()->rect().contains(button->GetWidget()->geometry())) << s.file << " " << id;
      }
    }
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
    EXPECT_GE(colours.size(), 4) << s.file;
    EXPECT_FALSE(SaveScreenshot(shot, s.file).empty()) << s.file;
  }
}
