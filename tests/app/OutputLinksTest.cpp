// Every file the program writes, with a link planted under its name: each tool is run once through
// its own dialog in the program's main frame to learn what it writes, every file it wrote (or, for
// the logging dialog's day folders, every folder it made) is then replaced by a link to something
// of another folder, and the tool is run again. The folder is one every account may write in, as
// /tmp is, and the links (when the test runs as root) another account's. A link is never followed:
// it gives way to the new file, is passed over for the next free name, or refuses the write with
// the reason told; whatever it names stays as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/DockBarTools.h"
#include "app/MainFrame.h"
#include "app/ZelviorApp.h"
#include "dialogs/ConfigureAlm1BDlg.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "dialogs/ConfigureLoggingDlg.h"
#include "dialogs/ConfigureRinexConvDlg.h"
#include "dialogs/ConfigureUserProfileDlg.h"
#include "dialogs/DumpKivo.h"
#include "io/TVXVeviROConfigurator.h"
#include "loaders/protocol/LoaderLog.h"
#include "platform/SettingsStore.h"
#include "shell/ShellIds.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FrameTools.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/simreceiver/SimReceiver.h"
#include "toolkit/Controls.h"

namespace {

namespace fs = std::filesystem;

// What becomes of a link planted under the name of something a tool wrote, when it writes again.
enum class ELinkRule {
  Replaced,    // the new file takes the link's place
  PassedOver,  // the tool writes under the next free name, the link stays
  Refused,     // the tool writes nothing there and says why, the link stays
};

class OutputLinksTest;

struct SOutputPlace {
  const char* name;
  bool receiver;  // the simulated receiver is connected first
  bool settings;  // it writes into the settings folder, not the shared one
  bool folders;   // the links go under the folders it made, not its files
  ELinkRule rule;
  // Runs the tool once, writing into the shared folder (or the settings folder); answers what the
  // user was told.
  std::string (OutputLinksTest::*run)();
};

void PrintTo(const SOutputPlace& place, std::ostream* out) { *out << place.name; }

// What lies below some folders: each regular file with its bytes, each folder, each link.
struct SFolderState {
  std::map<fs::path, std::string> files;
  std::set<fs::path> folders;
  std::set<fs::path> links;

  bool operator==(const SFolderState&) const = default;
};

SFolderState StateBelow(const std::vector<fs::path>& roots) {
  SFolderState state;
  for (const fs::path& root : roots) {
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const fs::file_status status = it->symlink_status();
      if (fs::is_symlink(status)) {
        state.links.insert(it->path());
      } else if (fs::is_directory(status)) {
        state.folders.insert(it->path());
      } else {
        state.files[it->path()] = TempDir::ReadFile(it->path());
      }
    }
  }
  return state;
}

