// The user-profile dialog against the simulated receiver's profile store on a pseudo-terminal:
// save and load round trips, what stays out of a saved file, a silent receiver, refused and
// failing lines, a "[PORT]" line the PC's port follows, bad names, unwritable files, the editor,
// and a screenshot.
#include "dialogs/ConfigureUserProfileDlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dialogs/base/StateClock.h"
#include "io/LinkWatch.h"
#include "io/TVXVeviROPacket.h"
#include "platform/ReplacingFile.h"
#include "tests/common/FilePermissions.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/Screenshot.h"
#include "tests/common/TestWindow.h"
#include "tests/dialogs/DialogLook.h"
#include "tests/dialogs/ProfileStoreFixture.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Controls.h"

// Stands in for the desktop's opener: records the documents it was asked to open.
class DocumentOpener : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }
};

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ProfileDlg = CConfigureUserProfileDlg;

std::vector<std::string> FileLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(TempDir::ReadFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The names of what a folder holds.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

std::string WithoutCheck(const std::string& line) { return line.substr(0, line.rfind('*')); }

class ProfileDlgTest : public ProfileStoreTest {
 protected:
  void SetUp() override {
    ProfileStoreTest::SetUp();
    SetStateClock([this] { return (m_bFrozen ? m_nFrozenMs : MonotonicMs()) + m_nPassedMs; });
    dialog = std::make_unique<ProfileDlg>(nullptr);
  }
  void TearDown() override {
    ProfileStoreTest::TearDown();
    SetStateClock(nullptr);
  }
  void DropDialog() override { dialog.reset(); }

  // The dialog's state clock, by which its time-outs and the pace of a profile on its way are
  // counted: the monotonic clock, moved on by the test (Pass); frozen, only the test moves it.
  static std::int64_t MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Pass(std::int64_t ms) { m_nPassedMs += ms; }
  void Freeze() {
    m_nFrozenMs = MonotonicMs();
    m_bFrozen = true;
  }
  // The dialog's timers tick once (sent by hand: when they are due is the state clock's matter).
  void TickTimeout() { dialog->SendMessage(WM_TIMER, ProfileDlg::IDD, 0); }
  void TickSend() { dialog->SendMessage(WM_TIMER, ProfileDlg::SEND_TIMER_ID, 0); }
  // The pending operation's time-out (15 s at most) passes.
  void RunOutTimeout() {
    Pass(15000);
    TickTimeout();
  }
  void ShowAndProbe() { ProfileStoreTest::ShowAndProbe(*dialog); }

  void Click(UINT id) {
    auto* button = dialog->GetDlgItemAs<CButton>(id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->IsWindowEnabled()) << id;
    button->Click();
  }
  void SetCheck(UINT id, bool checked) { dialog->CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED); }
  // Waits for the nth box since the test began and answers its text.
  std::string WaitBox(std::size_t n) {
    EXPECT_TRUE(RunQtUntil([&] { return boxes.Count() >= n; })) << "box " << n << " never came";
    return boxes.Count() >= n ? boxes.Boxes()[n - 1].text : std::string();
  }
  // The same for the box that ends a Load of a profile of many lines: the load takes as long as
  // the line and the machine make it, so it is waited for while the receiver takes and answers it.
  std::string WaitLoaded(std::size_t n) {
    EXPECT_TRUE(RunQtWhileMoving([&] { return boxes.Count() >= n; }, [this] { return sim->AnsweredSize(); },
                                 "the bytes of the profile the receiver answered"))
        << "box " << n << " never came";
    return boxes.Count() >= n ? boxes.Boxes()[n - 1].text : std::string();
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }

  void Save(const std::filesystem::path& file, bool current = true, const QString& name = {}) {
    Click(ProfileDlg::IDC_OP_SAVE);
    dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_FILE, QString::fromStdString(file.string()));
    dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_NAME, name);
    SetCheck(ProfileDlg::IDC_SAVE_CURRENT, current);
    Click(ProfileDlg::IDC_BTN_SAVE);
  }
  // The receiver and the PC's port move to another rate.
  void RunAt(int baud) {
    sim->SetBaud(baud);
    ASSERT_TRUE(manager->ReconfigurePort(sim->DevicePath() + "," + std::to_string(baud) + ",N,KIVO,0,0",
                                         RECEIVER_PORT_INDEX));
  }
  void Load(const std::filesystem::path& file, bool reset) {
    Click(ProfileDlg::IDC_OP_LOAD);
    dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_FILE, QString::fromStdString(file.string()));
    SetCheck(ProfileDlg::IDC_LOAD_NO_RESET, !reset);
    Click(ProfileDlg::IDC_BTN_LOAD);
  }
  // The profile commands the receiver heard (the probe's lines left out).
  std::vector<std::string> ProfileCommands() const {
    std::vector<std::string> commands;
    for (const std::string& line : store->Received())
      if (line.rfind("[OUTPUT]", 0) != 0) commands.push_back(line);
    return commands;
  }

  // Whether the receiver heard that command line (whatever handler answered it).
  bool Heard(const std::string& line) const {
    const std::vector<std::string> commands = sim->Commands();
    return std::find(commands.begin(), commands.end(), line) != commands.end();
  }

  // The profile commands the receiver heard that begin so.
  std::size_t LinesReceived(const std::string& start) const {
    const std::vector<std::string> commands = ProfileCommands();
    return static_cast<std::size_t>(
        std::count_if(commands.begin(), commands.end(), [&](const std::string& line) { return line.starts_with(start); }));
  }

  std::unique_ptr<ProfileDlg> dialog;

 private:
  bool m_bFrozen = false;
  std::int64_t m_nFrozenMs = 0;
  std::int64_t m_nPassedMs = 0;
};

TEST_F(ProfileDlgTest, SaveKeepsOnlyTheListingsLinesAndLoadPutsThemBackLineByLine) {
  // Noise in the middle of the listing: an NMEA sentence, acknowledgements, a probe answer and
  // a binary message.
  store->SetListingNoise({"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n", "[OK]OUTPUT\r\n",
                          "[??]FOO\r\n", "[PING]1\r\n", CSimReceiver::BuildMessage("PVT1B", 1)});
  ShowAndProbe();
  const std::vector<std::string> original = store->CurrentSettings();
  const auto file = tempDir.File("RoundTrip.tpt");
  Save(file);
  EXPECT_EQ(WaitBox(1), "Save Complete.");
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
  EXPECT_EQ(dialog->GetResponseTagCount(), 5) << "ALL stays subscribed";
  const std::string bytes = TempDir::ReadFile(file);
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  const std::vector<std::string> lines = FileLines(file);
  ASSERT_EQ(lines.size(), original.size()) << bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find('*'), std::string::npos) << "the check stays unless asked: " << lines[i];
    EXPECT_EQ(WithoutCheck(lines[i]), original[i]);
  }

  // The receiver goes back to its defaults; the file brings the settings back and stores them.
  store->SetCurrentSettings(CSimProfileStore::DefaultSettings());
  Load(file, /*reset=*/true);
  EXPECT_EQ(WaitLoaded(2), "Load completed!");
  EXPECT_EQ(store->CurrentSettings(), original);
  EXPECT_EQ(store->Profile("ROUNDTRIP"), original);
  const std::vector<std::string> commands = ProfileCommands();
  ASSERT_GE(commands.size(), 3U);
  EXPECT_EQ(commands.front(), "[PROFILE]OUTPUT");
  EXPECT_EQ(commands[1], "[USEPROFILE]\"NONE\"");
  EXPECT_THAT(commands, Contains("[PROFILE]SAVEAS,\"ROUNDTRIP\""));
  // The completed load asks for the list, which now holds the new profile.
  ASSERT_TRUE(RunQtUntil([&] { return dialog->GetDlgItemAs<CComboBox>(ProfileDlg::IDC_PROFILE_NAME)->GetCount() == 1; }));
  EXPECT_EQ(dialog->GetDlgItemAs<CComboBox>(ProfileDlg::IDC_PROFILE_NAME)->GetLBText(0), "ROUNDTRIP");
  EXPECT_EQ(boxes.Count(), 2U) << ::testing::PrintToString(BoxTexts());
}

