// The logging dialog against the simulated receiver on a pseudo-terminal, with a temporary log
// folder and a clock the test sets.
#include "dialogs/ConfigureLoggingDlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/common/Screenshot.h"
#include "tests/dialogs/LocalClock.h"

#include <QPixmap>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include "dialogs/LogFileNames.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "platform/RegularFile.h"
#include "platform/Time.h"
#include "tests/common/FilePermissions.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/dialogs/ReceiverMarkers.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;



class LoggingDlgTest : public TempDirTest {
 protected:
  void SetUp() override {
    RegisterVeviROPortDevices();
    manager = CTVXVeviROConfigurator::GetInstance();
    dialog = std::make_unique<CConfigureLoggingDlg>(nullptr);
    dialog->SetClock([this] { return now; });
    dialog->SetProgramFolder(tempDir.Path() / "program");
  }
  void TearDown() override {
    dialog.reset();
    CTVXVeviROConfigurator::DestroyInstance();
  }

  std::unique_ptr<CSimReceiver> OpenReceiver() {
    auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {});
    EXPECT_TRUE(manager->OpenPort(sim->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
    return sim;
  }

  enum class Mode { None, Gps, Local };
  void Start(const std::string& directory, const QString& name, Mode mode) {
    dialog->SetDlgItemText(CConfigureLoggingDlg::IDC_LOG_DIRECTORY, QString::fromStdString(directory));
    dialog->SetDlgItemText(CConfigureLoggingDlg::IDC_LOG_NAME, name);
    dialog->CheckDlgButton(CConfigureLoggingDlg::IDC_ROLLOVER, mode == Mode::None ? BST_UNCHECKED : BST_CHECKED);
    dialog->CheckRadioButton(CConfigureLoggingDlg::IDC_ROLLOVER_GPS, CConfigureLoggingDlg::IDC_ROLLOVER_LOCAL,
                             mode == Mode::Local ? CConfigureLoggingDlg::IDC_ROLLOVER_LOCAL : CConfigureLoggingDlg::IDC_ROLLOVER_GPS);
    dialog->SendMessage(WM_COMMAND, CConfigureLoggingDlg::IDC_BTN_START, 0);
  }
  void Tick() { dialog->SendMessage(WM_TIMER, CConfigureLoggingDlg::IDD, 0); }
  void StopAndWait() {
    dialog->StopLogging();
    EXPECT_TRUE(PumpUntil([this] { return !dialog->IsLoggingActive() && !dialog->IsShuttingDown(); }));
  }
  QString LogBox() const { return dialog->GetDlgItemText(CConfigureLoggingDlg::IDC_LOG_BOX); }
  bool Enabled(UINT id) const { return dialog->GetDlgItem(id)->IsWindowEnabled(); }
  std::vector<std::string> LogFileCalls() const {
    std::vector<std::string> calls;
    for (const std::string& call : shell.Calls()) {
      if (call.rfind("SetLogFile(", 0) == 0) calls.push_back(call);
    }
    return calls;
  }

  CFakeShell shell;
  ScriptedMessageBoxes boxes;
  CTVXVeviROConfigurator* manager = nullptr;
  std::unique_ptr<CConfigureLoggingDlg> dialog;
  std::time_t now = LocalTimeOf(2026, 3, 1, 10, 0, 0);
};

TEST_F(LoggingDlgTest, StartChecksFolderAndNameFirst) {
  const std::string folder = (tempDir.Path() / "logs").string();
  Start("", "a.DAT", Mode::None);
  EXPECT_EQ(boxes.Last().text, "Please enter a path name, or press the [...] button to browse.");
  Start(folder, "", Mode::None);
  EXPECT_EQ(boxes.Last().text, "Please enter a file name.");
  boxes.Answer(IDYES);
  Start(folder, "track", Mode::None);
  EXPECT_EQ(boxes.Last().text, "The Data Parsing tools expect the file name to end in .DAT\r\nWould you like to add that?");
  EXPECT_EQ(dialog->GetDlgItemText(CConfigureLoggingDlg::IDC_LOG_NAME), "TRACK.DAT");
  EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
  // A missing folder is offered for creation; No leaves everything as it was.
  boxes.Answer(IDNO);
  Start(folder, "Track.dat", Mode::None);
  EXPECT_EQ(boxes.Last().text, "Unable to Locate Path Name " + folder + "\r\nWould you like to create it?");
  EXPECT_FALSE(std::filesystem::exists(folder));
  // A file in the folder's place cannot be made a folder.
  tempDir.WriteFile("taken", "");
  boxes.Answer(IDYES);
  Start((tempDir.Path() / "taken").string(), "a.dat.bak", Mode::None);
  EXPECT_EQ(boxes.Last().text, "Unable to Create Path Name " + (tempDir.Path() / "taken").string() +
                                   " (Not a directory)\r\nPlease enter another path name, or select one using [...]");
  EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
  EXPECT_TRUE(Enabled(CConfigureLoggingDlg::IDC_BTN_START));
  EXPECT_TRUE(LogFileCalls().empty());
}

// A folder the user may not write in is told with the system's reason: one that is there is not
// offered for creation, and one that cannot be made in it says why it cannot.
TEST_F(LoggingDlgTest, AReadOnlyFolderIsToldWithTheSystemsReason) {
  const std::filesystem::path readOnly = tempDir.Path() / "read-only";
  std::filesystem::create_directory(readOnly);
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string inside = (readOnly / "logs").string();
  const FilePermissionsEnforced enforced;  // CI runs as root
  if (!enforced.Active()) GTEST_SKIP() << "cannot lower this thread's file capabilities";
  Start(readOnly.string(), "data.DAT", Mode::None);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().text, "Unable to Write to Path Name " + readOnly.string() +
                                   " (Permission denied)\r\nPlease enter another path name, or select one using [...]");
  boxes.Answer(IDYES);
  Start(inside, "data.DAT", Mode::None);
  ASSERT_EQ(boxes.Count(), 3u);
  EXPECT_EQ(boxes.Boxes()[1].text, "Unable to Locate Path Name " + inside + "\r\nWould you like to create it?");
  EXPECT_EQ(boxes.Last().text, "Unable to Create Path Name " + inside +
                                   " (Permission denied)\r\nPlease enter another path name, or select one using [...]");
  EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
  EXPECT_TRUE(Enabled(CConfigureLoggingDlg::IDC_BTN_START));
  EXPECT_TRUE(LogFileCalls().empty());
}

