// The wizard's profile dialog against the simulated receiver's profile store on a pseudo-terminal:
// the profile is stored only when the receiver took every line, and a stock file that cannot be
// loaded leaves the receiver as it was.
#include "dialogs/ConfigureWizardProfileDlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/dialogs/ProfileStoreFixture.h"
#include "tests/toolkit/QtPump.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using WizardDlg = CConfigureWizardProfileDlg;

constexpr const char* kNotStored = "\r\nThe RTK_Wizard profile was not stored in the receiver.";
constexpr const char* kPartlyChanged =
    "\r\nThe receiver's active settings were reset to its defaults and partly changed by the wizard's lines. To "
    "return to a known state, run the wizard again, or use one of the receiver's stored profiles (View/Edit Profile).";
constexpr const char* kCheckCables = "\r\nPlease check power and cables and try again";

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

class WizardProfileDlgTest : public ProfileStoreTest {
 protected:
  void SetUp() override {
    ProfileStoreTest::SetUp();
    for (int mode : {WIZARD_MODE_LINEAR_CORNER, WIZARD_MODE_GPS_REFERENCE})
      tempDir.WriteFile(WizardDlg::StockFileName(mode), "[NAVELEVMASK]12\n[DYNAMICS]LAND\n");
    dialog = std::make_unique<WizardDlg>(nullptr);
    dialog->SetWizardView(&choices);
    dialog->SetProgramFolder(tempDir.Path());
  }
  void DropDialog() override { dialog.reset(); }
  void ShowAndProbe() { ProfileStoreTest::ShowAndProbe(*dialog); }
  // Starts the load and waits for its result while the receiver answers its lines.
  QString LoadAndWait() {
    dialog->LoadWizardProfile();
    EXPECT_TRUE(RunQtWhileMoving([&] { return dialog->GetOperation() == PROFILE_OP_NONE; }, [this] { return sim->AnsweredSize(); },
                                 "the bytes of the load the receiver answered"))
        << "the load never ended";
    return dialog->GetStatus();
  }
  // The receiver refuses every line that begins with one of these.
  void Refuse(std::vector<std::string> starts) {
    CSimProfileStore* profiles = store.get();
    sim->SetCommandHandler([profiles, starts](const std::string& line) -> std::optional<std::string> {
      for (const std::string& start : starts) {
        if (line.rfind(start, 0) == 0) return "[??]" + start.substr(1, start.find(']') - 1) + "\r\n";
      }
      return profiles->Answer(line);
    });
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

  SChoices choices;
  std::unique_ptr<WizardDlg> dialog;
};

}  // namespace

// After the lines a "[PING]" goes out; only when its answer has come, after the receiver's answers
// to every line, is the profile stored.
TEST_F(WizardProfileDlgTest, TheProfileIsStoredWhenEveryLineWasTaken) {
  ShowAndProbe();
  EXPECT_EQ(LoadAndWait(), "Load completed!");
  EXPECT_THAT(LoadCommands(), ElementsAre("[USEPROFILE]\"NONE\"", "[NAVELEVMASK]12", "[DYNAMICS]LAND",
                                          "[RTKMODE]ABSOLUTEBASE,NORMAL", "[FREEWAVECONFIG]100,3",
                                          "[BASETABLE]ADD,1,45,30,0.00000,-122,15,0.00000,12.50000000",
                                          "[BASETABLE]SET,1", "[PING]", "[PROFILE]SAVEAS,\"RTK_Wizard\""));
  EXPECT_TRUE(store->Profile("RTK_Wizard").has_value());
  EXPECT_EQ(sim->Rtk().SelectedLocation(), 1);
  EXPECT_EQ(boxes.Count(), 0u);
}