TEST_F(ProfileDlgTest, SaveOfANamedProfileCanDropTheChecks) {
  store->StoreProfile("ROVER", {"[NAVELEVMASK]15", "[DYNAMICS]AIR"});
  ShowAndProbe();
  const auto file = tempDir.File("rover");  // no extension: the profile type's is added
  SetCheck(ProfileDlg::IDC_REMOVE_CRC, true);
  Save(file, /*current=*/false, "ROVER");
  EXPECT_EQ(WaitBox(1), "Save Complete.");
  EXPECT_THAT(FileLines(tempDir.File("rover.tpt")), ElementsAre("[NAVELEVMASK]15", "[DYNAMICS]AIR"));
  EXPECT_EQ(dialog->GetDlgItemText(ProfileDlg::IDC_PROFILE_FILE).toStdString(), tempDir.File("rover.tpt").string());
}

// The browse button asks a save picker for Save and an open picker for Load; a name picked for
// saving without an extension takes the profile type's, as a typed one does.
TEST_F(ProfileDlgTest, TheBrowseButtonPicksByTheOperationAndSavesAsAProfileFile) {
  std::vector<PickerRequest> requests;
  const PickerFunction previous = SetPickerFunction([&](const PickerRequest& request) -> std::optional<QString> {
    requests.push_back(request);
    return QString::fromStdString(tempDir.File("base").string());
  });
  auto* browse = dialog->GetDlgItemAs<CBrowseEdit>(ProfileDlg::IDC_PROFILE_FILE);
  ASSERT_NE(browse, nullptr);
  Click(ProfileDlg::IDC_OP_SAVE);
  browse->Browse();
  EXPECT_EQ(dialog->GetDlgItemText(ProfileDlg::IDC_PROFILE_FILE).toStdString(), tempDir.File("base.tpt").string());
  Click(ProfileDlg::IDC_OP_LOAD);
  browse->Browse();
  SetPickerFunction(previous);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, PickerRequest::Kind::SaveFile);
  EXPECT_EQ(requests[1].kind, PickerRequest::Kind::OpenFile);
  for (const PickerRequest& request : requests) {
    EXPECT_EQ(request.defaultSuffix, "tpt");
    EXPECT_EQ(request.filter, "Talvex Profile Type (*.tpt)");
  }
  // An open picker answers the file as it is.
  EXPECT_EQ(dialog->GetDlgItemText(ProfileDlg::IDC_PROFILE_FILE).toStdString(), tempDir.File("base").string());
}

TEST_F(ProfileDlgTest, ASilentReceiverEndsTheOperationThroughTheFailurePath) {
  ShowAndProbe();
  store->SetSilent(true);
  const auto file = tempDir.File("silent.tpt");
  Save(file);
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_SAVE);
  EXPECT_EQ(dialog->GetResponseTagCount(), 6);
  RunOutTimeout();
  EXPECT_THAT(WaitBox(1), HasSubstr("did not answer the Save operation"));
  EXPECT_THAT(boxes.Last().text, HasSubstr("silent.tpt was left as it was"));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
  EXPECT_EQ(dialog->GetResponseTagCount(), 5) << "ALL is dropped";

  // A load whose SAVEAS is never answered stays pending until its time-out says so.
  const auto profile = tempDir.WriteFile("quiet.tpt", "[NAVELEVMASK]11\n");
  Load(profile, /*reset=*/false);
  ASSERT_TRUE(RunQtUntil([&] { return sim->Received().find("[PROFILE]SAVEAS,\"QUIET\"") != std::string::npos; }));
  ASSERT_TRUE(PumpAnswered(*sim));
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_LOAD);
  RunOutTimeout();
  EXPECT_THAT(WaitBox(2), HasSubstr("did not answer the Load operation"));
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
}

// A load's time-out is the operation's 15 s, counted from when its profile has gone out and its
// SAVEAS with it: the receiver's answers to the lines, late ones too, do not put it off.
TEST_F(ProfileDlgTest, ALoadTimesOutFifteenSecondsAfterItsSaveAs) {
  ShowAndProbe();
  CSimProfileStore* profiles = store.get();
  sim->SetCommandHandler([profiles](const std::string& line) -> std::optional<std::string> {
    if (line.rfind("[PROFILE]SAVEAS", 0) == 0) return std::string();  // its answer never comes
    return profiles->Answer(line);
  });
  Freeze();
  std::string text;
  for (int i = 0; i < 60; ++i) text += "[NAVELEVMASK]" + std::to_string(i % 90) + "\n";
  Load(tempDir.WriteFile("Long.tpt", text), /*reset=*/false);
  ASSERT_TRUE(RunQtUntil([&] { return LinesReceived("[NAVELEVMASK]") == 60; })) << "the profile never went out";
  // The line has had the time to carry it: the SAVEAS follows, and the time-out counts from here.
  Pass(1000);
  TickSend();
  ASSERT_TRUE(RunQtUntil([&] { return Heard("[PROFILE]SAVEAS,\"LONG\""); }));
  ASSERT_TRUE(PumpAnswered(*sim));
  // The receiver answers a line late, 10 s on.
  Pass(10000);
  sim->Send("[OK]NAVELEVMASK\r\n");
  ASSERT_TRUE(PumpAnswered(*sim));
  Pass(4999);
  TickTimeout();
  EXPECT_EQ(boxes.Count(), 0u) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_LOAD) << "timed out before its 15 s";
  Pass(1);
  TickTimeout();
  ASSERT_EQ(boxes.Count(), 1u) << "no time-out 15 s after the SAVEAS";
  EXPECT_THAT(boxes.Last().text, HasSubstr("did not answer the Load operation in time"));
  EXPECT_THAT(boxes.Last().text, HasSubstr("It is not known whether the receiver stored the profile"));
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
}

