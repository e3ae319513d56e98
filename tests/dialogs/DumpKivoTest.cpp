// The Data Parsing dialog driven through its controls, offscreen, over real logs in a temporary
// folder; a named pipe stands for a log that is still being written, so a run stays in progress
// for as long as a test needs it to.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>

#include "dialogs/DumpKivo.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/dialogs/DialogLook.h"
#include "tests/logs/LogFrames.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/toolkit/QtPump.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

constexpr int kPvtRow = 0;
constexpr const char* kTruth = "371520.5:-1223015.5:12.3";
constexpr const char* kBusy = "A dump or a scan is already running.\r\nPress Stop or wait for it to end.";

std::string PvtLog(int epochs, std::uint16_t week = 2300) {
  logframes::Bytes log;
  for (int i = 0; i < epochs; ++i) logframes::Append(log, logframes::PvtCompactFrame(week, 1000u + 1000u * static_cast<unsigned>(i)));
  return std::string(log.begin(), log.end());
}

int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// A log that never ends while it lives: a named pipe fed with PVT frames by a thread of its own.
class EndlessLog {
 public:
  explicit EndlessLog(const std::filesystem::path& path) : m_path(path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Read and write: the worker's open does not wait for a writer, and the feeder never blocks.
    m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_GE(m_fd, 0);
    m_feeder = std::thread([this] {
      const std::string frames = PvtLog(50);
      std::size_t offset = 0;
      while (!m_stop) {
        const ssize_t n = ::write(m_fd, frames.data() + offset, frames.size() - offset);
        if (n > 0) {
          offset = (offset + static_cast<std::size_t>(n)) % frames.size();
        } else {
          // The pipe is full: wait for the reader to make room, looking at the stop flag now and then.
          pollfd room{m_fd, POLLOUT, 0};
          ::poll(&room, 1, 10);
        }
      }
    });
  }
  ~EndlessLog() {
    m_stop = true;
    m_feeder.join();
    ::close(m_fd);
  }
  std::string Path() const { return m_path.string(); }

 private:
  std::filesystem::path m_path;
  int m_fd = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_feeder;
};

class DumpKivoTest : public TempDirTest {
 protected:
  DumpKivoTest() : dialog(std::make_unique<DumpKivo>(nullptr)) {}

  CListCtrl* List() { return dialog->GetDlgItemAs<CListCtrl>(DumpKivo::IDC_LIST_DUMPERS); }
  void Click(UINT id) { dialog->GetDlgItemAs<CButton>(id)->Click(); }
  bool Enabled(UINT id) { return dialog->GetDlgItem(id)->IsWindowEnabled(); }
  std::string Status() { return dialog->GetDlgItemText(DumpKivo::IDC_EDIT_STATUS).toStdString(); }
  int Progress() { return dialog->GetDlgItemAs<CProgressCtrl>(DumpKivo::IDC_PROGRESS)->GetPos(); }
  bool ProgressShown() { return !dialog->GetDlgItemAs<CProgressCtrl>(DumpKivo::IDC_PROGRESS)->Bar()->isHidden(); }
  void Set(UINT id, const std::string& text) { dialog->SetDlgItemText(id, QString::fromStdString(text)); }

  // Starts the PVT1B table of a log that never ends and waits until the worker writes it.
  void StartEndlessRun(const EndlessLog& log) {
    Set(DumpKivo::IDC_BROWSE_INPUT_FILE, log.Path());
    Set(DumpKivo::IDC_EDIT_TRUTH, kTruth);
    List()->SetCheck(kPvtRow, TRUE);
    Click(DumpKivo::IDC_BTN_START);
    ASSERT_TRUE(RunQtUntil([&] { return Status() == "Dumping [PVT1B] "; })) << "the dump never started";
  }

  // Waits for the run to end and the dialog to be idle again.
  void WaitIdle() {
    ASSERT_TRUE(RunQtUntil([&] { return !dialog->IsRunning() && Enabled(DumpKivo::IDC_BTN_START); }, 60000));
  }

  CFakeShell shell;
  ScriptedMessageBoxes boxes;
  std::unique_ptr<DumpKivo> dialog;
};