// A line the receiver refuses (the reference position, the RTK mode, the radio's network, a line
// of the stock file) ends the load without storing anything; the status names the lines and says
// that the receiver runs its defaults partly changed.
TEST_F(WizardProfileDlgTest, ARefusedLineStoresNothingAndIsNamed) {
  const struct {
    const char* name;
    std::vector<std::string> refused;
    const char* status;
  } cases[] = {
      {"reference position", {"[BASETABLE]"}, "The receiver refused 2 of the load's lines: BASETABLE, BASETABLE"},
      {"rtk mode", {"[RTKMODE]"}, "The receiver refused 1 of the load's lines: RTKMODE"},
      {"radio", {"[FREEWAVECONFIG]"}, "The receiver refused 1 of the load's lines: FREEWAVECONFIG"},
      {"stock line", {"[DYNAMICS]", "[NAVELEVMASK]"}, "The receiver refused 2 of the load's lines: NAVELEVMASK, DYNAMICS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ShowAndProbe());
    Refuse(c.refused);
    EXPECT_EQ(LoadAndWait(), QString(c.status) + kPartlyChanged + kNotStored);
    EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
    ASSERT_TRUE(PumpAnswered(*sim));
    EXPECT_THAT(sim->Commands(), Not(Contains("[PROFILE]SAVEAS,\"RTK_Wizard\"")));
    EXPECT_FALSE(store->Profile("RTK_Wizard").has_value());
    dialog->ShowWindow(SW_HIDE);
  }
}

// A SAVEAS the receiver refuses after it took every line leaves it running the wizard's settings
// unstored, and the status says so, as for a failure at the other stages.
TEST_F(WizardProfileDlgTest, ARefusedSaveAsSaysTheSettingsRunButAreNotStored) {
  ShowAndProbe();
  Refuse({"[PROFILE]SAVEAS"});
  EXPECT_EQ(LoadAndWait(), QString("Load Failed \r\nThe receiver answered: [??]PROFILE") +
                               "\r\nThe receiver's active settings are the wizard's, but they are lost at its next "
                               "restart." +
                               kNotStored);
  EXPECT_FALSE(store->Profile("RTK_Wizard").has_value());
}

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
  ASSERT_TRUE(PumpAnswered(*sim));
  EXPECT_THAT(LoadCommands(), ::testing::IsEmpty());
  EXPECT_EQ(store->CurrentSettings(), settings);
}

// A time-out says what is known at the stage it ends: before the reset was answered, whether the
// receiver reset; before the SAVEAS, that nothing was stored over a partly changed receiver; only
// after the SAVEAS, that it is not known whether the profile was stored.
TEST_F(WizardProfileDlgTest, ATimeOutSaysWhatIsKnownAtItsStage) {
  const QString late = "The receiver did not answer the Load operation in time.";
  const struct {
    const char* silentTo;
    QString status;
  } cases[] = {
      {"[USEPROFILE]\"NONE\"",
       late + "\r\nIt is not known whether the receiver reset its active settings to its defaults." + kCheckCables +
           kNotStored},
      {"[PING]", late + kCheckCables + kPartlyChanged + kNotStored},
      {"[PROFILE]SAVEAS,\"RTK_Wizard\"",
       late + "\r\nIt is not known whether the receiver stored the RTK_Wizard profile." + kCheckCables},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.silentTo);
    ShowAndProbe();
    CSimProfileStore* profiles = store.get();
    sim->SetCommandHandler([profiles, silentTo = std::string(c.silentTo)](const std::string& line) -> std::optional<std::string> {
      if (line == silentTo) return std::string();
      return profiles->Answer(line);
    });
    const std::size_t before = sim->Commands().size();
    dialog->LoadWizardProfile();
    ASSERT_TRUE(RunQtUntil([&] {
      const std::vector<std::string> commands = sim->Commands();
      return std::find(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end(), c.silentTo) != commands.end();
    })) << "the load never got that far";
    ASSERT_TRUE(PumpAnswered(*sim));
    EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_LOAD);
    dialog->SendMessage(WM_TIMER, WizardDlg::IDD, 0);  // the response timer runs out
    EXPECT_EQ(dialog->GetStatus(), c.status);
    EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
    dialog->ShowWindow(SW_HIDE);
    sim->SetCommandHandler([profiles](const std::string& line) { return profiles->Answer(line); });
  }
}