// The SAVEAS goes out only once the line has had the time to carry the whole profile, by the bits
// its framing takes a byte: ten at 8N1, eleven with a parity bit. The profile's 960 bytes take one
// second at 9600 baud 8N1; all of them are handed to the port at once.
TEST_F(ProfileDlgTest, TheSaveAsWaitsUntilTheLineHasCarriedTheProfile) {
  ShowAndProbe();
  std::string text;
  for (int i = 0; i < 60; ++i) text += "[NAVELEVMASK]1\n";  // 16 bytes a line as sent, with CR LF
  const auto file = tempDir.WriteFile("Paced.tpt", text);
  TestWindow echoes;  // hears every send as it is made
  manager->AddListener(echoes.Handle());
  const struct {
    char parity;
    int lineMs;
  } cases[] = {{'N', 1000}, {'E', 1100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parity);
    sim->SetBaud(9600);
    ASSERT_TRUE(manager->ReconfigurePort(sim->DevicePath() + ",9600," + c.parity + ",KIVO,0,0", RECEIVER_PORT_INDEX));
    boxes.Clear();
    echoes.Clear();
    Freeze();
    const std::size_t before = LinesReceived("[NAVELEVMASK]");
    Load(file, /*reset=*/false);
    EXPECT_EQ(echoes.Count(WM_TVX_TX_ECHO), 60u) << "the SAVEAS went out with the profile";
    ASSERT_TRUE(RunQtUntil([&] { return LinesReceived("[NAVELEVMASK]") == before + 60; }));
    Pass(c.lineMs - 1);
    TickSend();
    EXPECT_EQ(echoes.Count(WM_TVX_TX_ECHO), 60u) << "the SAVEAS went out before the line could carry the profile";
    Pass(1);
    TickSend();
    EXPECT_EQ(echoes.Count(WM_TVX_TX_ECHO), 61u) << "no SAVEAS once the line had carried the profile";
    EXPECT_EQ(WaitBox(1), "Load completed!");
    // The profile list the completed load asks for has come.
    ASSERT_TRUE(PumpAnswered(*sim));
    EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
  }
  manager->RemoveListener(echoes.Handle());
}

// A profile of about n bytes: one setting per line.
std::string LongProfile(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += "[NAVELEVMASK]" + std::to_string(i % 90) + "\n";
  return text;
}

// A long profile fills the line's queue at any rate, which is normal: it waits for room and goes
// out whole, and the receiver's answers to its lines come back meanwhile.
TEST_F(ProfileDlgTest, AProfileOfAQuarterMegabyteLoadsWhole) {
  ShowAndProbe();
  RunAt(921600);
  const std::string text = LongProfile(256 << 10);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  Load(tempDir.WriteFile("Long.tpt", text), /*reset=*/false);
  EXPECT_EQ(WaitLoaded(1), "Load completed!");
  ASSERT_TRUE(PumpAnswered(*sim));
  EXPECT_EQ(boxes.Count(), 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(LinesReceived("[NAVELEVMASK]"), lines);
  EXPECT_EQ(LinesReceived("[PROFILE]SAVEAS,\"LONG\""), 1u);
  EXPECT_TRUE(store->Profile("LONG").has_value());
}

// At 9600 baud a 16 KiB profile takes longer than the Load's time-out. It goes out at the line's
// pace, the window answering all along: a user who gives it up stops it there, and the receiver
// stores nothing; given its time, it loads whole, its time-out counted from when it has gone out.
TEST_F(ProfileDlgTest, AProfileGoesOutAtTheLinesPaceAndStopsWhenGivenUp) {
  ShowAndProbe();
  RunAt(9600);
  const std::string text = LongProfile(16 << 10);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  const auto file = tempDir.WriteFile("Slow.tpt", text);
  Load(file, /*reset=*/false);
  ASSERT_TRUE(RunQtUntil([&] { return ProfileCommands().size() >= 100; })) << "the profile never started out";
  EXPECT_TRUE(RunQtPosted()) << "the window did not answer while the profile went out";
  boxes.Answer(IDNO);
  Click(ProfileDlg::IDC_BTN_LOAD);  // busy: NO gives the load up
  EXPECT_EQ(WaitBox(1), "Waiting for Load operation to complete...\r\nPress YES to keep waiting, NO to start over...");
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
  ASSERT_TRUE(PumpAnswered(*sim));
  const std::size_t before = LinesReceived("[NAVELEVMASK]");
  EXPECT_LT(before, lines) << "the whole profile went out after all";
  EXPECT_EQ(LinesReceived("[PROFILE]SAVEAS"), 0u);
  EXPECT_FALSE(store->Profile("SLOW").has_value());
  EXPECT_EQ(boxes.Count(), 1u) << ::testing::PrintToString(BoxTexts());

  Load(file, /*reset=*/false);
  EXPECT_EQ(WaitLoaded(2), "Load completed!");
  EXPECT_EQ(LinesReceived("[NAVELEVMASK]"), before + lines);
  EXPECT_EQ(LinesReceived("[PROFILE]SAVEAS"), 1u);
  EXPECT_TRUE(store->Profile("SLOW").has_value());
}

// Another operation, or hiding the dialog, ends a load whose profile is still on its way: the rest
// stays unsent, no SAVEAS follows, and the user is told what the receiver was left with.
TEST_F(ProfileDlgTest, ALoadCutShortMidwaySaysWhatTheReceiverWasLeftWith) {
  const std::string text = LongProfile(64 << 10);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  const auto file = tempDir.WriteFile("Cut.tpt", text);
  const struct {
    const char* name;
    std::function<void()> cut;
  } cases[] = {
      {"another operation", [&] { Click(ProfileDlg::IDC_BTN_REFRESH_IN_USE); }},
      {"hidden", [&] { dialog->ShowWindow(SW_HIDE); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialog->ShowWindow(SW_HIDE);
    ShowAndProbe();
    RunAt(921600);
    boxes.Clear();
    const std::size_t before = LinesReceived("[NAVELEVMASK]");
    Load(file, /*reset=*/false);
    ASSERT_TRUE(RunQtUntil([&] { return LinesReceived("[NAVELEVMASK]") >= before + 100; }));
    c.cut();
    EXPECT_EQ(WaitBox(1), "The Load was interrupted before the whole profile was sent: the receiver runs the part "
                          "of it that was sent, and the profile was not stored in the receiver.");
    ASSERT_TRUE(PumpAnswered(*sim));
    EXPECT_LT(LinesReceived("[NAVELEVMASK]"), before + lines);
    EXPECT_EQ(LinesReceived("[PROFILE]SAVEAS"), 0u);
    RunAt(115200);
  }
}

TEST_F(ProfileDlgTest, ABusyDialogAsksBeforeStartingAnother) {
  ShowAndProbe();
  store->SetSilent(true);
  Save(tempDir.File("busy.tpt"));
  boxes.Answer(IDYES);
  Click(ProfileDlg::IDC_OP_USE);
  dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_NAME, "BASE");
  Click(ProfileDlg::IDC_BTN_USE);
  EXPECT_EQ(boxes.Last().text,
            "Waiting for Save operation to complete...\r\nPress YES to keep waiting, NO to start over...");
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_SAVE);
  boxes.Answer(IDNO);
  Click(ProfileDlg::IDC_OP_SAVE);
  Click(ProfileDlg::IDC_BTN_SAVE);
  EXPECT_EQ(boxes.Last().text,
            "Waiting for Save operation to complete...\r\nPress YES to keep waiting, NO to cancel it...");
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
  EXPECT_EQ(dialog->GetResponseTagCount(), 5);
  EXPECT_EQ(boxes.Count(), 2U);
  ASSERT_TRUE(RunQtUntil([&] { return !ProfileCommands().empty(); }));
  EXPECT_THAT(ProfileCommands(), ElementsAre("[PROFILE]OUTPUT"));
}

TEST_F(ProfileDlgTest, ASaveThatIsInterruptedSaysSo) {
  ShowAndProbe();
  store->SetSilent(true);
  const auto file = tempDir.File("cut.tpt");
  Save(file);
  Click(ProfileDlg::IDC_BTN_SHOW_LIST);  // replaces the pending Save without a question
  EXPECT_EQ(WaitBox(1), "The Save was interrupted; the file " + file.string() + " was left as it was.");
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_RETRIEVE);
  EXPECT_EQ(dialog->GetResponseTagCount(), 5);
  boxes.Answer(IDNO);  // gives the pending Retrieve up
  Click(ProfileDlg::IDC_BTN_SAVE);
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
  Click(ProfileDlg::IDC_BTN_SAVE);
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_SAVE);
  dialog->ShowWindow(SW_HIDE);
  EXPECT_EQ(WaitBox(3), "The Save was interrupted; the file " + file.string() + " was left as it was.");
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
  EXPECT_EQ(dialog->GetResponseTagCount(), 5);
}

