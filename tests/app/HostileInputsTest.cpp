// Every place of the program that opens a file the user names, given what is no such file: a named
// pipe nobody writes, a folder, a link to /dev/zero, an empty file, a file the user may not read,
// a raw flash dump of 256 MiB without a line end and a sparse file of 3 GiB (and, to the firmware
// loaders, whose images are read line by line, 128 MiB of nothing but line feeds), each through the
// tool's own dialog in the program's main frame; and every place that writes beside its input,
// given a log whose name takes nearly all of a file name's 255 bytes. Each is refused (or told
// for what it is) in the tool's words and the system's (whole where a loader shows it in a control
// of its own, and before any load begins for it), the window's thread reads no more of a
// large file than it needs to decide, comes back and goes on taking events, and the program still
// closes. Each tool runs as a case of its own, each input as a row of its own, so that one tool or
// input that fails hides none of the others.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/DockBarTools.h"
#include "app/MainFrame.h"
#include "app/TerminalWnd.h"
#include "app/ZelviorApp.h"
#include "dialogs/ConfigureAlm1BDlg.h"
#include "dialogs/ConfigureRinexConvDlg.h"
#include "dialogs/ConfigureSimulationDlg.h"
#include "dialogs/ConfigureUserProfileDlg.h"
#include "dialogs/DumpKivo.h"
#include "io/TVXVeviROConfigurator.h"
#include "loaders/ConfigureLoadFirmwareDlg.h"
#include "loaders/ConfigureLoadGeoid99.h"
#include "platform/Time.h"
#include "shell/ShellIds.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FrameTools.h"
#include "tests/common/FilePermissions.h"
#include "tests/common/ModalWatch.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/common/TextShown.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/simreceiver/SimWholeReceiver.h"
#include "toolkit/Controls.h"
#include "views/NewMessageViewReceiverOptions.h"