class OutputLinksTest : public ::testing::TestWithParam<SOutputPlace> {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    // The log the converters read, beside what they write.
    input = shared.File("run.dat").string();
    fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "logs" / "simreceiver.dat", input);
    ASSERT_TRUE(theApp.InitInstance());
    frame = theApp.m_pMainWnd;
  }
  void TearDown() override {
    if (frame) {
      frame->PostMessage(WM_CLOSE);
      EXPECT_EQ(theApp.Run(), 0);
    }
    EndAsTheProgramEnds();
  }

  void Connect() {
    sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    // It lists a profile and sends its almanac when asked.
    sim->SetCommandHandler([receiver = sim.get()](const std::string& line) -> std::optional<std::string> {
      if (line == "[PROFILE]OUTPUT") return std::string("[PROFILE_BEGIN]\r\n[NAVELEVMASK]10\r\n[PROFILE_END]\r\n");
      if (line == "[OUTPUT]ALM1B,ONCE") return receiver->Setup().Almanac();
      return std::nullopt;
    });
    ConnectThroughPortDialog(*frame, *sim);
  }

  // The text of the boxes shown since count boxes were, one a line.
  std::string BoxesSince(std::size_t count) const {
    std::string texts;
    const auto shown = boxes.Boxes();
    for (std::size_t i = count; i < shown.size(); ++i) texts += shown[i].text + "\n";
    return texts;
  }

  template <typename Dialog>
  Dialog& Tool(int id) {
    return FrameTool<Dialog>(*frame, id);
  }

  ScopedConfigHome home;
  ScriptedMessageBoxes boxes;
  TempDir shared;
  TempDir elsewhere;
  std::string input;
  CMainFrame* frame = nullptr;
  std::unique_ptr<CSimReceiver> sim;

 public:
  // The places: each runs its tool once as the user would.
  std::string DataParsingTables() {
    auto& dialog = Tool<DumpKivo>(IDS_TOOL_DATA_PARSING);
    const std::size_t count = boxes.Count();
    dialog.SetDlgItemText(DumpKivo::IDC_BROWSE_INPUT_FILE, QString::fromStdString(input));
    dialog.SendMessage(WM_COMMAND, DumpKivo::IDC_BTN_CHECK_ALL, 0);
    dialog.SetDlgItemText(DumpKivo::IDC_EDIT_ASCII, "VERSION");
    dialog.SetDlgItemText(DumpKivo::IDC_EDIT_TRUTH, "371520.5:-1223015.5:12.3");
    dialog.SendMessage(WM_COMMAND, DumpKivo::IDC_BTN_START, 0);
    // Every kind's table reads the log anew on the run's own thread: the end is awaited while it reads.
    EXPECT_TRUE(RunEventsWhileMoving([&] { return !dialog.IsRunning() && dialog.GetDlgItem(DumpKivo::IDC_BTN_START)->IsWindowEnabled(); },
                                     BytesReadBesideThisThread, "the bytes the run read"))
        << "the run did not end";
    return BoxesSince(count) + dialog.GetDlgItemText(DumpKivo::IDC_EDIT_STATUS).toStdString();
  }

  std::string RinexFiles() {
    auto& dialog = Tool<CConfigureRinexConvDlg>(IDS_TOOL_RINEX);
    const std::size_t count = boxes.Count();
    dialog.SetDlgItemText(CConfigureRinexConvDlg::IDC_BROWSE_INPUT, QString::fromStdString(input));
    dialog.SetDlgItemText(CConfigureRinexConvDlg::IDC_BROWSE_OUTPUT, QString::fromStdString(shared.Path().string()));
    dialog.SendMessage(WM_COMMAND, CConfigureRinexConvDlg::IDC_BTN_START, 0);
    EXPECT_TRUE(RunEventsWhileMoving([&] { return dialog.GetDlgItem(CConfigureRinexConvDlg::IDC_BTN_START)->IsWindowEnabled(); },
                                     [&] { return ConversionRunProgress(dialog, CConfigureRinexConvDlg::IDC_PROGRESS); },
                                     "the conversion's progress bar and the bytes it read"))
        << "the conversion did not end";
    return BoxesSince(count);
  }

  std::string ProfileSave() {
    using ProfileDlg = CConfigureUserProfileDlg;
    ProfileDlg& dialog = *frame->GetDockBarTools().GetProfileDialog();
    const std::size_t count = boxes.Count();
    dialog.CheckDlgButton(ProfileDlg::IDC_OP_SAVE, BST_CHECKED);
    dialog.SendMessage(WM_COMMAND, ProfileDlg::IDC_OP_SAVE, 0);
    dialog.SetDlgItemText(ProfileDlg::IDC_PROFILE_FILE, QString::fromStdString(shared.File("Base.tpt").string()));
    dialog.CheckDlgButton(ProfileDlg::IDC_SAVE_CURRENT, BST_CHECKED);
    dialog.SendMessage(WM_COMMAND, ProfileDlg::IDC_BTN_SAVE, 0);
    EXPECT_TRUE(RunEventsUntil([&] { return boxes.Count() > count; })) << "the save never ended";
    return BoxesSince(count);
  }

  std::string AlmanacSave() {
    auto& dialog = Tool<CConfigureAlm1BDlg>(IDS_TOOL_ALMANAC);
    const std::size_t count = boxes.Count();
    // Shown, as the user works it: it listens to the receiver while it is.
    dialog.ShowWindow(SW_SHOW);
    dialog.GetDlgItemAs<CButton>(CConfigureAlm1BDlg::IDC_RADIO_SAVE)->Click();
    dialog.SetDlgItemText(CConfigureAlm1BDlg::IDC_FILENAME, QString::fromStdString(shared.File("alm.dat").string()));
    dialog.SendMessage(WM_COMMAND, CConfigureAlm1BDlg::IDC_BTN_SAVE, 0);
    EXPECT_TRUE(RunEventsUntil([&] { return dialog.GetState() == ALM_IDLE; })) << "the save never ended";
    // The question whether an existing file may be replaced (answered yes) is no answer of the save.
    const std::string told = BoxesSince(count);
    const std::string question = "File already exists. Do you want to overwrite it?\n";
    return told.rfind(question, 0) == 0 ? told.substr(question.size()) : told;
  }

  // The port dialog keeps the connection's settings as it closes.
  std::string Settings() {
    CConfigureCOMPortDlg& port = *frame->GetDockBarTools().GetPortDialog();
    const std::size_t count = boxes.Count();
    port.ShowWindow(SW_SHOW);
    port.SendMessage(WM_COMMAND, IDC_BTN_CLOSE, 0);
    return BoxesSince(count) + CSettingsStore::TakeTrouble();
  }

  // A log into a day folder of the local date, written until Stop.
  std::string Log() {
    using LogDlg = CConfigureLoggingDlg;
    LogDlg& dialog = *frame->GetDockBarTools().GetLoggingDialog();
    const std::size_t count = boxes.Count();
    dialog.SetDlgItemText(LogDlg::IDC_LOG_BOX, "");
    dialog.SetDlgItemText(LogDlg::IDC_LOG_DIRECTORY, QString::fromStdString(shared.Path().string()));
    dialog.SetDlgItemText(LogDlg::IDC_LOG_NAME, "run.dat");
    dialog.CheckDlgButton(LogDlg::IDC_ROLLOVER, BST_CHECKED);
    dialog.CheckRadioButton(LogDlg::IDC_ROLLOVER_GPS, LogDlg::IDC_ROLLOVER_LOCAL, LogDlg::IDC_ROLLOVER_LOCAL);
    for (const UINT id : {LogDlg::IDC_ROLLOVER_HOUR, LogDlg::IDC_ROLLOVER_MINUTE, LogDlg::IDC_ROLLOVER_SECOND})
      dialog.GetDlgItemAs<CComboBox>(id)->SetCurSel(0);
    dialog.SendMessage(WM_COMMAND, LogDlg::IDC_BTN_START, 0);
    if (dialog.IsLoggingActive()) {
      dialog.SendMessage(WM_COMMAND, LogDlg::IDC_BTN_STOP, 0);
      EXPECT_TRUE(RunEventsUntil([&] { return !dialog.IsLoggingActive() && !dialog.IsShuttingDown(); })) << "the log never ended";
    }
    return BoxesSince(count) + dialog.GetDlgItemText(LogDlg::IDC_LOG_BOX).toStdString();
  }

  // A firmware load's debug copy of its trace, appended to at every line.
  std::string LoaderDebugCopy() {
    std::string window;
    CLoaderLog log([&](const std::string& line) { window += line; });
    SLoaderLogSwitches switches;
    switches.bDebugToFile = true;
    switches.strDebugFile = shared.File("debug.txt").string();
    log.SetSwitches(switches);
    log.LogUser("a line of the load");
    return window;
  }
};