// A Save that ends unfinished names the file it was writing, whatever the File box says since.
TEST_F(ProfileDlgTest, AnUnfinishedSaveNamesItsOwnFileNotTheFileBoxsNewText) {
  const auto file = tempDir.File("Writing.tpt");
  const struct {
    const char* name;
    std::function<void()> end;
    std::string text;
  } cases[] = {
      {"time-out", [&] { RunOutTimeout(); },
       "The receiver did not answer the Save operation in time.\r\nThe file " + file.string() +
           " was left as it was.\r\nPlease check power and cables and try again"},
      {"another operation", [&] { Click(ProfileDlg::IDC_BTN_SHOW_LIST); },
       "The Save was interrupted; the file " + file.string() + " was left as it was."},
      {"hidden", [&] { dialog->ShowWindow(SW_HIDE); },
       "The Save was interrupted; the file " + file.string() + " was left as it was."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store->SetSilent(false);
    dialog->ShowWindow(SW_HIDE);
    ShowAndProbe();
    store->SetSilent(true);
    boxes.Clear();
    Save(file);
    ASSERT_EQ(dialog->GetOperation(), PROFILE_OP_SAVE);
    dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_FILE, QString::fromStdString(tempDir.File("Typed since.tpt").string()));
    c.end();
    EXPECT_EQ(WaitBox(1), c.text);
  }
}

// A Load stores the profile under the name its file gave when it began, whatever the name box says
// by the time the receiver is ready for it.
TEST_F(ProfileDlgTest, ALoadStoresUnderTheNameItBeganWith) {
  ShowAndProbe();
  CSimProfileStore* profiles = store.get();
  sim->SetCommandHandler([profiles](const std::string& line) -> std::optional<std::string> {
    if (line == "[USEPROFILE]\"NONE\"") return std::string();  // answered below, later
    return profiles->Answer(line);
  });
  Load(tempDir.WriteFile("Rover.tpt", "[NAVELEVMASK]9\n"), /*reset=*/true);
  ASSERT_TRUE(RunQtUntil([&] { return Heard("[USEPROFILE]\"NONE\""); }));
  dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_NAME, "BASE");
  sim->Send("[OK]USEPROFILE\r\n");
  EXPECT_EQ(WaitBox(1), "Load completed!");
  EXPECT_EQ(LinesReceived("[PROFILE]SAVEAS,\"ROVER\""), 1u);
  EXPECT_EQ(LinesReceived("[PROFILE]SAVEAS,\"BASE\""), 0u);
}

TEST_F(ProfileDlgTest, TheProbesEndLeavesTheUsersOperationAlone) {
  store->StoreProfile("BASE", {"[NAVELEVMASK]7"});
  dialog->ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return !dialog->GetProbe().GetPingReply().empty(); }));
  ASSERT_TRUE(dialog->GetProbe().IsProbing());
  Click(ProfileDlg::IDC_OP_USE);
  dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_NAME, "BASE");
  Click(ProfileDlg::IDC_BTN_USE);
  // The probe ends (its ticks driven by hand, no reply handled meanwhile) while Use waits.
  while (dialog->GetProbe().IsProbing()) dialog->SendMessage(WM_TIMER, ProfileDlg::PROBE_TIMER_ID, 0);
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_USE);
  EXPECT_EQ(WaitBox(1), "Use Profile Complete.");
  EXPECT_EQ(store->InUse(), "BASE");
  ASSERT_TRUE(RunQtUntil([&] { return dialog->GetDlgItemText(ProfileDlg::IDC_PROFILE_IN_USE) == "BASE"; }));
}

TEST_F(ProfileDlgTest, RefusedLinesAreCountedAndReported) {
  store->SetRefusedKeywords({"DYNAMICS", "GGAMODE"});
  ShowAndProbe();
  const auto file = tempDir.WriteFile("Refused.tpt", "[NAVELEVMASK]9\r\n[DYNAMICS]SEA\r\n[GGAMODE]NORMAL\r\n");
  Load(file, /*reset=*/false);
  EXPECT_EQ(WaitBox(1), "Load completed, but the receiver refused 2 of the profile's lines: DYNAMICS, GGAMODE");
  EXPECT_EQ(store->Profile("REFUSED"), (std::vector<std::string>{"[NAVELEVMASK]9", "[TRACKELEVMASK]5",
                                                                  "[DYNAMICS]LAND", "[REFNAME]\"BASE_1\"",
                                                                  "[OUTPUT]GPGGA,1.0,2", "[OUTPUT]GPRMC,5.0,2",
                                                                  "[PORT]2,38400,N,8,1,NMEA", "[GGAMODE]HIGHPRECISION",
                                                                  "[OUTPUT]OK,ONCHANGE", "[OUTPUT]??,ONCHANGE"}));
}

