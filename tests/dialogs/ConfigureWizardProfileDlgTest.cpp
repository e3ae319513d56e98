// The wizard's profile dialog against the simulated receiver's profile store on a pseudo-terminal:
// a stock file that cannot be loaded leaves the receiver as it was.
#include "dialogs/ConfigureWizardProfileDlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs/ConfigureCOMPortDlg.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimProfileStore.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/toolkit/QtPump.h"

namespace {

using WizardDlg = CConfigureWizardProfileDlg;

constexpr int kWizardWaitMs = 15000;
constexpr const char* kNotStored = "\r\nThe RTK_Wizard profile was not stored in the receiver.";

// What the wizard's steps chose: a reference station on channel 3 of network 100.
struct SChoices : IWizardChoices {
  int mode = WIZARD_MODE_GPS_REFERENCE;
  int GetOperationMode() const override { return mode; }
  int GetRadioType() const override { return WIZARD_RADIO_FREEWAVE_900; }
  int GetRadioChannel() const override { return 3; }
  int GetNetworkId() const override { return 100; }
  double GetReferenceLatitude() const override { return 45.5; }
  double GetReferenceLongitude() const override { return -122.25; }
  double GetReferenceAltitude() const override { return 12.5; }
};

class WizardProfileDlgTest : public TempDirTest {
 protected:
  void SetUp() override {
    RegisterVeviROPortDevices();
    manager = CTVXVeviROConfigurator::GetInstance();
    sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {});
    store = std::make_unique<CSimProfileStore>(*sim);
    ASSERT_TRUE(manager->OpenPort(sim->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
    g_strComPort = QString::fromStdString(sim->DevicePath());
    for (int mode : {WIZARD_MODE_LINEAR_CORNER, WIZARD_MODE_GPS_REFERENCE})
      tempDir.WriteFile(WizardDlg::StockFileName(mode), "[NAVELEVMASK]12\n[DYNAMICS]LAND\n");
    dialog = std::make_unique<WizardDlg>(nullptr);
    dialog->SetWizardView(&choices);
    dialog->SetProgramFolder(tempDir.Path());
  }
  void TearDown() override {
    dialog.reset();
    store.reset();
    if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
    RunQtUntil([] { return false; }, 20);
    sim.reset();
    CTVXVeviROConfigurator::DestroyInstance();
  }

  // Shows the dialog and runs its probe to the end, ticking it rather than waiting for its timer.
  void ShowAndProbe() {
    dialog->ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunQtUntil([&] { return !dialog->GetProbe().GetPingReply().empty(); }, kWizardWaitMs));
    while (dialog->GetProbe().IsProbing()) dialog->SendMessage(WM_TIMER, WizardDlg::PROBE_TIMER_ID, 0);
    ASSERT_TRUE(dialog->GetProbe().IsAnswered());
    ASSERT_TRUE(RunQtUntil([&] { return sim->Sent().find("[OK]OUTPUT\r\n[OK]OUTPUT\r\n") != std::string::npos; }, kWizardWaitMs));
  }
  // Starts the load and waits for its result.
  QString LoadAndWait() {
    dialog->LoadWizardProfile();
    EXPECT_TRUE(RunQtUntil([&] { return dialog->GetOperation() == PROFILE_OP_NONE; }, 30000)) << "the load never ended";
    return dialog->GetStatus();
  }
  // The commands of the load as the receiver got them, from the reset on.
  std::vector<std::string> LoadCommands() const {
    std::vector<std::string> load;
    bool started = false;
    for (const std::string& line : sim->Commands()) {
      started = started || line == "[USEPROFILE]\"NONE\"";
      if (started) load.push_back(line);
    }
    return load;
  }

  CFakeShell shell;
  ScriptedMessageBoxes boxes;
  SChoices choices;
  CTVXVeviROConfigurator* manager = nullptr;
  std::unique_ptr<CSimReceiver> sim;
  std::unique_ptr<CSimProfileStore> store;
  std::unique_ptr<WizardDlg> dialog;
};

}  // namespace

// The stock file is read whole before anything is sent: one that is missing or is no profile
// leaves the receiver as it was, not reset to its defaults.
TEST_F(WizardProfileDlgTest, AStockFileThatCannotBeLoadedSendsNothing) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  const std::string file = tempDir.File(WizardDlg::StockFileName(WIZARD_MODE_GPS_REFERENCE)).string();
  const struct {
    const char* name;
    std::optional<std::string> content;
    std::string status;
  } cases[] = {
      {"missing", std::nullopt, "Unable to open profile file " + file + " "},
      {"binary", binary,
       "The file " + file + " is not a profile file: it holds a byte 0x0B at offset 0, which is not text.\r\n"
       "Nothing was sent to the receiver."},
  };
  ShowAndProbe();
  const std::vector<std::string> settings = store->CurrentSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    if (c.content) tempDir.WriteFile(WizardDlg::StockFileName(WIZARD_MODE_GPS_REFERENCE), *c.content);
    EXPECT_EQ(LoadAndWait().toStdString(), c.status + kNotStored);
    EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
  }
  RunQtUntil([] { return false; }, 200);
  EXPECT_THAT(LoadCommands(), ::testing::IsEmpty());
  EXPECT_EQ(store->CurrentSettings(), settings);
}
