#pragma once
// The Data Parsing tool's dialog: converts logged binary messages into text tables. The user picks
// a log, checks kinds in the list and sets the options; Start writes one table per checked kind
// and Scan for Time Span fills the kinds' first and last times, both on the run's worker thread.
// The worker's notices come back to this window's thread as one posted message, so every box and
// every control is touched on the GUI thread only.

#include <deque>
#include <mutex>
#include <string>

#include "dialogs/base/ConfigureBaseDlg.h"
#include "parsing/DataParsingRun.h"
#include "parsing/DumperRegistry.h"

class DumpKivo : public CConfigureBaseDlg, private DataParsingObserver {
 public:
  static constexpr UINT IDD = 168;

  static constexpr UINT IDC_EDIT_TIME_START = 1006;
  static constexpr UINT IDC_EDIT_TIME_END = 1008;
  static constexpr UINT IDC_EDIT_TRUTH = 1011;
  static constexpr UINT IDC_EDIT_INTERVAL = 1013;
  static constexpr UINT IDC_EDIT_PRN_LIST = 1014;
  static constexpr UINT IDC_EDIT_STATUS = 1017;
  static constexpr UINT IDC_EDIT_ASCII = 1019;
  static constexpr UINT IDC_CHECK_SPLIT = 1171;
  static constexpr UINT IDC_BTN_CHECK_ALL = 1183;
  static constexpr UINT IDC_BTN_SCAN_TIME_SPAN = 1184;
  static constexpr UINT IDC_BTN_UNCHECK_ALL = 1185;
  static constexpr UINT IDC_LIST_DUMPERS = 1186;
  static constexpr UINT IDC_BROWSE_INPUT_FILE = 1319;
  static constexpr UINT IDC_PROGRESS = 1324;
  static constexpr UINT IDC_CHECK_MATLAB = 1335;
  static constexpr UINT IDC_BTN_START = 1251;
  static constexpr UINT IDC_BTN_STOP = 1253;

  // The list's columns: the check box, the tag, the sub-format, and the scan's three cells.
  static constexpr int COLUMN_TAG = 1;
  static constexpr int COLUMN_SUBTYPE = 2;
  static constexpr int COLUMN_START = 3;
  static constexpr int COLUMN_END = 4;
  static constexpr int COLUMN_EPOCHS = 5;

  // Creates the modeless window, hidden, owned by the parent.
  explicit DumpKivo(CWnd* parent);
  // A run still going is stopped and its worker joined before the window goes.
  ~DumpKivo() override;

  BOOL OnInitDialog() override;

  // Whether a dump or a scan is running (from Start until the worker said it ended).
  bool IsRunning() const { return m_run.IsActive(); }

 private:
  // A notice of the worker, kept until the GUI thread takes it.
  struct Notice {
    enum class Kind { Status, Progress, ScanCells, Box, Finished } kind;
    int number = 0;  // progress, or the row of scan cells
    std::string text{};
    std::string end{};
    std::string epochs{};
  };

  void EnableControls(bool enable);
  void OnBtnStart();
  void OnBtnStop();
  void OnBtnCheckAll();
  void OnBtnUncheckAll();
  void OnBtnScanTimeSpan();
  // The log path and the option boxes as they stand now.
  DataParsingOptions TakeOptions();
  // Shows the refusal of a run that did not start, or shows the dialog as running.
  void Started(const std::string& refusal);
  void ShowBox(const std::string& text, UINT type = MB_OK);

  // Worker thread: queue the notice and wake the GUI thread.
  void OnStatus(const std::string& text) override;
  void OnProgress(int percent) override;
  void OnScanCells(int row, const std::string& start, const std::string& end, const std::string& epochs) override;
  void OnNotice(const std::string& text) override;
  void OnFinished() override;
  void Queue(Notice notice);
  // GUI thread: acts on every queued notice in order.
  void DrainNotices();

  std::mutex m_mutex;
  std::deque<Notice> m_notices;
  DumperRegistry m_registry;
  // Last: destroyed first, so its worker is stopped and joined while everything it uses exists.
  DataParsingRun m_run{m_registry, *this};
};