TEST_F(ProfileDlgTest, AFailedLineStopsTheLoadBeforeSaveAs) {
  ShowAndProbe();
  // The receiver goes away; the port notices at its next write.
  sim->Unplug();
  ASSERT_TRUE(RunQtUntil([&] { return !manager->SendCommand("[PING]\r\n", HWND{}, RECEIVER_PORT_INDEX); }));
  const auto file = tempDir.WriteFile("Half.tpt", "[NAVELEVMASK]9\r\n[DYNAMICS]SEA\r\n");
  Load(file, /*reset=*/false);
  // One box tells the failure; no second one blames the cables again.
  EXPECT_EQ(WaitBox(1), "Unable to Load Parameter [NAVELEVMASK]9: writing it to the receiver's port failed.\r\n"
                        "The profile was not stored in the receiver.\r\nPlease check power and cables and try again");
  ASSERT_TRUE(RunQtUntil([&] { return dialog->GetOperation() == PROFILE_OP_NONE; }));
  RunQtPosted();
  EXPECT_EQ(boxes.Count(), 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
}

// The same after the receiver's reset to its defaults: the profile's first line cannot be sent when
// the reset's acknowledgement comes, and that is told once.
TEST_F(ProfileDlgTest, AFailedLineAfterTheResetIsToldOnce) {
  ShowAndProbe();
  CSimProfileStore* profiles = store.get();
  sim->SetCommandHandler([profiles](const std::string& line) -> std::optional<std::string> {
    if (line == "[USEPROFILE]\"NONE\"") return std::string();  // acknowledged below, once the port fails
    return profiles->Answer(line);
  });
  Load(tempDir.WriteFile("Half.tpt", "[NAVELEVMASK]9\r\n[DYNAMICS]SEA\r\n"), /*reset=*/true);
  ASSERT_TRUE(RunQtUntil([&] { return Heard("[USEPROFILE]\"NONE\""); }));
  sim->Unplug();
  ASSERT_TRUE(RunQtUntil([&] { return !manager->SendCommand("[PING]\r\n", HWND{}, RECEIVER_PORT_INDEX); }));
  const std::string ok = "[OK]USEPROFILE\r\n";
  dialog->SendMessage(WM_TVX_RX_PACKET, 0,
                      reinterpret_cast<LPARAM>(new CTVXVeviROPacket(ok.data(), ok.size(), PACKET_KIND_KIVO, 0)));
  EXPECT_EQ(WaitBox(1), "Unable to Load Parameter [NAVELEVMASK]9: writing it to the receiver's port failed.\r\n"
                        "The profile was not stored in the receiver.\r\nPlease check power and cables and try again");
  RunQtPosted();
  EXPECT_EQ(boxes.Count(), 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
}

TEST_F(ProfileDlgTest, APortLineForTheConnectedPortMovesBothEnds) {
  ShowAndProbe();
  const auto file =
      tempDir.WriteFile("Fast.tpt", "[NAVELEVMASK]12\r\n[PORT]1,57600,N,8,1,KIVO\r\n[DYNAMICS]SEA\r\n");
  Load(file, /*reset=*/false);
  EXPECT_EQ(WaitBox(1), "Load completed!");
  // The receiver moves its rate on its thread once its answer to the line is out.
  EXPECT_TRUE(sim->WaitBaud(57600, kEventWaitMs)) << "the receiver never moved to 57600; it runs at " << sim->GetBaud();
  EXPECT_EQ(sim->LineBaud(), 57600);
  // Its answer left whole, at the old rate, before its port moved.
  EXPECT_THAT(sim->Sent(), HasSubstr("[OK]PORT\r\n"));
  EXPECT_THAT(shell.Calls(), Contains("SetConnectionBaudRate(57600)"));
  // The line after the change reached the receiver at the new rate, and so did SAVEAS.
  const auto stored = store->Profile("FAST");
  ASSERT_TRUE(stored.has_value());
  EXPECT_THAT(*stored, Contains("[DYNAMICS]SEA"));
  EXPECT_THAT(*stored, Contains("[PORT]1,57600,N,8,1,KIVO"));
}

TEST_F(ProfileDlgTest, APortLineAtARateThePcCannotSetIsLeftOutAndTold) {
  ShowAndProbe();
  const auto file = tempDir.WriteFile("Odd.tpt", "[PORT]1,14400,N,8,1\r\n[NAVELEVMASK]12\r\n");
  Load(file, /*reset=*/false);
  EXPECT_THAT(WaitBox(1), HasSubstr("[PORT]1,14400,N,8,1"));
  EXPECT_THAT(boxes.Boxes()[0].text, HasSubstr("cannot set their baud rate"));
  EXPECT_EQ(WaitBox(2), "Load completed!");
  EXPECT_EQ(sim->GetBaud(), 115200);
  EXPECT_THAT(ProfileCommands(), Not(Contains(HasSubstr("[PORT]"))));
  EXPECT_THAT(shell.Calls(), Not(Contains(HasSubstr("SetConnectionBaudRate"))));
}

TEST_F(ProfileDlgTest, RepliesThatComeWhileABoxIsOpenStillEndTheLoad) {
  ShowAndProbe();
  const auto file = tempDir.WriteFile("Slow.tpt", "[PORT]1,14400,N,8,1\r\n[NAVELEVMASK]12\r\n");
  std::vector<std::string> texts;
  // The user takes a while over the first box; the receiver's replies are handled meanwhile.
  const MessageBoxHandler previous = SetMessageBoxHandler([&](HWND, const std::string& text, const std::string&, UINT) {
    texts.push_back(text);
    if (texts.size() == 1) RunQtUntil([&] { return texts.size() >= 2; });
    return IDOK;
  });
  Load(file, /*reset=*/false);
  EXPECT_TRUE(RunQtUntil([&] { return texts.size() >= 2; }));
  SetMessageBoxHandler(previous);
  EXPECT_THAT(texts, ElementsAre(HasSubstr("[PORT]1,14400,N,8,1"), "Load completed!"));
}

TEST_F(ProfileDlgTest, NamesThatCouldBreakOutOfTheirQuotesAreRefused) {
  ShowAndProbe();
  const auto file = tempDir.File("x.tpt");
  struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"save", [&] { Save(file, false, "A\",\"B"); }},
      {"use",
       [&] {
         Click(ProfileDlg::IDC_OP_USE);
         dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_NAME, "X\"[PROFILE]DELETE");
         Click(ProfileDlg::IDC_BTN_USE);
       }},
      {"delete",
       [&] {
         Click(ProfileDlg::IDC_OP_DELETE);
         SetCheck(ProfileDlg::IDC_DELETE_ALL, false);
         dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_NAME, "A[B");
         Click(ProfileDlg::IDC_BTN_DELETE);
       }},
      {"load", [&] { Load(tempDir.WriteFile("a,b.tpt", "[NAVELEVMASK]1\n"), false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    c.act();
    EXPECT_THAT(BoxTexts(), ElementsAre(HasSubstr("cannot be used")));
    EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
  }
  ASSERT_TRUE(PumpAnswered(*sim));
  EXPECT_THAT(ProfileCommands(), ::testing::IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ProfileDlgTest, AFileThatCannotBeWrittenIsReportedNotCompleted) {
  ShowAndProbe();
  Save(tempDir.File("missing") / "p.tpt");
  EXPECT_THAT(WaitBox(1), HasSubstr("Unable to Open File"));
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);

  // A disk that is full: every write fails, and the earlier file stays as it was; the box names
  // the line, the file and the system's reason.
  const auto full = tempDir.WriteFile("full.tpt", "[NAVELEVMASK]1\n");
  {
    CFileSizeLimit disk(8);
    ASSERT_TRUE(disk.IsSet());
    Save(full);
    const std::string text = WaitBox(2);
    EXPECT_THAT(text, ::testing::StartsWith("Unable to save " + store->CurrentSettings().front()));
    EXPECT_THAT(text, ::testing::EndsWith(", file write incomplete...\r\nCould not write " + full.string() +
                                          " (File too large); the file was left as it was."));
  }
  ASSERT_TRUE(PumpAnswered(*sim));
  EXPECT_THAT(BoxTexts(), Not(Contains("Save Complete.")));
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
  EXPECT_EQ(dialog->GetResponseTagCount(), 5);
  EXPECT_EQ(TempDir::ReadFile(full), "[NAVELEVMASK]1\n");
}

// A new file that cannot take the file's name when the listing ends (its folder was made read-only
// while the receiver listed, every line already written): the box keeps its first words, then names
// the file and the system's reason, and the earlier file stays. The receiver lists at the test's pace.
TEST_F(ProfileDlgTest, ASaveThatCannotFinishItsFileAtTheListingsEndSaysWhy) {
  ShowAndProbe();
  const auto folder = tempDir.File("profiles");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const auto file = tempDir.WriteFile("profiles/Base.tpt", "[NAVELEVMASK]7\n");
  CSimProfileStore* profiles = store.get();
  const std::string listing = profiles->Answer("[PROFILE]OUTPUT").value_or("");
  const std::string end = "[PROFILE_END]\r\n";
  ASSERT_TRUE(listing.ends_with(end)) << listing;
  sim->SetCommandHandler([profiles](const std::string& line) -> std::optional<std::string> {
    if (line == "[PROFILE]OUTPUT") return std::string();  // listed below
    return profiles->Answer(line);
  });
  Save(file);
  ASSERT_TRUE(RunQtUntil([&] { return Heard("[PROFILE]OUTPUT"); }));
  sim->Send(listing.substr(0, listing.size() - end.size()));
  const auto temporary = folder / ReplacingFileTemporaryName("Base.tpt");
  const std::size_t settings = store->CurrentSettings().size();
  ASSERT_TRUE(RunQtUntil([&] { return FileLines(temporary).size() == settings; })) << "the listing's lines were not written";

  std::string text;
  {
    const FilePermissionsEnforced enforced;  // CI runs as root
    if (!enforced.Active()) GTEST_SKIP() << "cannot lower this thread's file capabilities";
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    sim->Send(end);
    text = WaitBox(1);
  }
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(text, "Unable to save " + file.string() + ", file write incomplete...\r\nCould not write " + file.string() +
                      " (Permission denied); the file was left as it was.");
  EXPECT_THAT(BoxTexts(), Not(Contains("Save Complete.")));
  EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
  EXPECT_EQ(TempDir::ReadFile(file), "[NAVELEVMASK]7\n");
}

// A Save the receiver refuses, or one it never finishes, leaves the earlier file as it was: the
// new listing replaces it only when the receiver's "[PROFILE_END]" has come.
TEST_F(ProfileDlgTest, AnUnfinishedSaveLeavesTheEarlierFile) {
  ShowAndProbe();
  const auto file = tempDir.WriteFile("Base.tpt", "[NAVELEVMASK]7\n[DYNAMICS]SEA\n");
  Save(file, /*current=*/false, "UNKNOWN");
  EXPECT_EQ(WaitBox(1), "Save failed\r\nThe receiver answered: [??]PROFILE");
  EXPECT_EQ(TempDir::ReadFile(file), "[NAVELEVMASK]7\n[DYNAMICS]SEA\n");

  store->SetSilent(true);
  Save(file);
  RunOutTimeout();
  EXPECT_THAT(WaitBox(2), HasSubstr("Base.tpt was left as it was"));
  EXPECT_EQ(TempDir::ReadFile(file), "[NAVELEVMASK]7\n[DYNAMICS]SEA\n");

  store->SetSilent(false);
  Save(file);
  EXPECT_EQ(WaitBox(3), "Save Complete.");
  EXPECT_EQ(FileLines(file).size(), store->CurrentSettings().size());
  EXPECT_THAT(FolderEntries(tempDir.Path()), ElementsAre("Base.tpt"));
}

// Only a listing this Save saw begin completes it: an end whose beginning was lost, or the end of a
// listing another window asked for before, leaves the earlier file and says why.
TEST_F(ProfileDlgTest, AListingEndWithoutItsBeginningCompletesNoSave) {
  ASSERT_NO_FATAL_FAILURE(ShowAndProbe());
  CSimProfileStore* profiles = store.get();
  const std::string listing = *profiles->Answer("[PROFILE]OUTPUT");
  const std::string begin = "[PROFILE_BEGIN]\r\n";
  ASSERT_EQ(listing.rfind(begin, 0), 0u);
  const struct {
    const char* name;
    std::string answer;
  } cases[] = {
      {"beginning lost", listing.substr(begin.size())},
      {"another window's listing under way", "[DYNAMICS]SEA\r\n[PROFILE_END]\r\n" + listing},
  };
  const auto file = tempDir.WriteFile("Kept.tpt", "[NAVELEVMASK]7\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    sim->SetCommandHandler([profiles, answer = c.answer](const std::string& line) -> std::optional<std::string> {
      if (line == "[PROFILE]OUTPUT") return answer;
      return profiles->Answer(line);
    });
    Save(file);
    EXPECT_EQ(WaitBox(1), "The receiver's listing ended without its beginning, so it is not known to be the listing "
                          "this Save asked for; the file " + file.string() + " was left as it was.\r\nPlease try again");
    ASSERT_TRUE(PumpAnswered(*sim));
    EXPECT_EQ(boxes.Count(), 1u) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(TempDir::ReadFile(file), "[NAVELEVMASK]7\n");
    EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
    EXPECT_EQ(dialog->GetResponseTagCount(), 5) << "ALL is dropped";
  }
}