namespace {

// Stands by while the window's thread gives one input to a tool. While it awaits a run on a thread
// of the tool's own, the window's thread is not held as long as it goes on taking events: a timer
// of its tells the watch so, and a run that only crawls on a loaded machine is never taken for a
// hang. When the thread has not come back within the bound (to its loop, or from a step that must
// end within it) the watch says so, and lets it go where it can: an open of a pipe waits for a
// writer, so one comes and goes; a read that never ends cannot be let go, and ends the program
// with the message.
class CHangWatch {
 public:
  CHangWatch() : m_thread([this] { Watch(); }) {
    QObject::connect(&m_taking, &QTimer::timeout, [this] { TookEvents(); });
  }
  ~CHangWatch() {
    {
      std::lock_guard lock(m_mutex);
      m_bQuit = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }
  CHangWatch(const CHangWatch&) = delete;
  CHangWatch& operator=(const CHangWatch&) = delete;

  // loopCounts: the thread is back each time it takes events (an input given, its run awaited);
  // else the whole step must end within the bound (the program's closing, which must not go on
  // taking events for ever).
  void Arm(const std::string& what, const std::string& pipe, bool loopCounts) {
    std::lock_guard lock(m_mutex);
    m_strWhat = what;
    m_strPipe = pipe;
    m_bArmed = true;
    m_bSteppedIn = false;
    ++m_nRound;
    m_changed.notify_all();
    if (loopCounts) m_taking.start(kTakingEventsMs);
  }
  // Answers whether the watch had to let the thread go.
  bool Disarm() {
    m_taking.stop();
    std::lock_guard lock(m_mutex);
    m_bArmed = false;
    ++m_nRound;
    m_changed.notify_all();
    return m_bSteppedIn;
  }

 private:
  static constexpr int kTakingEventsMs = 100;

  // On the window's thread, from its loop: the bound starts again.
  void TookEvents() {
    std::lock_guard lock(m_mutex);
    if (!m_bArmed) return;
    ++m_nRound;
    m_changed.notify_all();
  }

  void Watch() {
    std::unique_lock lock(m_mutex);
    while (!m_bQuit) {
      if (!m_bArmed) {
        m_changed.wait(lock);
        continue;
      }
      const unsigned round = m_nRound;
      if (m_changed.wait_for(lock, std::chrono::milliseconds(kEventWaitMs),
                             [&] { return m_bQuit || m_nRound != round; }))
        continue;
      m_bSteppedIn = true;
      std::fprintf(stderr, "%s: the window's thread did not come back within %d ms\n", m_strWhat.c_str(), kEventWaitMs);
      const int writer = m_strPipe.empty() ? -1 : ::open(m_strPipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0) std::_Exit(3);
      ::close(writer);
      m_strPipe.clear();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::string m_strWhat;
  std::string m_strPipe;
  bool m_bArmed = false;
  bool m_bSteppedIn = false;
  bool m_bQuit = false;
  unsigned m_nRound = 0;
  QTimer m_taking;
  std::thread m_thread;
};

// What the user is told of an input that is no regular file, of an empty one, of one they may not
// read, of the flash dump and of the sparse file, the input's path given; by a place that
// writes beside its input, of a log with a long name that it converted; and by a place that reads
// its input line by line, of a file of line feeds ("" where it is not given).
struct SToldTexts {
  std::string notRegular, empty, unreadable, flashDump, sparse, longName, lineFeeds;
};

constexpr std::uint64_t kFlashDumpBytes = std::uint64_t{256} << 20;
constexpr std::uint64_t kSparseBytes = std::uint64_t{3} << 30;
constexpr std::uint64_t kLineFeedBytes = std::uint64_t{128} << 20;

// Writes a file of bytes copies of fill; answers "" or why it could not, with the room left where
// it was written: the large inputs need some hundreds of MiB of the temporary folder in every
// case that runs at once.
std::string FillFile(const std::filesystem::path& path, std::uint64_t bytes, char fill) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int error = file < 0 ? errno : 0;
  const std::string mebibyte(std::size_t{1} << 20, fill);
  std::uint64_t written = 0;
  while (error == 0 && written < bytes) {
    const ssize_t n = ::write(file, mebibyte.data(), std::min<std::uint64_t>(mebibyte.size(), bytes - written));
    if (n > 0)
      written += static_cast<std::uint64_t>(n);
    else if (n < 0 && errno != EINTR)
      error = errno;
  }
  if (file >= 0 && ::close(file) != 0 && error == 0) error = errno;
  if (error == 0) return {};
  struct statvfs room {};
  const std::uint64_t left = ::statvfs(path.parent_path().c_str(), &room) == 0 ? room.f_bavail * room.f_frsize : 0;
  return path.string() + " could not be written (" + std::to_string(written >> 20) + " of " +
         std::to_string(bytes >> 20) + " MiB): " + SystemErrorText(error) + "; " + std::to_string(left >> 20) +
         " MiB are left in " + path.parent_path().string();
}

class HostileInputsTest;

struct SInputPlace {
  const char* name;
  // Reached with the receiver connected (the loaders), else without (playback needs the port closed).
  bool receiver;
  // Writes what it makes of its input beside it (or into the test's folder), named after it.
  bool writesBesideInput;
  // Gives the path to the tool through its dialog; answers what the user was told ("" for nothing).
  std::string (HostileInputsTest::*give)(const std::string& path);
  SToldTexts (*texts)(const std::string& path);
};

void PrintTo(const SInputPlace& place, std::ostream* out) { *out << place.name; }

class HostileInputsTest : public ::testing::TestWithParam<SInputPlace> {
 public:
  static void TearDownTestSuite() { s_pLarge.reset(); }

 protected:
  // A log of the simulated receiver, a few seconds from a time its ephemerides go out, under a name
  // of 83 three-byte characters: with ".dat", 253 of a file name's 255 bytes.
  std::string WriteLongNamedLog() {
    SSimWholeReceiverOptions options;
    options.without = {"stream"};
    CSimWholeReceiver whole(options);
    std::string log;
    for (std::uint32_t t = 302400000; t <= 302405000; t += 100) log += whole.Unasked(2345, t);
    std::string name;
    for (int i = 0; i < 83; ++i) name += "\xE6\x97\xA5";
    return folder.WriteFile(name + ".dat", log).string();
  }

  // The large inputs are made before the program starts, so that a case that cannot make them
  // fails at once and says why. They are not made for the whole suite before its first case: a
  // suite's set-up that fails has every case skipped, and a skipped case passes for CTest.
  void SetUp() override {
    if (const std::string unmade = MakeLargeInputs(); !unmade.empty()) FAIL() << unmade;
    if (!GetParam().texts("").lineFeeds.empty()) {
      if (const std::string unmade = FillFile(LineFeedsPath(), kLineFeedBytes, '\n'); !unmade.empty()) FAIL() << unmade;
    }
    ASSERT_TRUE(theApp.InitInstance());
    frame = theApp.m_pMainWnd;
  }

  // The large inputs, made once for the whole program by the first case that runs (again by the
  // next, if that one could not). Erased flash reads 0xFF, so a raw dump is written as it is,
  // bytes that are neither a line end nor zero; the 3 GiB file is sparse (its zeros cost no disk),
  // and larger than a 32-bit position reaches. Answers "" or why they could not be made.
  static std::string MakeLargeInputs() {
    if (s_pLarge) return {};
    auto large = std::make_unique<TempDir>();
    if (std::string unmade = FillFile(large->File("flash.dat"), kFlashDumpBytes, '\xFF'); !unmade.empty()) return unmade;
    const std::filesystem::path sparse = large->File("sparse.dat");
    if (std::string unmade = FillFile(sparse, 0, 0); !unmade.empty()) return unmade;
    if (::truncate(sparse.c_str(), static_cast<off_t>(kSparseBytes)) != 0)
      return sparse.string() + " could not be made 3 GiB long: " + SystemErrorText(errno);
    s_pLarge = std::move(large);
    return {};
  }

  // A file of nothing but line feeds, made only for the places that are given it.
  std::string LineFeedsPath() const { return folder.File("linefeeds.mot").string(); }

  // Connects the port dialog to the simulated receiver on a pseudo-terminal.
  void Connect() {
    sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    ConnectThroughPortDialog(*frame, *sim);
  }

  // The text of the box shown since count boxes were, after the window's thread had the chance to
  // handle what was posted meanwhile; "" when none was.
  std::string BoxSince(std::size_t count) {
    EXPECT_TRUE(PumpPosted());
    if (boxes.Count() == count) return {};
    EXPECT_EQ(boxes.Count(), count + 1) << "more than one box";
    return boxes.Last().text;
  }

  // The text a control of the dialog tells, which it must show whole to be read.
  static std::string ShownIn(CWnd& dialog, UINT id) {
    CWnd* control = dialog.GetDlgItem(id);
    EXPECT_EQ(TextHiddenIn(control ? control->GetWidget() : nullptr), "") << "control " << id << " of a refusal";
    return control ? control->GetWindowText().toStdString() : std::string();
  }

  template <typename Dialog>
  Dialog& Tool(int id) {
    return FrameTool<Dialog>(*frame, id);
  }
  CReceiverOptionsPaneFileUpload& UploadPane() {
    return dynamic_cast<CNewMessageViewReceiverOptions&>(*frame->FindView(IDS_VIEW_RECEIVER_OPTIONS)).GetFileUploadPane();
  }
  // Picks a choice of the File Upload pane and presses Upload.
  void Upload(UINT choice) {
    CReceiverOptionsPaneFileUpload& pane = UploadPane();
    pane.GetDlgItemAs<CButton>(choice)->Click();
    pane.GetDlgItemAs<CButton>(CReceiverOptionsPaneFileUpload::IDC_BTN_UPLOAD)->Click();
  }
  // Runs a command that gives a loader a file it cannot load. The file is refused before any load
  // or identification of the receiver begins for it (a load's dialog may open only to say so at
  // once): a window of the loader's that opens before a refusal was told fails the case then, and
  // is answered at once rather than left open until the tests' guard ends it.
  void GiveToLoader(const std::function<void()>& command) {
    const std::size_t count = boxes.Count();
    RunAnsweringModals(command, [&](QWidget* opened) {
      if (boxes.Count() == count)
        ADD_FAILURE() << "\"" << opened->windowTitle().toStdString() << "\" opened for a file that cannot be loaded";
    });
  }

  static inline std::unique_ptr<TempDir> s_pLarge;
  ScopedConfigHome home;
  ScriptedMessageBoxes boxes;
  TempDir folder;
  CMainFrame* frame = nullptr;
  std::unique_ptr<CSimReceiver> sim;

 public:
  // The input places: each gives the path to its tool as the user would and answers what the user
  // was told (the table below names them).
  std::string Playback(const std::string& path) {
    auto& dialog = Tool<CConfigureSimulationDlg>(IDS_TOOL_SIMULATION);
    const std::size_t count = boxes.Count();
    dialog.SetDlgItemText(CConfigureSimulationDlg::IDC_FILE, QString::fromStdString(path));
    dialog.SetDlgItemText(CConfigureSimulationDlg::IDC_PROGRESS, "");
    dialog.SendMessage(WM_COMMAND, CConfigureSimulationDlg::IDC_BTN_PLAY, 0);
    // A file that opens plays to its end, and what it held is told on the progress line. The 3 GiB
    // one plays for minutes under a sanitizer on a loaded machine: its end is awaited while the
    // playback moves on through the file.
    const auto ended = [&] { return !CTVXVeviROConfigurator::GetInstance()->IsFileDeviceOpen(); };
    EXPECT_TRUE(RunEventsWhileMoving(ended, PlaybackPosition, "the playback's position in its file"))
        << "the playback did not end";
    const std::string box = BoxSince(count);
    return box.empty() ? dialog.GetDlgItemText(CConfigureSimulationDlg::IDC_PROGRESS).toStdString() : box;
  }

  std::string DataParsing(const std::string& path) {
    auto& dialog = Tool<DumpKivo>(IDS_TOOL_DATA_PARSING);
    const std::size_t count = boxes.Count();
    dialog.SetDlgItemText(DumpKivo::IDC_BROWSE_INPUT_FILE, QString::fromStdString(path));
    dialog.GetDlgItemAs<CListCtrl>(DumpKivo::IDC_LIST_DUMPERS)->SetCheck(0, TRUE);
    dialog.SetDlgItemText(DumpKivo::IDC_EDIT_TRUTH, "371520.5:-1223015.5:12.3");
    dialog.SendMessage(WM_COMMAND, DumpKivo::IDC_BTN_START, 0);
    // A log that opens is read on the run's own thread, which has the window tell what it found, or
    // say on its status line that it is done. It looks for a first message before its progress bar
    // moves at all (through the whole of a large file that holds none): its end is awaited while
    // the run reads.
    const auto ended = [&] { return !dialog.IsRunning() && dialog.GetDlgItem(DumpKivo::IDC_BTN_START)->IsWindowEnabled(); };
    EXPECT_TRUE(RunEventsWhileMoving(ended, BytesReadBesideThisThread, "the bytes the run read")) << "the run did not end";
    const std::string box = BoxSince(count);
    return box.empty() ? dialog.GetDlgItemText(DumpKivo::IDC_EDIT_STATUS).toStdString() : box;
  }

  std::string Rinex(const std::string& path) {
    auto& dialog = Tool<CConfigureRinexConvDlg>(IDS_TOOL_RINEX);
    const std::size_t count = boxes.Count();
    dialog.SetDlgItemText(CConfigureRinexConvDlg::IDC_BROWSE_INPUT, QString::fromStdString(path));
    dialog.SetDlgItemText(CConfigureRinexConvDlg::IDC_BROWSE_OUTPUT, QString::fromStdString(folder.Path().string()));
    dialog.SendMessage(WM_COMMAND, CConfigureRinexConvDlg::IDC_BTN_START, 0);
    // A conversion that starts reads the log on its own thread and tells how it ended. Its progress
    // bar stands still while it looks through a large file for a first measurement, so its end is
    // awaited while the bar moves or the conversion reads.
    EXPECT_TRUE(RunEventsWhileMoving([&] { return dialog.GetDlgItem(CConfigureRinexConvDlg::IDC_BTN_START)->IsWindowEnabled(); },
                                     [&] { return ConversionRunProgress(dialog, CConfigureRinexConvDlg::IDC_PROGRESS); },
                                     "the conversion's progress bar and the bytes it read"))
        << "the conversion did not end";
    return BoxSince(count);
  }

  std::string ProfileLoad(const std::string& path) {
    CConfigureUserProfileDlg& dialog = *frame->GetDockBarTools().GetProfileDialog();
    const std::size_t count = boxes.Count();
    dialog.CheckDlgButton(CConfigureUserProfileDlg::IDC_OP_LOAD, BST_CHECKED);
    dialog.SetDlgItemText(CConfigureUserProfileDlg::IDC_PROFILE_FILE, QString::fromStdString(path));
    dialog.SendMessage(WM_COMMAND, CConfigureUserProfileDlg::IDC_BTN_LOAD, 0);
    return BoxSince(count);
  }

  std::string AlmanacInject(const std::string& path) {
    auto& dialog = Tool<CConfigureAlm1BDlg>(IDS_TOOL_ALMANAC);
    const std::size_t count = boxes.Count();
    dialog.GetDlgItemAs<CButton>(CConfigureAlm1BDlg::IDC_RADIO_INJECT)->Click();
    dialog.SetDlgItemText(CConfigureAlm1BDlg::IDC_FILENAME, QString::fromStdString(path));
    dialog.SendMessage(WM_COMMAND, CConfigureAlm1BDlg::IDC_BTN_INJECT, 0);
    return BoxSince(count);
  }

  std::string TerminalScript(const std::string& path) {
    CTerminalWnd& terminal = frame->GetTerminalWnd();
    const std::size_t count = boxes.Count();
    // The script's file is named in the terminal's own modal dialog, which this fills and accepts.
    CModalWatch fill(5, [&](QWidget* modal) {
      auto* dialog = modal ? dynamic_cast<CInputByFile*>(CWnd::FromWidget(modal)) : nullptr;
      if (!dialog) return;
      fill.Stop();
      dialog->SetDlgItemText(IDC_INPUT_FILE, QString::fromStdString(path));
      dialog->SendMessage(WM_COMMAND, IDOK, 0);
    });
    terminal.SendMessage(WM_COMMAND, IDC_TERMINAL_FROM_FILE, 0);
    EXPECT_FALSE(fill.Watching()) << "the script's dialog did not open";
    return BoxSince(count);
  }

  std::string FirmwareImage(const std::string& path) {
    Upload(CReceiverOptionsPaneFileUpload::IDC_RADIO_RECEIVER_FIRMWARE);
    auto& view = dynamic_cast<CNewMessageViewReceiverOptions&>(*frame->FindView(IDS_VIEW_RECEIVER_OPTIONS));
    CConfigureLoadFirmwareDlg& dialog = view.m_dlgLoadFirmware;
    EXPECT_TRUE(RunEventsUntil([&] { return !dialog.IsWaitingForPing(); })) << "the receiver never answered the ping";
    for (const auto& [id, text] : {std::pair{CConfigureLoadFirmwareDlg::IDC_COMBO_TARGET, "GEN5"},
                                   std::pair{CConfigureLoadFirmwareDlg::IDC_COMBO_BAUD, "115200"}}) {
      EXPECT_GE(dialog.GetDlgItemAs<CComboBox>(id)->SelectString(-1, text), 0) << text;
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
    }
    const std::size_t count = boxes.Count();
    dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, QString::fromStdString(path));
    GiveToLoader([&] { dialog.SendMessage(WM_COMMAND, CConfigureLoadFirmwareDlg::IDC_BTN_LOAD, 0); });
    return BoxSince(count);
  }

  std::string UnifiedFile(const std::string& path) {
    const std::size_t count = boxes.Count();
    UploadPane().SetDlgItemText(CReceiverOptionsPaneFileUpload::IDC_EDIT_FILE_NAME, QString::fromStdString(path));
    GiveToLoader([&] { Upload(CReceiverOptionsPaneFileUpload::IDC_RADIO_UNIFIED_FILE_LOADER); });
    return BoxSince(count);
  }

  std::string HeightMap(const std::string& path) {
    Upload(CReceiverOptionsPaneFileUpload::IDC_RADIO_GEOID_HEIGHT_MAP);
    auto& view = dynamic_cast<CNewMessageViewReceiverOptions&>(*frame->FindView(IDS_VIEW_RECEIVER_OPTIONS));
    CConfigureLoadGeoid99& dialog = view.m_dlgLoadGeoid99;
    const std::size_t count = boxes.Count();
    dialog.SetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_FILE_NAME, QString::fromStdString(path));
    // The map is read as its name is typed; what it is shows on the status line.
    const std::string box = BoxSince(count);
    return box.empty() ? ShownIn(dialog, CConfigureLoadGeoid99::IDC_EDIT_STATUS) : box;
  }
};

TEST_P(HostileInputsTest, EachInputIsToldForWhatItIsAndTheProgramStillCloses) {
  const SInputPlace& place = GetParam();
  // The names carry an extension, as a profile's must.
  const std::string pipe = folder.File("pipe.dat").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string directory = folder.File("folder.dat").string();
  std::filesystem::create_directory(directory);
  const std::string zero = folder.File("zero.dat").string();
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string empty = folder.WriteFile("empty.dat", "").string();
  const std::string locked = folder.WriteFile("locked.dat", "[PING]\r\n").string();
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  if (place.receiver) {
    ASSERT_NO_FATAL_FAILURE(Connect());
  }

  struct SInput {
    const char* what;
    std::string path;
    std::string SToldTexts::*told;
    bool asUser = false;  // given with the file permissions any user meets, whoever runs the test
    std::uint64_t size = 0;  // of a large file, of which the window's thread must read little
  };
  std::vector<SInput> inputs = {
      {"a pipe nobody writes", pipe, &SToldTexts::notRegular},
      {"a folder", directory, &SToldTexts::notRegular},
      {"a link to /dev/zero", zero, &SToldTexts::notRegular},
      {"an empty file", empty, &SToldTexts::empty},
      {"a file the user may not read", locked, &SToldTexts::unreadable, true},
      {"a flash dump of 256 MiB without a line end", s_pLarge->File("flash.dat").string(), &SToldTexts::flashDump,
       false, kFlashDumpBytes},
      {"a sparse file of 3 GiB", s_pLarge->File("sparse.dat").string(), &SToldTexts::sparse, false, kSparseBytes},
  };
  if (place.writesBesideInput) inputs.push_back({"a log with a name of 253 bytes", WriteLongNamedLog(), &SToldTexts::longName});
  if (!place.texts("").lineFeeds.empty())
    inputs.push_back({"128 MiB of line feeds", LineFeedsPath(), &SToldTexts::lineFeeds, false, kLineFeedBytes});
  CHangWatch watch;
  for (const auto& input : inputs) {
    SCOPED_TRACE(std::string(place.name) + " given " + input.what);
    std::optional<FilePermissionsEnforced> enforced;
    if (input.asUser && ::geteuid() == 0 && !enforced.emplace().Active()) {
      ADD_FAILURE() << "root could not lower its file capabilities: the unreadable file cannot be made";
      continue;
    }
    watch.Arm(std::string(place.name) + " given " + input.what, input.path == pipe ? pipe : std::string(), true);
    const std::uint64_t readBefore = BytesReadByThisThread();
    const std::string told = (this->*place.give)(input.path);
    const std::uint64_t read = BytesReadByThisThread() - readBefore;
    EXPECT_FALSE(watch.Disarm()) << "the window's thread waited on the input";
    enforced.reset();
    EXPECT_EQ(told, place.texts(input.path).*input.told);
    // A large file is decided from its first bytes, or read on a run's own thread.
    if (input.size > 0) {
      EXPECT_LT(read, input.size / 16) << "the window's thread read " << read << " bytes";
    }
    // The window's thread goes on taking events.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(RunEventsUntil([&] { return ticked; })) << "the window no longer answers";
  }
  // Closing the frame ends the program (a connected port is let go when the box asks), whatever
  // dialog of the tool is still open.
  frame->PostMessage(WM_CLOSE);
  watch.Arm(std::string(place.name) + ": closing the program", std::string(), false);
  EXPECT_EQ(theApp.Run(), 0);
  watch.Disarm();
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  EndAsTheProgramEnds();
}

const std::string kBlankLinesTooLong = "Blank lines too long: more than 128 characters in a row (line 1)";

const SInputPlace kPlaces[] = {
    {"playback", false, false, &HostileInputsTest::Playback,
     [](const std::string& p) -> SToldTexts {
       const std::string nothing = "No receiver message was found in " + p + ".";
       return {"Cannot open input file.\n" + p + " is not a regular file.", nothing,
               "Cannot open input file.\n" + p + ": Permission denied.", nothing, nothing, "", ""};
     }},
    {"Data Parsing", false, true, &HostileInputsTest::DataParsing,
     [](const std::string& p) -> SToldTexts {
       const std::string nothing = "No receiver message was found in " + p + ".";
       return {"Unable to Open input file " + p + "\r\n" + p + " is not a regular file.", nothing,
               "Unable to Open input file " + p + "\r\nPermission denied.", nothing, nothing, "Done", ""};
     }},
    {"RINEX", false, true, &HostileInputsTest::Rinex,
     [](const std::string& p) -> SToldTexts {
       const std::string nothing = "Rinex output failed.\nNo GPS measurements were found in " + p + ".";
       return {p + " is not a regular file. Please specify another and try again.",
               "The imput file is empty. Please specify another and try again.",
               "Cannot open the file " + p + ":\nPermission denied", nothing, nothing, "Rinex output completed.", ""};
     }},
    {"profile Load", false, false, &HostileInputsTest::ProfileLoad,
     [](const std::string& p) -> SToldTexts {
       const std::string refused = "Unable to open " + p + ", please specify another file and try again\r\n";
       const std::string tooLong = "The file " + p +
                                   " is not a profile file: it is longer than a profile can be (1048576 bytes).\r\n"
                                   "Nothing was sent to the receiver.";
       return {refused + p + " is not a regular file.",
               "The file " + p + " is not a profile file: it holds no profile commands.\r\nNothing was sent to the receiver.",
               refused + p + ": Permission denied.", tooLong, tooLong, "", ""};
     }},
    {"almanac Inject", false, false, &HostileInputsTest::AlmanacInject,
     [](const std::string& p) -> SToldTexts {
       const std::string tooLong = "Could not find valid GPS Almanac data in the first 1048576 bytes of " + p +
                                   ".\nAn almanac file is a few kB: the rest of a longer file is not searched.";
       return {"Could not open the almanac file.\n" + p + " is not a regular file.",
               "Could not find valid GPS Almanac data", "Could not open the almanac file.\n" + p + ": Permission denied.",
               tooLong, tooLong, "", ""};
     }},
    {"terminal script", false, false, &HostileInputsTest::TerminalScript,
     [](const std::string& p) -> SToldTexts {
       const std::string refused = "Could not open file " + p + ". Please select another file name and try again.\n";
       const std::string tooLong =
           p + " is longer than a command script can be (4194304 bytes). No command of the file was sent.";
       return {refused + p + " is not a regular file.", "", refused + p + ": Permission denied.", tooLong, tooLong, "", ""};
     }},
    {"firmware image", true, false, &HostileInputsTest::FirmwareImage,
     [](const std::string& p) -> SToldTexts {
       const std::string refused = "Image file has wrong software type or corrupted!\n\n";
       const std::string bad = refused + "Bad S-Record in file '" + p + "': ";
       const std::string tooLong = bad + "Line too long: more than 126 characters (line 1)";
       return {refused + "Could not open file.\n" + p + " is not a regular file.", refused + "File has no data.",
               refused + "Could not open file.\n" + p + ": Permission denied.", tooLong, tooLong, "",
               bad + kBlankLinesTooLong};
     }},
    {"unified loader file", true, false, &HostileInputsTest::UnifiedFile,
     [](const std::string& p) -> SToldTexts {
       const std::string cannotParse = "Unable to Parse download file, please recheck ...\n\n";
       const std::string refused = cannotParse + "Unable to open file '" + p + "'. Please correct this and restart...\n";
       const std::string bad = cannotParse + "Bad S-Record in file '" + p + "': ";
       const std::string tooLong = bad + "Line too long: more than 126 characters (line 1)";
       return {refused + p + " is not a regular file.",
               cannotParse + "File '" + p + "' is empty, please specify another and restart...",
               refused + p + ": Permission denied.", tooLong, tooLong, "", bad + kBlankLinesTooLong};
     }},
    {"height map", true, false, &HostileInputsTest::HeightMap,
     [](const std::string& p) -> SToldTexts {
       const std::string header = "Invalid file !!! " + p + ": its header gives ";
       const std::string wanted = ", where a height map has rows and columns above 0 and kind 1.";
       return {"Unable to open the file !!! " + p + " is not a regular file.", "Invalid file !!! " + p + " is empty.",
               "Unable to open the file !!! " + p + ": Permission denied.",
               header + "-1 rows, -1 columns and kind -1" + wanted, header + "0 rows, 0 columns and kind 0" + wanted, "", ""};
     }},
};

INSTANTIATE_TEST_SUITE_P(EveryInputPlace, HostileInputsTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace
