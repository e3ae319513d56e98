#pragma once
// The RINEX converter's dialog: converts a log into RINEX observation and navigation files. Start
// checks the entries, fills the options and runs the conversion on a CRinexThread; the worker's
// progress and status arrive as window messages, its end as WM_RINEX_DONE, after which the worker
// is joined and let go. A confirmation asked during a run pauses the worker until it is answered.

#include <memory>

#include "dialogs/base/ConfigureBaseDlg.h"
#include "rinex/RinexInputChecks.h"
#include "rinex/RinexOptions.h"
#include "rinex/RinexThread.h"

class CConfigureRinexConvDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 101;

  static constexpr UINT IDC_PROGRESS = 1005;
  static constexpr UINT IDC_COMBO_INTERVAL = 1135;
  static constexpr UINT IDC_COMBO_ANTENNA = 1181;
  static constexpr UINT IDC_BROWSE_INPUT = 2002;
  static constexpr UINT IDC_BROWSE_OUTPUT = 2003;
  static constexpr UINT IDC_EDIT_MARKER_NAME = 2009;
  static constexpr UINT IDC_EDIT_LAT_DEGREES = 2010;
  static constexpr UINT IDC_EDIT_LAT_MINUTES = 2011;
  static constexpr UINT IDC_EDIT_LAT_SECONDS = 2012;
  static constexpr UINT IDC_EDIT_LON_DEGREES = 2013;
  static constexpr UINT IDC_EDIT_LON_MINUTES = 2014;
  static constexpr UINT IDC_EDIT_LON_SECONDS = 2015;
  static constexpr UINT IDC_EDIT_HEIGHT = 2016;
  static constexpr UINT IDC_EDIT_START_WEEK = 2020;
  static constexpr UINT IDC_EDIT_START_TOW = 2021;
  static constexpr UINT IDC_EDIT_END_WEEK = 2022;
  static constexpr UINT IDC_EDIT_END_TOW = 2023;
  static constexpr UINT IDC_CHECK_EPHEMERIS_ONLY = 2024;
  static constexpr UINT IDC_EDIT_ANTENNA_HEIGHT = 2027;
  static constexpr UINT IDC_BTN_START = 2028;
  static constexpr UINT IDC_BTN_CANCEL = 2029;
  static constexpr UINT IDC_CHECK_RINEX211 = 2031;
  static constexpr UINT IDC_EDIT_LEAP_SECONDS = 2032;
  static constexpr UINT IDC_STATIC_STATUS = 2033;
  static constexpr UINT IDC_BTN_EXIT = 2034;
  static constexpr UINT IDC_CHECK_MARKER_POSITION = 2038;
  static constexpr UINT IDC_CHECK_START_TIME = 2039;
  static constexpr UINT IDC_CHECK_END_TIME = 2042;
  static constexpr UINT IDC_GROUP_OPTIONS = 2043;

  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigureRinexConvDlg(CWnd* parent);
  // A run still going is cancelled and its worker joined before the window goes.
  ~CConfigureRinexConvDlg() override;

  BOOL OnInitDialog() override;

  bool IsRunning() const { return m_pThread != nullptr; }
  // The options of the last run started (or of the last successful check).
  const RinexOptions& GetOptions() const { return m_options; }
  // Whether the dialog closes once the running conversion has ended.
  bool IsCloseRequested() const { return m_bCloseRequested; }

 protected:
  void OnOK() override;

 private:
  void OnBtnStart();
  void OnBtnCancel();
  void OnClose();
  void OnBtnExit();
  void UpdateOptionControls();
  // Checks every entry (one box per refused entry) and fills the options; false: nothing starts.
  bool ValidateInput();
  // The range checks of the numeric entries, their boxes shown and their texts written back.
  bool ValidatePosition(RinexDialogEntries& entries, RinexDialogCheck& check);
  // Asks a question while the worker waits at its next step; answers whether the user said Yes.
  bool AskWhilePaused(const char* question);
  LRESULT OnRinexDone(WPARAM result);
  LRESULT OnRinexProgress(LPARAM percent);
  LRESULT OnRinexStatus(LPARAM text);
  void ShowBox(const std::string& text, const std::string& caption = "Zelvior");

  RinexOptions m_options;
  std::unique_ptr<CRinexThread> m_pThread;
  bool m_bCloseRequested = false;
};