// A completed Save replaces the file's contents only: its mode and owner stay.
TEST_F(ProfileDlgTest, ASaveKeepsTheFilesModeAndOwner) {
  ShowAndProbe();
  const auto file = tempDir.WriteFile("Private.tpt", "[NAVELEVMASK]7\n");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Another owner, where the test may give the file away (as root).
  constexpr uid_t kOwner = 4321;
  constexpr gid_t kGroup = 4322;
  const bool giveAway = ::chown(file.c_str(), kOwner, kGroup) == 0;
  Save(file);
  EXPECT_EQ(WaitBox(1), "Save Complete.");
  EXPECT_EQ(FileLines(file).size(), store->CurrentSettings().size());
  struct stat saved {};
  ASSERT_EQ(::stat(file.c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mode & 07777, 0600u);
  if (giveAway) {
    EXPECT_EQ(saved.st_uid, kOwner);
    EXPECT_EQ(saved.st_gid, kGroup);
  }
}

// Saves killed while the listing came in leave no pile of temporaries that ends all later Saves:
// the next Save takes the one left over. One that must wait for another under way says why.
TEST_F(ProfileDlgTest, SavesKilledMidListingDoNotBlockTheNextSave) {
  ShowAndProbe();
  const auto file = tempDir.WriteFile("Base.tpt", "[NAVELEVMASK]7\n");
  for (int killed = 0; killed < 101; ++killed) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CProfileFileWriter writer;
      if (writer.Open(file.string())) writer.WriteLine("[NAVELEVMASK]1\r\n", false);
      ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  Save(file);
  EXPECT_EQ(WaitBox(1), "Save Complete.");
  EXPECT_EQ(FileLines(file).size(), store->CurrentSettings().size());
  EXPECT_THAT(FolderEntries(tempDir.Path()), ElementsAre("Base.tpt"));

  // Another program's Save to the file is under way.
  const int other = ::open(tempDir.File(".Base.tpt.part").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  Save(file);
  EXPECT_EQ(WaitBox(2), "Unable to Open File " + file.string() + " for Write: another write to it is under way\r\n"
                        "Please choose another file and try again");
  ::close(other);
  EXPECT_EQ(FileLines(file).size(), store->CurrentSettings().size());
}

// Load reads and checks the whole file before it sends anything: a file that cannot be read or is
// no profile (binary, huge, empty, a line no receiver takes) leaves the receiver as it was, not
// reset to its defaults.
TEST_F(ProfileDlgTest, AFileThatCannotBeLoadedIsRefusedBeforeAnythingIsSent) {
  ShowAndProbe();
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  const auto missing = tempDir.File("Missing.tpt");
  const auto bin = tempDir.WriteFile("Binary.tpt", binary);
  const auto huge = tempDir.WriteFile("Huge.tpt", std::string(8 << 20, '['));
  const auto longLine = tempDir.WriteFile("Long.tpt", "[NAVELEVMASK]9\n[A]" + std::string(2000, '1') + "\n");
  // A profile a desktop editor saved as UTF-16, and an empty one: neither may store the defaults
  // or the current settings under its name.
  const auto utf16 = tempDir.WriteFile("Wide.tpt", std::string("\xFF\xFE[\0N\0]\0" "9\0\n\0", 12));
  const auto empty = tempDir.WriteFile("Empty.tpt", "\r\n");
  const struct {
    std::filesystem::path file;
    std::string text;
  } cases[] = {
      {missing, "Unable to open " + missing.string() + ", please specify another file and try again\r\n" +
                    missing.string() + ": No such file or directory."},
      {bin, "The file " + bin.string() + " is not a profile file: it holds a byte 0x0B at offset 0, which is not "
            "text.\r\nNothing was sent to the receiver."},
      {huge, "The file " + huge.string() + " is not a profile file: it is longer than a profile can be (1048576 "
             "bytes).\r\nNothing was sent to the receiver."},
      {longLine, "The file " + longLine.string() + " is not a profile file: it holds a command of 2003 characters, "
                 "longer than any the receiver takes (1024).\r\nNothing was sent to the receiver."},
      {utf16, "The file " + utf16.string() + " is not a profile file: it holds a byte 0xFF at offset 0, which is "
              "not text.\r\nNothing was sent to the receiver."},
      {empty, "The file " + empty.string() + " is not a profile file: it holds no profile commands.\r\nNothing "
              "was sent to the receiver."},
  };
  const std::vector<std::string> settings = store->CurrentSettings();
  for (const auto& c : cases) {
    for (const bool reset : {true, false}) {
      SCOPED_TRACE(c.file.filename().string() + (reset ? " with reset" : " without reset"));
      boxes.Clear();
      Load(c.file, reset);
      EXPECT_THAT(BoxTexts(), ElementsAre(c.text));
      EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
    }
  }
  ASSERT_TRUE(PumpAnswered(*sim));
  EXPECT_THAT(ProfileCommands(), ::testing::IsEmpty());
  EXPECT_EQ(store->CurrentSettings(), settings);
  EXPECT_EQ(store->InUse(), "NONE");
}

// Every refusal is told with the receiver's own words, never taken for silence at the time-out.
TEST_F(ProfileDlgTest, RefusalsSayWhatTheReceiverAnswered) {
  ASSERT_NO_FATAL_FAILURE(ShowAndProbe());
  CSimProfileStore* profiles = store.get();
  const auto file = tempDir.WriteFile("Rover.tpt", "[NAVELEVMASK]9\n");
  const struct {
    const char* name;
    std::string refuse;
    std::function<void()> act;
    const char* text;
  } cases[] = {
      {"list", "[PROFILE]LISTNAME", [&] { Click(ProfileDlg::IDC_BTN_SHOW_LIST); },
       "Unable to retrieve the profile list.\r\nThe receiver answered: [??]PROFILE"},
      {"in use", "[USEPROFILE]", [&] { Click(ProfileDlg::IDC_BTN_REFRESH_IN_USE); },
       "Unable to retrieve the profile in use.\r\nThe receiver answered: [??]USEPROFILE"},
      {"load", "[PROFILE]SAVEAS", [&] { Load(file, /*reset=*/false); }, "Load Failed \r\nThe receiver answered: [??]PROFILE"},
      {"reset", "[USEPROFILE]\"NONE\"", [&] { Load(file, /*reset=*/true); },
       "The [PROFILE] NONE command failed!\r\nThe receiver answered: [??]USEPROFILE"},
      {"use", "[USEPROFILE]\"", [&] {
         Click(ProfileDlg::IDC_OP_USE);
         dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_NAME, "BASE");
         Click(ProfileDlg::IDC_BTN_USE);
       }, "Load Failed \r\nThe receiver answered: [??]USEPROFILE"},
      {"delete", "[PROFILE]DELETE", [&] {
         Click(ProfileDlg::IDC_OP_DELETE);
         dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_NAME, "BASE");
         Click(ProfileDlg::IDC_BTN_DELETE);
       }, "Delete Failed\r\nThe receiver answered: [??]PROFILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    sim->SetCommandHandler([profiles, refuse = c.refuse](const std::string& line) -> std::optional<std::string> {
      if (line.rfind(refuse, 0) == 0) return "[??]" + refuse.substr(1, refuse.find(']') - 1) + "\r\n";
      return profiles->Answer(line);
    });
    c.act();
    EXPECT_EQ(WaitBox(1), c.text);
    EXPECT_EQ(dialog->GetOperation(), PROFILE_OP_NONE);
    ASSERT_TRUE(PumpAnswered(*sim));
    EXPECT_EQ(boxes.Count(), 1u) << ::testing::PrintToString(BoxTexts());
  }
}