// A pipe nobody reads, put under the log's name after the name was found free, is refused at once:
// the window does not wait for a reader, and logging does not begin.
TEST_F(LoggingDlgTest, APipeUnderTheLogsNameIsRefusedWithoutWaiting) {
  const std::string log = tempDir.File("PIPE.DAT").string();
  SetRegularFileOpenHookForTesting([&](const std::string& path) {
    if (path == log) ::mkfifo(log.c_str(), 0600);
  });
  CPipeWatch watch(log);
  Start(tempDir.Path().string(), "PIPE.DAT", Mode::None);
  const bool waited = watch.LetGo();
  SetRegularFileOpenHookForTesting(nullptr);
  EXPECT_FALSE(waited) << "logging waited for a reader of the pipe";
  EXPECT_FALSE(dialog->IsLoggingActive());
  EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
  EXPECT_THAT(LogBox().toStdString(), HasSubstr("Unable to open file PIPE.DAT."));
  EXPECT_TRUE(Enabled(CConfigureLoggingDlg::IDC_BTN_START));
  EXPECT_TRUE(LogFileCalls().empty());
}

TEST_F(LoggingDlgTest, RelativeFoldersLiveInTheProgramFolderAndTheWorkingDirectoryStays) {
  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  const std::filesystem::path expected = tempDir.Path() / "program" / "logs";
  for (int run = 0; run < 2; ++run) {
    boxes.Answer(IDYES);  // a subdirectory of the program path
    boxes.Answer(IDYES);  // create it
    Start("logs", "data.DAT", Mode::Local);
    ASSERT_TRUE(dialog->IsLoggingActive());
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Path Name logs specifies a subdirectory of the program path\r\nWould you like to use it anyway?");
    EXPECT_EQ(dialog->GetDlgItemText(CConfigureLoggingDlg::IDC_LOG_DIRECTORY), QString::fromStdString(expected.string()));
    EXPECT_EQ(std::filesystem::path(dialog->GetLogFilePath()).parent_path().parent_path(), expected);
    StopAndWait();
    char after[4096];
    ASSERT_TRUE(::getcwd(after, sizeof after));
    EXPECT_STREQ(after, cwd);
    boxes.Clear();
  }
  EXPECT_TRUE(std::filesystem::exists(expected / "260301" / "data.DAT"));
  EXPECT_TRUE(std::filesystem::exists(expected / "260301" / "data(1).DAT"));
}