TEST_F(DumpKivoTest, ListsEveryKindWithItsColumnsAndStartsIdle) {
  CListCtrl* list = List();
  ASSERT_EQ(list->GetItemCount(), DumperRegistry::ROW_COUNT);
  ASSERT_EQ(list->GetColumnCount(), 6);
  EXPECT_EQ(list->GetItemText(0, DumpKivo::COLUMN_TAG), "[PVT1B]");
  EXPECT_EQ(list->GetItemText(1, DumpKivo::COLUMN_TAG), "[CHNLSTATUS1B]");
  EXPECT_EQ(list->GetItemText(2, DumpKivo::COLUMN_SUBTYPE), "AZEL");
  EXPECT_EQ(dialog->GetDlgItemText(DumpKivo::IDC_CHECK_SPLIT), "Create a new file as the current one reaches 64000 lines of text");
  EXPECT_TRUE(Enabled(DumpKivo::IDC_BTN_START));
  EXPECT_FALSE(Enabled(DumpKivo::IDC_BTN_STOP));
  EXPECT_FALSE(ProgressShown());

  Click(DumpKivo::IDC_BTN_CHECK_ALL);
  for (int row = 0; row < DumperRegistry::ROW_COUNT; ++row) EXPECT_TRUE(list->GetCheck(row)) << row;
  Click(DumpKivo::IDC_BTN_UNCHECK_ALL);
  for (int row = 0; row < DumperRegistry::ROW_COUNT; ++row) EXPECT_FALSE(list->GetCheck(row)) << row;

  // The ASCII box turns what is typed to upper case.
  dialog->GetDlgItemAs<CEdit>(DumpKivo::IDC_EDIT_ASCII)->LineEdit()->insert("version");
  EXPECT_EQ(dialog->GetDlgItemText(DumpKivo::IDC_EDIT_ASCII), "VERSION");
}

TEST_F(DumpKivoTest, StartRefusalsStartNothing) {
  const std::string log = tempDir.WriteFile("day1.dat", PvtLog(3)).string();
  struct Case {
    std::string input;
    bool checkRow;
    std::string prnList;
    std::string box;
  } cases[] = {
      {"", true, "", "Please choose input file name."},
      {log, false, "", "Please select one or more dump items from the list."},
      {log, true, "3, x", "Invalid Entry into PRN list"},
      {log, true, "0", "Invalid Entry into PRN list"},
  };
  for (const Case& c : cases) {
    boxes.Clear();
    Set(DumpKivo::IDC_BROWSE_INPUT_FILE, c.input);
    Set(DumpKivo::IDC_EDIT_TRUTH, kTruth);
    Set(DumpKivo::IDC_EDIT_PRN_LIST, c.prnList);
    List()->SetCheck(kPvtRow, c.checkRow);
    Click(DumpKivo::IDC_BTN_START);
    ASSERT_EQ(boxes.Count(), 1u) << c.box;
    EXPECT_EQ(boxes.Last().text, c.box);
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_TRUE(Enabled(DumpKivo::IDC_BTN_START));
  }
  EXPECT_FALSE(std::filesystem::exists(tempDir.File("day1_PVT1B_.txt")));
}

TEST_F(DumpKivoTest, RunWritesTheTableWithProgressToTheEnd) {
  const std::string log = tempDir.WriteFile("day1.dat", PvtLog(2000)).string();
  Set(DumpKivo::IDC_BROWSE_INPUT_FILE, log);
  List()->SetCheck(kPvtRow, TRUE);
  boxes.Answer(IDYES);  // "Truth position is empty": go on without one

  Click(DumpKivo::IDC_BTN_START);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().text, "Truth position is empty.\r\nAre you sure you want to proceed?");
  WaitIdle();

  EXPECT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(Status(), "Done");
  EXPECT_EQ(Progress(), 100);
  EXPECT_FALSE(ProgressShown());
  EXPECT_FALSE(Enabled(DumpKivo::IDC_BTN_STOP));
  const std::string table = TempDir::ReadFile(tempDir.File("day1_PVT1B_.txt"));
  EXPECT_EQ(CountLines(table), 2001);  // the header and one line per epoch
}

TEST_F(DumpKivoTest, TruthQuestionAnsweredNoWritesNoTable) {
  const std::string log = tempDir.WriteFile("day1.dat", PvtLog(10)).string();
  Set(DumpKivo::IDC_BROWSE_INPUT_FILE, log);
  List()->SetCheck(kPvtRow, TRUE);
  boxes.Answer(IDNO);
  Click(DumpKivo::IDC_BTN_START);
  WaitIdle();
  EXPECT_EQ(boxes.Count(), 1u);
  EXPECT_FALSE(std::filesystem::exists(tempDir.File("day1_PVT1B_.txt")));
}