TEST_P(OutputLinksTest, ALinkUnderAnOutputsNameIsNeverFollowed) {
  const SOutputPlace& place = GetParam();
  if (place.receiver) {
    ASSERT_NO_FATAL_FAILURE(Connect());
  }
  const std::vector<fs::path> roots = {place.settings ? home.Path() : shared.Path()};
  const SFolderState before = StateBelow(roots);
  const std::string toldFirst = (this->*place.run)();
  const SFolderState written = StateBelow(roots);

  // Each file the run wrote anew or changed (or each folder it made) gives way to a link to a
  // thing of the same kind elsewhere: a copy of the file, a folder with a file in it.
  std::vector<fs::path> planted;
  if (place.folders) {
    for (const fs::path& folder : written.folders)
      if (!before.folders.contains(folder)) planted.push_back(folder);
  } else {
    for (const auto& [file, bytes] : written.files) {
      const auto earlier = before.files.find(file);
      if (earlier == before.files.end() || earlier->second != bytes) planted.push_back(file);
    }
  }
  ASSERT_FALSE(planted.empty()) << "the first run wrote nothing: " << toldFirst;
  for (std::size_t i = 0; i < planted.size(); ++i) {
    const fs::path target = elsewhere.File(std::to_string(i));
    if (place.folders) {
      fs::create_directory(target);
      elsewhere.WriteFile(std::to_string(i) + "/kept", "kept");
    } else {
      // What the run wrote, so that a tool that reads it back first finds what it wrote.
      elsewhere.WriteFile(std::to_string(i), written.files.at(planted[i]));
    }
    fs::remove_all(planted[i]);
    fs::create_symlink(target, planted[i]);
    if (::geteuid() == 0) {
      ASSERT_EQ(::lchown(planted[i].c_str(), 65534, 65534), 0);
    }
  }
  const SFolderState targets = StateBelow({elsewhere.Path()});
  const SFolderState plantedState = StateBelow(roots);

  const std::string told = (this->*place.run)();
  SCOPED_TRACE("told: " + told);
  EXPECT_EQ(StateBelow({elsewhere.Path()}), targets) << "a link was followed";
  const SFolderState after = StateBelow(roots);
  for (const fs::path& name : planted) {
    SCOPED_TRACE(name);
    switch (place.rule) {
      case ELinkRule::Replaced:
        EXPECT_TRUE(after.files.contains(name)) << "the link did not give way to the file";
        break;
      case ELinkRule::PassedOver:
      case ELinkRule::Refused:
        EXPECT_TRUE(after.links.contains(name)) << "the link went";
        break;
    }
  }
  switch (place.rule) {
    case ELinkRule::Replaced:
      // The second run went as the first did.
      EXPECT_EQ(told, toldFirst);
      break;
    case ELinkRule::PassedOver: {
      std::size_t writtenAgain = 0;
      for (const auto& [file, bytes] : after.files) writtenAgain += plantedState.files.contains(file) ? 0 : 1;
      EXPECT_GT(writtenAgain, 0u) << "nothing was written beside the link";
      break;
    }
    case ELinkRule::Refused:
      EXPECT_NE(told.find("symbolic link, which the program does not write through"), std::string::npos)
          << "the refusal was not told";
      break;
  }
}

const SOutputPlace kOutputPlaces[] = {
    {"Data Parsing tables", false, false, false, ELinkRule::Replaced, &OutputLinksTest::DataParsingTables},
    {"RINEX files", false, false, false, ELinkRule::Replaced, &OutputLinksTest::RinexFiles},
    {"profile Save", true, false, false, ELinkRule::Replaced, &OutputLinksTest::ProfileSave},
    {"almanac Save", true, false, false, ELinkRule::Replaced, &OutputLinksTest::AlmanacSave},
    {"settings", false, true, false, ELinkRule::Replaced, &OutputLinksTest::Settings},
    {"log file", true, false, false, ELinkRule::PassedOver, &OutputLinksTest::Log},
    {"log day folder", true, false, true, ELinkRule::Refused, &OutputLinksTest::Log},
    {"loader debug copy", false, false, false, ELinkRule::Refused, &OutputLinksTest::LoaderDebugCopy},
};

INSTANTIATE_TEST_SUITE_P(EveryOutput, OutputLinksTest, ::testing::ValuesIn(kOutputPlaces), [](const auto& info) {
  std::string name;
  for (const char c : std::string(info.param.name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
});

}  // namespace