TEST_F(LoggingDlgTest, RecordsWhatTheReceiverSendsAfterTheStartRequests) {
  auto sim = OpenReceiver();
  sim->SetCommandHandler([](const std::string& line) -> std::optional<std::string> {
    if (line == "[PROFILE]OUTPUT") return std::string("[PROFILE_BEGIN]\r\n[NAVELEVMASK]10\r\n[PROFILE_END]\r\n");
    return std::nullopt;
  });
  const std::string folder = (tempDir.Path() / "logs").string();
  std::filesystem::create_directory(folder);
  std::vector<std::string> paths;
  for (int run = 0; run < 3; ++run) {
    Start(folder, "data.DAT", Mode::None);
    ASSERT_TRUE(dialog->IsLoggingActive()) << LogBox().toStdString();
    paths.push_back(dialog->GetLogFilePath());
    ASSERT_TRUE(PumpUntil([&] { return sim->Received().find("[OUTPUT]EPHEM1B,ONCE\r\n") != std::string::npos; }));
    if (run == 0) {
      EXPECT_FALSE(dialog->IsWindowVisible());  // "Close this window when logging begins"
      EXPECT_FALSE(Enabled(CConfigureLoggingDlg::IDC_BTN_START));
      EXPECT_TRUE(Enabled(CConfigureLoggingDlg::IDC_BTN_STOP));
      // The almanac requests wait for the end of the profile; the Corvanta almanac box is hidden
      // in the advanced mode and never asks.
      EXPECT_THAT(sim->Commands(), ElementsAre("[VERSION]", "[PRODUCTINFO]", "[OUTPUT]START1B,ONCE",
                                               "[OUTPUT]NAVCONFIG1B,ONCE", "[PROFILE]OUTPUT", "[OUTPUT]ALM1B,ONCE",
                                               "[OUTPUT]EPHEM1B,ONCE"));
      sim->Stream({"PVT1B", "MEAS1B"}, 20, 10);
      ASSERT_TRUE(PumpUntil([&] { return sim->StreamedEpochs() >= 10; }));
    }
    StopAndWait();
    EXPECT_TRUE(Enabled(CConfigureLoggingDlg::IDC_BTN_START));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{folder + "/data.DAT", folder + "/data(1).DAT", folder + "/data(2).DAT"}));
  EXPECT_THAT(LogFileCalls(), ElementsAre("SetLogFile(" + paths[0] + ")", "SetLogFile()", "SetLogFile(" + paths[1] + ")",
                                          "SetLogFile()", "SetLogFile(" + paths[2] + ")", "SetLogFile()"));
  // The first file holds every byte the receiver sent during its run, in order.
  const std::string first = TempDir::ReadFile(paths[0]);
  EXPECT_THAT(first, HasSubstr("[PROFILE_END]\r\n"));
  EXPECT_EQ(sim->Sent().substr(0, first.size()), first);
  EXPECT_GT(first.size(), 10 * CSimReceiver::BuildMessage("PVT1B", 0).size());
  EXPECT_THAT(LogBox().toStdString(), HasSubstr("...done. Finished Logging; you may press Close"));
}

TEST_F(LoggingDlgTest, StopTakesThreeTicksAndASecondStopIsRefused) {
  const std::string folder = tempDir.Path().string();
  Start(folder, "data.DAT", Mode::None);
  ASSERT_TRUE(dialog->IsLoggingActive());
  dialog->StopLogging();
  dialog->StopLogging();
  EXPECT_EQ(boxes.Last().text, "Logging Is Shutting Down - Please Wait a Few Moments...");
  Tick();
  Tick();
  EXPECT_TRUE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
  Tick();
  EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
  EXPECT_FALSE(dialog->IsLoggingActive());
  const QString log = LogBox();
  EXPECT_EQ(log.count("Waiting for the logging queues to clear; Please Stand By"), 2);
  EXPECT_EQ(log.count("...done. Finished Logging; you may press Close"), 1);
}

TEST_F(LoggingDlgTest, LocalRolloverSwitchesOnALateTickIntoTheNewDate) {
  const std::filesystem::path folder = tempDir.Path();
  now = LocalTimeOf(2026, 3, 1, 23, 59, 58);
  Start(folder.string(), "data.DAT", Mode::Local);
  ASSERT_TRUE(dialog->IsLoggingActive());
  EXPECT_EQ(dialog->GetLogFilePath(), (folder / "260301" / "data.DAT").string());
  now = LocalTimeOf(2026, 3, 1, 23, 59, 59);
  Tick();
  EXPECT_EQ(dialog->GetLogFilePath(), (folder / "260301" / "data.DAT").string());
  // The tick that should have come at midnight is three seconds late.
  now = LocalTimeOf(2026, 3, 2, 0, 0, 3);
  Tick();
  EXPECT_EQ(dialog->GetLogFilePath(), (folder / "260302" / "data.DAT").string());
  now = LocalTimeOf(2026, 3, 2, 0, 0, 4);
  Tick();
  EXPECT_EQ(dialog->GetLogFilePath(), (folder / "260302" / "data.DAT").string());
  EXPECT_TRUE(std::filesystem::exists(folder / "260302" / "data.DAT"));
  EXPECT_THAT(LogFileCalls(), ElementsAre("SetLogFile(" + (folder / "260301" / "data.DAT").string() + ")",
                                          "SetLogFile(" + (folder / "260302" / "data.DAT").string() + ")"));
  StopAndWait();
}

// A new day whose folder cannot be made (a file under its name, a log folder the user may no
// longer write in) keeps logging in the old file, and says so where the operator looks: the status
// bar's log pane and a box, each with the folder and the system's reason. Once the folder can be
// made, the next day's switch goes into it and the pane's note goes with the old file.
TEST_F(LoggingDlgTest, AFolderThatCannotBeMadeKeepsTheOldFileAndSaysWhy) {
  struct Case {
    const char* name;
    int error;
    // The folder that could not be had, and the dialog's own line about it.
    std::string (*what)(const std::filesystem::path& folder);
    const char* line;
    // Makes the folder impossible; the object it answers makes it possible again as it goes.
    std::function<std::shared_ptr<void>(const std::filesystem::path& folder)> block;
  };
  const Case cases[] = {
      {"a file under the day folder's name", ENOTDIR,
       [](const std::filesystem::path& f) { return "the day folder " + (f / "260302").string() + " could not be made"; },
       "Unable to create the day folder 260302 in ",
       [](const std::filesystem::path& folder) {
         std::ofstream(folder / "260302") << "a file in the day folder's place";
         return std::shared_ptr<void>(nullptr, [folder](void*) { std::filesystem::remove(folder / "260302"); });
       }},
      {"a log folder made read-only", EACCES,
       [](const std::filesystem::path& f) { return "the log folder " + f.string() + " cannot be used"; },
       "Unable to set current directory to ",
       [](const std::filesystem::path& folder) {
         std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         // CI runs as root, whom no permission stops.
         auto enforced = std::make_shared<FilePermissionsEnforced>();
         return std::shared_ptr<void>(enforced.get(), [folder, enforced](void*) mutable {
           enforced.reset();
           std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = tempDir.Path() / std::to_string(c.error);
    std::filesystem::create_directory(folder);
    boxes.Clear();
    shell.ClearCalls();
    now = LocalTimeOf(2026, 3, 1, 23, 59, 58);
    Start(folder.string(), "data.DAT", Mode::Local);
    ASSERT_TRUE(dialog->IsLoggingActive());
    const std::string file = (folder / "260301" / "data.DAT").string();
    const std::string trouble = c.what(folder) + ": " + SystemErrorText(c.error);
    {
      std::shared_ptr<void> blocked = c.block(folder);
      if (c.error == EACCES && !static_cast<FilePermissionsEnforced*>(blocked.get())->Active()) {
        GTEST_SKIP() << "cannot lower this thread's file capabilities";
      }
      now = LocalTimeOf(2026, 3, 2, 0, 0, 1);
      Tick();
    }
    EXPECT_TRUE(dialog->IsLoggingActive());
    EXPECT_EQ(dialog->GetLogFilePath(), file);
    EXPECT_EQ(manager->GetStreamStatus(RECEIVER_PORT_INDEX), VEVIRO_OPEN);
    EXPECT_THAT(LogBox().toStdString(), HasSubstr(c.line + folder.string()));
    EXPECT_THAT(shell.Calls(), testing::Contains("SetLogFileNote(" + trouble + ")"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "The log could not switch to the new day: " + trouble + ".\r\nLogging goes on in " + file + ".");
    now = LocalTimeOf(2026, 3, 3, 0, 0, 1);
    Tick();
    EXPECT_EQ(dialog->GetLogFilePath(), (folder / "260303" / "data.DAT").string());
    EXPECT_EQ(LogFileCalls().back(), "SetLogFile(" + dialog->GetLogFilePath() + ")");
    EXPECT_EQ(boxes.Count(), 1u);
    StopAndWait();
  }
}

TEST_F(LoggingDlgTest, ASwitchThatFailsEndsLoggingAndSaysSo) {
  // A log folder so deep that the versioned name of the next day's file no longer fits a path.
  const std::size_t target = 4094 - std::string("/260301/data.DAT").size();
  std::filesystem::path folder = tempDir.Path();
  while (target - folder.native().size() > 201) folder /= std::string(100, 'd');
  folder /= std::string(target - folder.native().size() - 1, 'e');
  ASSERT_EQ(folder.native().size(), target);
  std::filesystem::create_directories(folder / "260302");
  std::ofstream(folder / "260302" / "data.DAT") << "taken";
  now = LocalTimeOf(2026, 3, 1, 23, 59, 58);
  Start(folder.string(), "data.DAT", Mode::Local);
  ASSERT_TRUE(dialog->IsLoggingActive()) << LogBox().toStdString();
  now = LocalTimeOf(2026, 3, 2, 0, 0, 1);
  Tick();
  EXPECT_FALSE(dialog->IsLoggingActive());
  EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
  EXPECT_TRUE(Enabled(CConfigureLoggingDlg::IDC_BTN_START));
  EXPECT_FALSE(Enabled(CConfigureLoggingDlg::IDC_BTN_STOP));
  ASSERT_FALSE(LogFileCalls().empty());
  EXPECT_EQ(LogFileCalls().back(), "SetLogFile()");
  EXPECT_THAT(boxes.Last().text, HasSubstr("Logging stopped"));
  EXPECT_THAT(LogBox().toStdString(), HasSubstr("Unable to create file data(1).DAT in folder"));
}

// A log file that can no longer be written (a full disk) ends logging visibly in every mode: the
// dialog comes back with its reason, a box says it, and the frame shows no log file.
TEST_F(LoggingDlgTest, AFullDiskEndsLoggingVisiblyInEveryMode) {
  auto sim = OpenReceiver();
  for (const Mode mode : {Mode::None, Mode::Local}) {
    SCOPED_TRACE(mode == Mode::None ? "no rollover" : "local rollover");
    boxes.Clear();
    shell.ClearCalls();
    const std::filesystem::path folder = tempDir.Path() / (mode == Mode::None ? "none" : "local");
    std::filesystem::create_directory(folder);
    constexpr std::size_t kDiskBytes = 8192;
    std::string path;
    {
      CFileSizeLimit full(kDiskBytes);
      ASSERT_TRUE(full.IsSet());
      Start(folder.string(), "data.DAT", mode);
      ASSERT_TRUE(dialog->IsLoggingActive()) << LogBox().toStdString();
      EXPECT_FALSE(dialog->IsWindowVisible());
      path = dialog->GetLogFilePath();
      sim->Stream({"PVT1B", "MEAS1B"}, 10);
      EXPECT_TRUE(PumpUntil([&] { return !dialog->IsLoggingActive(); })) << "logging never noticed the full disk";
      sim->StopStream();
    }
    EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_THAT(boxes.Last().text, HasSubstr("Logging stopped: the log file " + path + " is no longer written"));
    // The system's reason: the limit stands in for a full disk.
    EXPECT_THAT(boxes.Last().text, HasSubstr(SystemErrorText(EFBIG)));
    EXPECT_LE(std::filesystem::file_size(path), kDiskBytes);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_TRUE(Enabled(CConfigureLoggingDlg::IDC_BTN_START));
    EXPECT_FALSE(Enabled(CConfigureLoggingDlg::IDC_BTN_STOP));
    ASSERT_FALSE(LogFileCalls().empty());
    EXPECT_EQ(LogFileCalls().back(), "SetLogFile()");
    dialog->ShowWindow(SW_HIDE);
  }
}

// What the receiver sent reaches the disk within about a second, long before the stream's buffer
// fills: a crash loses no more than that.
TEST_F(LoggingDlgTest, TheLogReachesTheDiskWhileLoggingRuns) {
  auto sim = OpenReceiver();
  Start(tempDir.Path().string(), "data.DAT", Mode::None);
  ASSERT_TRUE(dialog->IsLoggingActive());
  const std::string path = dialog->GetLogFilePath();
  ASSERT_TRUE(PumpUntil([&] { return sim->Sent().find("[VERSION]") != std::string::npos; }));
  EXPECT_TRUE(PumpUntil([&] { return TempDir::ReadFile(path).find("[VERSION]ZELVIOR SIM RECEIVER") != std::string::npos; }))
      << "the log file holds " << std::filesystem::file_size(path) << " bytes";
  EXPECT_TRUE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
  StopAndWait();
}

// The log stream reads a '*' in its settings as a comma: a name or folder holding one is refused
// before anything is opened, so the file of the other name stays as it was.
TEST_F(LoggingDlgTest, ANameOrFolderWithAStarIsRefused) {
  const std::filesystem::path folder = tempDir.Path();
  const auto other = tempDir.WriteFile("RUN,1.DAT", "keep");
  std::filesystem::create_directory(folder / "a,b");
  const struct {
    std::string directory;
    const char* name;
    std::string text;
  } cases[] = {
      {folder.string(), "RUN*1.DAT",
       "The file name RUN*1.DAT holds a '*', which a log file name cannot hold.\r\nPlease enter another file name."},
      {(folder / "a*b").string(), "data.DAT",
       "The path name " + (folder / "a*b").string() +
           " holds a '*', which a log folder cannot hold.\r\nPlease enter another path name, or select one using [...]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.directory, c.name, Mode::None);
    EXPECT_EQ(boxes.Last().text, c.text);
    EXPECT_FALSE(dialog->IsLoggingActive());
    EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
  }
  EXPECT_EQ(TempDir::ReadFile(other), "keep");
  EXPECT_TRUE(std::filesystem::is_empty(folder / "a,b"));
  EXPECT_TRUE(LogFileCalls().empty());
}

// GPS rollover: when the first file's day folder cannot be made (by the first PVT's date, or by
// the local date after five seconds without one), logging ends and says why instead of waiting on
// with Stop enabled and nothing recorded.
TEST_F(LoggingDlgTest, AFirstDayFolderThatCannotBeMadeEndsLogging) {
  auto sim = OpenReceiver();
  const struct {
    const char* name;
    const char* blocked;
    bool pvt;
  } cases[] = {{"first PVT", "220306", true}, {"no PVT in five seconds", "260301", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    const std::filesystem::path folder = tempDir.Path() / c.blocked;
    std::filesystem::create_directory(folder);
    tempDir.WriteFile(std::string(c.blocked) + "/" + c.blocked, "a file in the day folder's place");
    Start(folder.string(), "data.DAT", Mode::Gps);
    ASSERT_TRUE(dialog->IsWaitingForPvt());
    if (c.pvt) {
      sim->SetGpsTime(2200, 86396000);
      sim->Stream({"PVT1B"}, 200, 3);
    } else {
      Tick();
    }
    EXPECT_TRUE(PumpUntil([&] { return boxes.Count() > 0; })) << "logging never ended";
    sim->StopStream();
    EXPECT_THAT(boxes.Last().text,
                HasSubstr("Logging stopped: the day folder for the first log file could not be made in " + folder.string() +
                          ".\r\nThe reason: the day folder " + (folder / c.blocked).string() + " could not be made: " +
                          SystemErrorText(ENOTDIR) + "."));
    EXPECT_FALSE(dialog->IsWaitingForPvt());
    EXPECT_FALSE(dialog->IsLoggingActive());
    EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
    EXPECT_TRUE(Enabled(CConfigureLoggingDlg::IDC_BTN_START));
    EXPECT_FALSE(Enabled(CConfigureLoggingDlg::IDC_BTN_STOP));
    EXPECT_THAT(LogBox().toStdString(), HasSubstr("Unable to create the day folder " + std::string(c.blocked)));
    // The PVTs streamed after the first one say nothing more.
    ASSERT_TRUE(PumpSent(*sim));
    EXPECT_EQ(boxes.Count(), 1u);
    dialog->ShowWindow(SW_HIDE);
  }
}

// Every refusal of the log's folder or file, at Start and at a new day's switch, is told in a box
// that names the folder and gives the reason: a link, a file or a folder the user may not write in
// where the day folder goes, a log folder the user may not write in, a pipe or a link put in the
// log file's place as it opens, every version of the file's name taken.
TEST_F(LoggingDlgTest, EveryRefusalOfTheFolderOrFileNamesTheFolderAndTheReason) {
  namespace fs = std::filesystem;
  const std::string link = std::string("it is ") + kLinkNotWrittenThrough;
  // Undoes a trouble as it goes.
  struct Undo {
    explicit Undo(std::function<void()> action) : action(std::move(action)) {}
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;
    ~Undo() { action(); }
    std::function<void()> action;
  };
  struct Case {
    const char* name;
    // What the box must hold besides the log folder: the reason.
    std::string reason;
    // Puts the trouble in the way of the day folder day (or of its file data.DAT) in the log folder;
    // null when it cannot be made here.
    std::function<std::shared_ptr<Undo>(const fs::path& folder, const std::string& day)> block;
    bool needsPermissions = false;
    const char* file = "data.DAT";
  };
  const auto undo = [](std::function<void()> action) { return std::make_shared<Undo>(std::move(action)); };
  const auto onOpen = [&undo](const fs::path& file, std::function<void()> plant) {
    SetRegularFileOpenHookForTesting([file, plant](const std::string& path) {
      if (path == file.string()) plant();
    });
    return undo([file] {
      SetRegularFileOpenHookForTesting(nullptr);
      fs::remove(file);
    });
  };
  const auto readOnly = [&undo](const fs::path& path) -> std::shared_ptr<Undo> {
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
    auto enforced = std::make_shared<FilePermissionsEnforced>();
    if (!enforced->Active()) {
      fs::permissions(path, fs::perms::owner_all);
      return {};
    }
    return undo([path, enforced]() mutable {
      enforced.reset();
      fs::permissions(path, fs::perms::owner_all);
    });
  };
  const Case cases[] = {
      {"a link in the day folder's place", link,
       [&](const fs::path& folder, const std::string& day) {
         fs::create_directory(folder / "elsewhere");
         fs::create_directory_symlink(folder / "elsewhere", folder / day);
         return undo([folder, day] { fs::remove(folder / day); });
       }},
      {"a file in the day folder's place", SystemErrorText(ENOTDIR),
       [&](const fs::path& folder, const std::string& day) {
         std::ofstream(folder / day) << "a file in the day folder's place";
         return undo([folder, day] { fs::remove(folder / day); });
       }},
      {"a day folder the user may not write in", SystemErrorText(EACCES),
       [&](const fs::path& folder, const std::string& day) {
         fs::create_directory(folder / day);
         return readOnly(folder / day);
       },
       true},
      {"a log folder the user may not write in", SystemErrorText(EACCES),
       [&](const fs::path& folder, const std::string&) { return readOnly(folder); }, true},
      {"a pipe in the log file's place", "it is not a regular file",
       [&](const fs::path& folder, const std::string& day) {
         const fs::path file = folder / day / "data.DAT";
         return onOpen(file, [file] { ::mkfifo(file.c_str(), 0600); });
       }},
      {"a pipe in the place of a log file whose name holds a comma", "it is not a regular file",
       [&](const fs::path& folder, const std::string& day) {
         const fs::path file = folder / day / "da,ta.DAT";
         return onOpen(file, [file] { ::mkfifo(file.c_str(), 0600); });
       },
       false, "da,ta.DAT"},
      {"a link in the log file's place", link,
       [&](const fs::path& folder, const std::string& day) {
         const fs::path file = folder / day / "data.DAT";
         return onOpen(file, [file] { fs::create_symlink("/dev/null", file); });
       }},
      {"every version of the log file's name taken", "every version of the name data.DAT up to data(99).DAT is taken",
       [&](const fs::path& folder, const std::string& day) {
         fs::create_directory(folder / day);
         std::ofstream(folder / day / "data.DAT") << "taken";
         for (int version = 1; version < 100; ++version) std::ofstream(folder / day / VersionedLogFileName("data.DAT", version)) << "taken";
         return undo([] {});
       }},
  };
  auto sim = OpenReceiver();
  int n = 0;
  for (const Case& c : cases) {
    for (const bool atStart : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (atStart ? ", at Start" : ", at a new day"));
      const fs::path folder = tempDir.Path() / std::to_string(++n);
      fs::create_directory(folder);
      boxes.Clear();
      now = LocalTimeOf(2026, 3, 1, 23, 59, 58);
      std::shared_ptr<Undo> blocked;
      if (atStart) {
        blocked = c.block(folder, "260301");
        if (c.needsPermissions && !blocked) GTEST_SKIP() << "cannot lower this thread's file capabilities";
        Start(folder.string(), c.file, Mode::Local);
        EXPECT_FALSE(dialog->IsLoggingActive());
        EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
      } else {
        Start(folder.string(), c.file, Mode::Local);
        ASSERT_TRUE(dialog->IsLoggingActive()) << LogBox().toStdString();
        blocked = c.block(folder, "260302");
        if (c.needsPermissions && !blocked) GTEST_SKIP() << "cannot lower this thread's file capabilities";
        now = LocalTimeOf(2026, 3, 2, 0, 0, 1);
        Tick();
      }
      blocked.reset();
      ASSERT_EQ(boxes.Count(), 1u) << LogBox().toStdString();
      const std::string text = boxes.Last().text;
      EXPECT_THAT(text, HasSubstr(folder.string()));
      EXPECT_THAT(text, HasSubstr(c.reason));
      EXPECT_THAT(text, testing::Not(HasSubstr(": .")));
      if (dialog->IsLoggingActive()) StopAndWait();
      dialog->ShowWindow(SW_HIDE);
    }
  }
}

class LoggingGpsTest : public LoggingDlgTest, public testing::WithParamInterface<std::tuple<std::uint32_t, const char*, const char*, const char*>> {};

TEST_P(LoggingGpsTest, SwitchesAtGpsMidnightOnTheReceiversStream) {
  const auto [firstTowMs, firstFolder, nextFolder, skipLine] = GetParam();
  auto sim = OpenReceiver();
  const std::filesystem::path folder = tempDir.Path();
  Start(folder.string(), "data.DAT", Mode::Gps);
  ASSERT_TRUE(dialog->IsWaitingForPvt());
  EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
  // One PVT per GPS second, four before midnight; each sent once the dialog handled the one before,
  // so it has switched files before the next one is recorded.
  for (std::uint32_t epoch = 0; epoch < 8; ++epoch) {
    sim->Send(CSimReceiver::BuildMessageAt("PVT1B", epoch, 2200, firstTowMs));
    ASSERT_TRUE(PumpSent(*sim)) << "PVT " << epoch << " never reached the dialog";
  }
  EXPECT_THAT(LogBox().toStdString(), HasSubstr("Skipping over [PVT1B] - the"));
  const std::string first = (folder / firstFolder / "data.DAT").string();
  const std::string next = (folder / nextFolder / "data.DAT").string();
  EXPECT_EQ(dialog->GetLogFilePath(), next);
  EXPECT_THAT(LogFileCalls(), ElementsAre("SetLogFile(" + first + ")", "SetLogFile(" + next + ")"));
  EXPECT_THAT(LogBox().toStdString(), HasSubstr(skipLine));
  StopAndWait();
  // The last PVT of the old day ends the first file; the new day's PVTs are in the second.
  const std::string pvt3 = CSimReceiver::BuildMessageAt("PVT1B", 3, 2200, firstTowMs);
  const std::string pvt4 = CSimReceiver::BuildMessageAt("PVT1B", 4, 2200, firstTowMs);
  const std::string firstBytes = TempDir::ReadFile(first);
  const std::string nextBytes = TempDir::ReadFile(next);
  EXPECT_NE(firstBytes.find(pvt3), std::string::npos);
  EXPECT_EQ(firstBytes.find(pvt4), std::string::npos);
  EXPECT_NE(nextBytes.find(pvt4), std::string::npos);
  EXPECT_EQ(nextBytes.find(pvt3), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Days, LoggingGpsTest,
    testing::Values(std::make_tuple(86396000u, "220306", "220307", "Skipping over [PVT1B] - the day (1) differs from last (0)."),
                    std::make_tuple(604796000u, "220312", "220313",
                                    "Skipping over [PVT1B] - the week (2201) differs from last (2200).")));

TEST_F(LoggingDlgTest, ScreenshotWhileLogging) {
  dialog->CheckDlgButton(CConfigureLoggingDlg::IDC_CLOSE_ON_START, BST_UNCHECKED);
  dialog->ShowWindow(SW_SHOW);
  Start(tempDir.Path().string(), "data.DAT", Mode::Local);
  ASSERT_TRUE(dialog->IsLoggingActive());
  ASSERT_TRUE(dialog->IsWindowVisible());
  const QPixmap shot = dialog->GetWidget()->grab();
  EXPECT_GE(shot.width(), 400);
  EXPECT_GE(shot.height(), 350);
  EXPECT_FALSE(WriteScreenshot(shot.toImage(), "logging_dialog.png").isNull());
  StopAndWait();
}

}  // namespace