TEST_F(DumpKivoTest, AsciiMnemonicIsExtractedUnderItsOwnName) {
  const std::string log =
      tempDir.WriteFile("day1.dat", PvtLog(2) + "[VERSION]FW 3.14\r\n[OK]\r\n" + PvtLog(1) + "[VERSION]LAST\r\n").string();
  Set(DumpKivo::IDC_BROWSE_INPUT_FILE, log);
  dialog->GetDlgItemAs<CEdit>(DumpKivo::IDC_EDIT_ASCII)->LineEdit()->insert("version");
  List()->SetCheck(DumperRegistry::ASCII_ROW, TRUE);
  Click(DumpKivo::IDC_BTN_START);
  WaitIdle();
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(TempDir::ReadFile(tempDir.File("day1_VERSION_.txt")), "[VERSION]FW 3.14\r\n[VERSION]LAST\r\n");
}

TEST_F(DumpKivoTest, CheckAllWithoutAMnemonicRunsEveryTableQuietly) {
  Set(DumpKivo::IDC_BROWSE_INPUT_FILE, tempDir.WriteFile("day1.dat", PvtLog(3)).string());
  Set(DumpKivo::IDC_EDIT_TRUTH, kTruth);
  Click(DumpKivo::IDC_BTN_CHECK_ALL);
  Click(DumpKivo::IDC_BTN_START);
  WaitIdle();
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(dialog->GetDlgItemText(DumpKivo::IDC_EDIT_STATUS), "Done");
  EXPECT_TRUE(std::filesystem::exists(tempDir.File("day1_NAVCONFIG1B_.txt")));
}

TEST_F(DumpKivoTest, FilesThatCannotBeOpenedEndTheRunWithTheirMessage) {
  const std::string good = tempDir.WriteFile("day1.dat", PvtLog(5)).string();
  // A folder where the table should go: the output cannot be opened, whoever runs the test.
  std::filesystem::create_directory(tempDir.File("day1_PVT1B_.txt"));
  std::filesystem::create_directory(tempDir.File("folder.dat"));
  struct Case {
    std::string log;
    std::string box;
  } cases[] = {
      {good, "Unable to Open output file " + tempDir.File("day1_PVT1B_.txt").string() +
                 "\r\nIs another program using it (Excel, for example)?"},
      {tempDir.File("missing.dat").string(),
       "Unable to Open input file " + tempDir.File("missing.dat").string() + "\r\nIs another program using it?"},
      {tempDir.File("folder.dat").string(),
       "Unable to Open input file " + tempDir.File("folder.dat").string() + "\r\nIt is a folder, not a log file."},
  };
  for (const Case& c : cases) {
    boxes.Clear();
    Set(DumpKivo::IDC_BROWSE_INPUT_FILE, c.log);
    Set(DumpKivo::IDC_EDIT_TRUTH, kTruth);
    List()->SetCheck(kPvtRow, TRUE);
    Click(DumpKivo::IDC_BTN_START);
    WaitIdle();
    ASSERT_TRUE(RunQtUntil([&] { return boxes.Count() >= 1; })) << c.box;
    EXPECT_EQ(boxes.Last().text, c.box);
    EXPECT_TRUE(Enabled(DumpKivo::IDC_BTN_SCAN_TIME_SPAN));
  }
}

TEST_F(DumpKivoTest, RunInProgressRefusesASecondStartAndStopsOnStop) {
  EndlessLog log(tempDir.File("feed.dat"));
  StartEndlessRun(log);
  if (HasFatalFailure()) return;

  EXPECT_TRUE(dialog->IsRunning());
  EXPECT_TRUE(ProgressShown());
  for (UINT id : {DumpKivo::IDC_BTN_START, DumpKivo::IDC_BTN_SCAN_TIME_SPAN, DumpKivo::IDC_LIST_DUMPERS,
                  DumpKivo::IDC_BROWSE_INPUT_FILE, DumpKivo::IDC_EDIT_TRUTH}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  EXPECT_TRUE(Enabled(DumpKivo::IDC_BTN_STOP));
  // The disabled buttons do nothing; the commands themselves (a keyboard shortcut) are refused.
  Click(DumpKivo::IDC_BTN_START);
  EXPECT_EQ(boxes.Count(), 0u);
  dialog->SendCommand(DumpKivo::IDC_BTN_START);
  dialog->SendCommand(DumpKivo::IDC_BTN_SCAN_TIME_SPAN);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, kBusy);
  EXPECT_EQ(boxes.Boxes()[1].text, kBusy);
  EXPECT_TRUE(dialog->IsRunning());

  Click(DumpKivo::IDC_BTN_STOP);
  WaitIdle();
  EXPECT_EQ(Status(), "Done");
  // The table was closed whole: the header and every line written so far.
  const std::string table = TempDir::ReadFile(tempDir.File("feed_PVT1B_.txt"));
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.back(), '\n');
  EXPECT_EQ(boxes.Count(), 2u);
}