TEST_F(ProfileDlgTest, DeleteRefreshesTheListAndTheProfileInUse) {
  store->StoreProfile("ALPHA", {"[NAVELEVMASK]1"});
  store->StoreProfile("BRAVO", {"[NAVELEVMASK]2"});
  ShowAndProbe();
  Click(ProfileDlg::IDC_BTN_SHOW_LIST);
  auto* names = dialog->GetDlgItemAs<CComboBox>(ProfileDlg::IDC_PROFILE_NAME);
  ASSERT_TRUE(RunQtUntil([&] { return names->GetCount() == 2; }));
  EXPECT_EQ(names->GetWindowText(), "ALPHA");
  Click(ProfileDlg::IDC_OP_DELETE);
  Click(ProfileDlg::IDC_BTN_DELETE);
  EXPECT_EQ(WaitBox(1), "Delete Succeeded");
  ASSERT_TRUE(RunQtUntil([&] { return names->GetCount() == 1 && dialog->GetOperation() == PROFILE_OP_NONE; }));
  EXPECT_EQ(names->GetLBText(0), "BRAVO");
  EXPECT_EQ(dialog->GetDlgItemText(ProfileDlg::IDC_PROFILE_IN_USE), "NONE");
  EXPECT_THAT(store->ProfileNames(), ElementsAre("BRAVO"));
}

