// The Data Parsing dialog driven through its controls, offscreen, over real logs in a temporary
// folder; a run held at its first message stays in progress for as long as a test needs it to.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QStyle>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/DumpKivo.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/Screenshot.h"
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

// While it lives, a run is held at its first message until it is stopped (by Stop, or by the
// dialog going), so that it stays in progress for as long as a test needs it to.
class HeldRun {
 public:
  HeldRun() {
    DataParsingRun::SetMessageHookForTesting([this](const std::atomic<bool>& stopRequested) {
      m_bHeld = true;
      stopRequested.wait(false);
    });
  }
  ~HeldRun() { DataParsingRun::SetMessageHookForTesting(nullptr); }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;
  bool IsHeld() const { return m_bHeld; }

 private:
  std::atomic<bool> m_bHeld{false};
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

  // Starts the PVT1B table of a log and waits until the worker is held at its first message.
  void StartHeldRun(const HeldRun& held) {
    Set(DumpKivo::IDC_BROWSE_INPUT_FILE, tempDir.WriteFile("feed.dat", PvtLog(50)).string());
    Set(DumpKivo::IDC_EDIT_TRUTH, kTruth);
    List()->SetCheck(kPvtRow, TRUE);
    Click(DumpKivo::IDC_BTN_START);
    ASSERT_TRUE(RunQtUntil([&] { return Status() == "Dumping [PVT1B] " && held.IsHeld(); })) << "the dump never started";
  }
  // The names in the test's folder, sorted: what a run left behind, temporary files included.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tempDir.Path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Waits for the run to end and the dialog to be idle again: a run takes as long as the machine
  // makes it, so it is waited for while its bar or its status line moves.
  void WaitIdle() {
    ASSERT_TRUE(RunQtWhileMoving([&] { return !dialog->IsRunning() && Enabled(DumpKivo::IDC_BTN_START); },
                                 ChangesOf([this] { return std::pair(Progress(), Status()); }),
                                 "the run's progress bar and status line"));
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

// A table whose last write fails (the disk fills as it is completed): the run says which and why
// and stops, and its bar is not left full as if the table had been written.
TEST_F(DumpKivoTest, ARunThatFailsAtItsLastWriteDoesNotShowItsBarFull) {
  Set(DumpKivo::IDC_BROWSE_INPUT_FILE, tempDir.WriteFile("day1.dat", PvtLog(20)).string());
  Set(DumpKivo::IDC_EDIT_TRUTH, kTruth);
  List()->SetCheck(kPvtRow, TRUE);
  {
    CFileSizeLimit disk(16);
    ASSERT_TRUE(disk.IsSet());
    Click(DumpKivo::IDC_BTN_START);
    WaitIdle();
  }
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().text, "Unable to write output file " + tempDir.File("day1_PVT1B_.txt").string() +
                                   "\r\nFile too large.");
  EXPECT_EQ(Status(), "Stopped");
  EXPECT_LT(Progress(), 100);
  EXPECT_EQ(Entries(), std::vector<std::string>{"day1.dat"});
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
  // A pipe nobody writes: opening it to read would wait for a writer, and the run with it.
  const std::string pipe = tempDir.File("pipe.dat").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string log;
    std::string box;
  } cases[] = {
      {good, "Unable to Open output file " + tempDir.File("day1_PVT1B_.txt").string() + "\r\nIs a directory."},
      {tempDir.File("missing.dat").string(),
       "Unable to Open input file " + tempDir.File("missing.dat").string() + "\r\nNo such file or directory."},
      {tempDir.File("folder.dat").string(),
       "Unable to Open input file " + tempDir.File("folder.dat").string() + "\r\n" + tempDir.File("folder.dat").string() +
           " is not a regular file."},
      {pipe, "Unable to Open input file " + pipe + "\r\n" + pipe + " is not a regular file."},
  };
  for (const Case& c : cases) {
    boxes.Clear();
    Set(DumpKivo::IDC_BROWSE_INPUT_FILE, c.log);
    Set(DumpKivo::IDC_EDIT_TRUTH, kTruth);
    List()->SetCheck(kPvtRow, TRUE);
    CPipeWatch watch(pipe);
    Click(DumpKivo::IDC_BTN_START);
    // The run ends within a longer time than the watch's.
    WaitIdle();
    EXPECT_FALSE(watch.LetGo()) << "the run waited in opening " << c.log;
    ASSERT_TRUE(RunQtUntil([&] { return boxes.Count() >= 1; })) << c.box;
    EXPECT_EQ(boxes.Last().text, c.box);
    EXPECT_TRUE(Enabled(DumpKivo::IDC_BTN_SCAN_TIME_SPAN));
  }
}

TEST_F(DumpKivoTest, RunInProgressRefusesASecondStartAndStopsOnStop) {
  HeldRun held;
  StartHeldRun(held);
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
  EXPECT_EQ(Status(), "Stopped");
  // The table that does not hold the whole log is removed, with its temporary file.
  EXPECT_EQ(Entries(), std::vector<std::string>{"feed.dat"});
  EXPECT_EQ(boxes.Count(), 2u);
}

TEST_F(DumpKivoTest, ClosingDuringARunStopsAndJoinsTheWorker) {
  HeldRun held;
  StartHeldRun(held);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(dialog->IsRunning());

  dialog.reset();  // as the frame does when the program closes
  EXPECT_EQ(Entries(), std::vector<std::string>{"feed.dat"});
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

// The span a scan finds shows whole in its cells, in the platform's font and a larger desktop one:
// each text within its column less the room the list keeps beside a cell's text.
TEST_F(DumpKivoTest, ScannedSpanShowsWholeInTheDesktopFont) {
  const QFont before = QApplication::font();
  const std::shared_ptr<void> restore(nullptr, [&](void*) { QApplication::setFont(before); });
  const std::string log = tempDir.WriteFile("day1.dat", PvtLog(3, 2300) + PvtLog(4, 2301)).string();
  for (int points : {before.pointSize(), 10, 13}) {
    QFont font = before;
    font.setPointSize(points);
    QApplication::setFont(font);
    dialog = std::make_unique<DumpKivo>(nullptr);
    Set(DumpKivo::IDC_BROWSE_INPUT_FILE, log);
    List()->SetCheck(kPvtRow, TRUE);
    Click(DumpKivo::IDC_BTN_SCAN_TIME_SPAN);
    WaitIdle();
    QWidget* table = List()->GetWidget();
    const int beside = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    for (int column : {DumpKivo::COLUMN_START, DumpKivo::COLUMN_END}) {
      const QString text = List()->GetItemText(kPvtRow, column);
      ASSERT_FALSE(text.isEmpty()) << points << " pt";
      EXPECT_LE(table->fontMetrics().horizontalAdvance(text), List()->GetColumnWidth(column) - beside)
          << "\"" << text.toStdString() << "\" is cut at " << points << " pt";
    }
  }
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
  EXPECT_FALSE(WriteScreenshot(shot.toImage(), "data_parsing.png").isNull());
}

}  // namespace