TEST_F(DumpKivoTest, ClosingDuringARunStopsAndJoinsTheWorker) {
  EndlessLog log(tempDir.File("feed.dat"));
  StartEndlessRun(log);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(dialog->IsRunning());

  dialog.reset();  // as the frame does when the program closes
  const std::string table = TempDir::ReadFile(tempDir.File("feed_PVT1B_.txt"));
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.back(), '\n');
  EXPECT_TRUE(RunQtPosted());  // nothing left over reaches the gone dialog
}

TEST_F(DumpKivoTest, ScanFillsFirstLastAndCountOfCheckedRows) {
  const std::string log = tempDir.WriteFile("day1.dat", PvtLog(3, 2300) + PvtLog(4, 2301)).string();
  Set(DumpKivo::IDC_BROWSE_INPUT_FILE, log);
  List()->SetCheck(kPvtRow, TRUE);
  List()->SetItemText(1, DumpKivo::COLUMN_START, "stale");
  Click(DumpKivo::IDC_BTN_SCAN_TIME_SPAN);
  WaitIdle();
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(Status(), "Done");
  EXPECT_EQ(List()->GetItemText(kPvtRow, DumpKivo::COLUMN_START), "2300 : 00001000");
  EXPECT_EQ(List()->GetItemText(kPvtRow, DumpKivo::COLUMN_END), "2301 : 00004000");
  EXPECT_EQ(List()->GetItemText(kPvtRow, DumpKivo::COLUMN_EPOCHS), "7");
  EXPECT_EQ(List()->GetItemText(1, DumpKivo::COLUMN_START), "");  // emptied, not scanned
}

TEST_F(DumpKivoTest, Screenshot) {
  List()->SetCheck(kPvtRow, TRUE);
  List()->SetItemText(kPvtRow, DumpKivo::COLUMN_START, "2300 : 00001000");
  List()->SetItemText(kPvtRow, DumpKivo::COLUMN_END, "2301 : 00004000");
  List()->SetItemText(kPvtRow, DumpKivo::COLUMN_EPOCHS, "7");
  Set(DumpKivo::IDC_BROWSE_INPUT_FILE, "/home/operator/logs/day1.dat");
  Set(DumpKivo::IDC_EDIT_STATUS, "Done");
  dialog->ShowWindow(SW_SHOW);
  // Every control lies inside the window once it was laid out: nothing clipped at the right or the
  // bottom.
  EXPECT_TRUE(RunQtUntil([&] {
    return ControlsInside(*dialog, {DumpKivo::IDC_BTN_STOP, DumpKivo::IDC_BTN_START, DumpKivo::IDC_EDIT_PRN_LIST,
                                    DumpKivo::IDC_LIST_DUMPERS, DumpKivo::IDC_BTN_SCAN_TIME_SPAN, DumpKivo::IDC_CHECK_SPLIT});
  })) << "a control lies outside the dialog";
  const QPixmap shot = dialog->GetWidget()->grab();
  // The list's columns fit its width.
  CListCtrl* list = List();
  int columns = 0;
  for (int c = 0; c < list->GetColumnCount(); ++c) columns += list->GetColumnWidth(c);
  EXPECT_LE(columns, list->GetWidget()->width());
  const char* dir = std::getenv("ZELVIOR_TEST_BINARY_DIR");
  QDir out(dir ? dir : QDir::tempPath());
  ASSERT_TRUE(out.mkpath("screenshots"));
  EXPECT_TRUE(shot.save(out.filePath("screenshots/data_parsing.png")));
}

}  // namespace