TEST_F(ProfileDlgTest, EditOpensTheFileThroughTheDesktopOpener) {
  DocumentOpener opener;
  QDesktopServices::setUrlHandler("file", &opener, "Open");
  const auto file = tempDir.WriteFile("my profile;rm -rf x.tpt", "[A]1\n");
  dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_FILE, QString::fromStdString(file.string()));
  Click(ProfileDlg::IDC_BTN_EDIT_FILE);
  // A file the user may not read is refused before the opener gets it, judged by the rights the
  // process opens files with: root's, when it runs the test, set aside as any user meets them.
  const auto locked = tempDir.WriteFile("locked.tpt", "[A]1\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  {
    std::optional<FilePermissionsEnforced> enforced;
    if (::geteuid() == 0) {
      ASSERT_TRUE(enforced.emplace().Active()) << "root could not lower its file capabilities";
    }
    dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_FILE, QString::fromStdString(locked.string()));
    Click(ProfileDlg::IDC_BTN_EDIT_FILE);
  }
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(opener.opened.size(), 1U);
  EXPECT_EQ(opener.opened[0].toLocalFile().toStdString(), file.string());

  dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_FILE, QString::fromStdString(tempDir.File("none.tpt").string()));
  Click(ProfileDlg::IDC_BTN_EDIT_FILE);
  dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_FILE, QString::fromStdString((tempDir.File("nowhere") / "a.tpt").string()));
  Click(ProfileDlg::IDC_BTN_EDIT_FILE);
  dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_FILE, "");
  Click(ProfileDlg::IDC_BTN_EDIT_FILE);
  EXPECT_THAT(BoxTexts(), ElementsAre("The operating system denied access to file " + locked.string() + ".",
                                      "File " + tempDir.File("none.tpt").string() + " was not found.",
                                      "The specified path for " + (tempDir.File("nowhere") / "a.tpt").string() +
                                          " was not found.",
                                      "The Profile File Name is empty. Please choose a file and try again"));
}

TEST_F(ProfileDlgTest, TheFrameOpensAProfileFileInTheDialog) {
  const auto file = tempDir.WriteFile("Base.tpt", "[A]1\n");
  EXPECT_EQ(dialog->LoadProfileFromFile(tempDir.File("none.tpt").string()), 0);
  EXPECT_TRUE(dialog->IsWindowVisible());
  EXPECT_EQ(dialog->LoadProfileFromFile(file.string()), 1);
  EXPECT_EQ(dialog->GetDlgItemText(ProfileDlg::IDC_PROFILE_FILE).toStdString(), file.string());
  EXPECT_EQ(dialog->IsDlgButtonChecked(ProfileDlg::IDC_OP_LOAD), BST_CHECKED);
  EXPECT_TRUE(dialog->GetDlgItem(ProfileDlg::IDC_BTN_LOAD)->IsWindowEnabled());
  EXPECT_FALSE(dialog->GetDlgItem(ProfileDlg::IDC_BTN_SAVE)->IsWindowEnabled());
}

TEST_F(ProfileDlgTest, ScreenshotWithAListing) {
  store->StoreProfile("BASE_NORTH", {"[NAVELEVMASK]1"});
  store->StoreProfile("ROVER_FIELD", {"[NAVELEVMASK]2"});
  store->StoreProfile("SURVEY_2", {"[NAVELEVMASK]3"});
  store->Answer("[USEPROFILE]\"SURVEY_2\"");
  ShowAndProbe();
  Click(ProfileDlg::IDC_BTN_SHOW_LIST);
  auto* names = dialog->GetDlgItemAs<CComboBox>(ProfileDlg::IDC_PROFILE_NAME);
  ASSERT_TRUE(RunQtUntil([&] { return names->GetCount() == 3 && dialog->GetOperation() == PROFILE_OP_NONE; }));
  Click(ProfileDlg::IDC_BTN_REFRESH_IN_USE);
  ASSERT_TRUE(RunQtUntil([&] { return dialog->GetOperation() == PROFILE_OP_NONE; }));
  Click(ProfileDlg::IDC_OP_SAVE);
  dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_FILE, "/home/operator/profiles/BASE_NORTH.tpt");
  EXPECT_EQ(names->GetLBText(0), "BASE_NORTH");
  EXPECT_EQ(names->GetLBText(2), "SURVEY_2");
  EXPECT_EQ(dialog->GetDlgItemText(ProfileDlg::IDC_PROFILE_IN_USE), "SURVEY_2");

  QWidget* widget = dialog->GetWidget();
  EXPECT_EQ(widget->windowTitle(), "Save/ Load/ Delete User Profile");
  EXPECT_TRUE(ClippedCaptions(widget).isEmpty()) << ClippedCaptions(widget).join(", ").toStdString();
  const QPixmap shot = widget->grab();
  EXPECT_EQ(shot.size(), dialog->MapDialogRect(QRect(0, 0, 316, 230)).size());
  ASSERT_FALSE(WriteScreenshot(shot.toImage(), "user_profile_dialog.png").isNull());
  const QImage image = shot.toImage();
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 4U);
  EXPECT_TRUE(boxes.Boxes().empty()) << ::testing::PrintToString(BoxTexts());
}


// A profile put in use or loaded may set the rate of any stream the receiver sends, whatever its
// lines are: what the link watch learnt of every stream ends with it, however the dialog set it.
// A solution every two seconds is learnt at its third coming and current for six after its last;
// once a profile went out, its next one is a new stream's, current for three. The watch's clock is
// the test's.
TEST_F(ProfileDlgTest, AProfileUsedOrLoadedEndsWhatWasLearntOfEveryStream) {
  store->StoreProfile("SLOW", {"[DYNAMICS]AUTO"});
  const auto file = tempDir.WriteFile("Slow.tpt", "[DYNAMICS]AUTO\n[NAVELEVMASK]10\n");
  ShowAndProbe();
  CLinkWatch& watch = manager->GetLinkWatch();
  struct Way {
    const char* what;
    const char* stream;
    std::function<void()> run;
    const char* told;
  };
  const Way ways[] = {
      {"Use", "PVT1B",
       [&] {
         Click(ProfileDlg::IDC_OP_USE);
         dialog->SetDlgItemText(ProfileDlg::IDC_PROFILE_NAME, "SLOW");
         Click(ProfileDlg::IDC_BTN_USE);
       },
       "Use Profile Complete."},
      {"Load with the receiver reset first", "MEAS1B", [&] { Load(file, /*reset=*/true); }, "Load completed!"},
      {"Load onto the receiver's settings", "CHNLSTATUS1B", [&] { Load(file, /*reset=*/false); }, "Load completed!"},
  };
  std::int64_t nowMs = 100000;
  std::uint32_t sequence = 0;
  std::size_t told = 0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const std::string name = "[" + std::string(way.stream) + "]";
    const auto come = [&](std::int64_t atMs) {
      sim->Send(CSimReceiver::BuildMessage(way.stream, ++sequence));
      ASSERT_TRUE(PumpSent(*sim));
      watch.Update(nowMs = atMs);
    };
    ASSERT_NO_FATAL_FAILURE(come(nowMs + 1000));
    ASSERT_NO_FATAL_FAILURE(come(nowMs + 2000));
    ASSERT_NO_FATAL_FAILURE(come(nowMs + 2000));
    watch.Update(nowMs + 4000);
    ASSERT_TRUE(watch.IsCurrent(name)) << "a period of two seconds was not learnt";
    way.run();
    EXPECT_EQ(WaitBox(++told), way.told);
    ASSERT_TRUE(PumpAnswered(*sim));
    ASSERT_NO_FATAL_FAILURE(come(nowMs + 5000));
    watch.Update(nowMs + 2000);
    EXPECT_TRUE(watch.IsCurrent(name));
    watch.Update(nowMs + 3000);
    EXPECT_FALSE(watch.IsCurrent(name)) << "the period learnt before the profile held";
    nowMs += 10000;
  }
}

}  // namespace

#include "ConfigureUserProfileDlgTest.moc"
