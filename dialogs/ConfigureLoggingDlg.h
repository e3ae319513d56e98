#pragma once
// The logging dialog: records the receiver's data into log files through the connection manager's
// log stream. Start checks the folder and name, opens the first file (at once, or in a day folder
// by local date, or by the GPS date of the receiver's first usable PVT) and asks the receiver for
// its version, product, start-up and navigation configuration and, by choice, its profile or
// almanacs, so every file begins with them. Files roll over into a new day folder at GPS midnight
// or at a chosen local time. Stop lets the logging queues drain for two ticks of one second and
// closes the stream at the third.
//
// The process's working directory is never touched: the log directory and the day folder are the
// dialog's own state and every file is opened by its full path. A relative directory lives inside
// the program's folder.

#include <QString>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "controls/ScrollEdit.h"
#include "dialogs/LogRollover.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "messages/KivoPVT1B.h"

inline constexpr int ROLLOVER_NONE = 0;
inline constexpr int ROLLOVER_GPS = 1;
inline constexpr int ROLLOVER_LOCAL = 2;

inline constexpr int DAYFOLDER_LOCAL = 0;
inline constexpr int DAYFOLDER_GPS = 1;
inline constexpr int DAYFOLDER_GPS_PREDICTED = 2;

class CConfigureLoggingDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 146;
  static constexpr UINT IDC_LOG_NAME = 1006;
  static constexpr UINT IDC_LOG_DIRECTORY = 1008;
  static constexpr UINT IDC_INCLUDE_ALMANAC = 1268;
  static constexpr UINT IDC_INCLUDE_CORVANTA_ALMANAC = 1269;
  static constexpr UINT IDC_INCLUDE_PROFILE = 1427;
  static constexpr UINT IDC_ROLLOVER = 1161;
  static constexpr UINT IDC_ROLLOVER_GPS = 1218;
  static constexpr UINT IDC_ROLLOVER_LOCAL = 1219;
  static constexpr UINT IDC_ROLLOVER_HOUR = 1135;
  static constexpr UINT IDC_ROLLOVER_MINUTE = 1181;
  static constexpr UINT IDC_ROLLOVER_SECOND = 1182;
  static constexpr UINT IDC_BTN_START = 1156;
  static constexpr UINT IDC_BTN_STOP = 1158;
  static constexpr UINT IDC_CLOSE_ON_START = 1255;
  static constexpr UINT IDC_LOG_BOX = 1520;

  static constexpr int TICK_MS = 1000;
  static constexpr int WAIT_FOR_PVT_TICK_MS = 5000;

  explicit CConfigureLoggingDlg(CWnd* parent);
  ~CConfigureLoggingDlg() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  void OnBtnStart();
  // Starts the timed shutdown; the frame hears of the end through SetLogFile with an empty path.
  void StopLogging();
  // The end of the shutdown, at once: the stream closes, the controls return, the frame is told.
  void FinishLogging();
  bool IsShuttingDown() const { return m_bShuttingDown; }
  bool IsLoggingActive() const { return m_bLoggingActive; }
  bool IsWaitingForPvt() const { return m_bWaitingForPvt; }

  // The full path of the file being written, empty when none.
  const std::string& GetLogFilePath() const { return m_strLogFilePath; }

  // The clock of the rollovers and the log box's time stamps (the system clock unless set).
  using Clock = std::function<std::time_t()>;
  void SetClock(Clock clock) { m_clock = std::move(clock); }
  // The folder a relative log directory lives in (the program's folder unless set).
  void SetProgramFolder(const std::filesystem::path& folder) { m_programFolder = folder; }

 protected:
  void OnTimer(UINT_PTR id) override;
  LRESULT OnConnectionChanged(WPARAM wParam, LPARAM lParam) override;

 private:
  void SendStartRequests();
  void SendAlmanacRequests();
  void EnableControls(BOOL bEnable);
  void AddLogLine(const QString& text);

  // The first free name for name in the day folder (commas as '*'), or empty.
  std::string MakeLogFileName(const std::string& name);
  // Why no file of that name can be made: every version of it is taken.
  std::string NoFreeNameReason(const std::string& name) const;
  // Makes the day folder inside the log directory and makes it the folder new files go to; when it
  // cannot, m_strDayFolderTrouble says which folder and why.
  bool ChangeDayFolder(const std::filesystem::path& directory, int nWhich);
  void StartLoggingToFile(const std::string& name);
  void ContinueLogging(int nWhich);
  // The new day's folder cannot be made: logging goes on in the file it writes, and the operator is
  // told where he looks (the status bar's log pane and a box), with the folder and the reason.
  void TellDayFolderTrouble();
  static bool FileExists(const std::filesystem::path& path);

  // Subscribes or drops "[PVT1B]", "[PVT2B]" and "[PROFILE_END]" on the open links.
  void SubscribeLoggingNames(bool subscribe);
  // Back to the idle state: timer stopped, names dropped, controls enabled.
  void GoIdle();
  void OnPvt(CTVXVeviROPacket* packet, const std::string& name);
  // The stream is gone or no longer writes: logging ends at once and the user is told why.
  void AbandonLogging(const QString& reason);
  // The first file's day folder cannot be made: logging ends rather than wait on without a file.
  void AbandonFirstDayFolder();
  // True while the log stream exists and writes.
  bool IsStreamWriting() const;
  // The receiver link closed under the log (and none is open any more): the file stands still
  // from now on, and the log box says so.
  void NoteLinkLost();
  // Each tick while the link is lost: once a link brings data again, the log box says how long
  // the gap in the file is.
  void NoteLinkBack();
  std::time_t Now() const { return m_clock ? m_clock() : std::time(nullptr); }

  CScrollEdit m_wndLogBox;

  bool m_bLoggingActive = false;
  int m_nRolloverMode = ROLLOVER_NONE;
  int m_nLocalRolloverSec = 0;
  bool m_bWaitingForPvt = false;
  bool m_bShuttingDown = false;
  int m_nShutdownTicks = 0;
  int m_nShutdownTickLimit = 2;
  bool m_bNoNavSolutionWarned = false;
  // While logging: the log box told that the receiver link was lost, and not yet that it is back
  // (the link watch keeps when it went and came back).
  bool m_bLinkLostTold = false;
  CKivoPVT1B m_pvt;

  int m_nVersion = 1;
  int m_nMaxVersion = 100;
  // The name of the file being written (commas as '*'), its full path, the log directory of the
  // run and the folder files go to now (the log directory or a day folder inside it).
  std::string m_strLogFile;
  std::string m_strLogFilePath;
  std::string m_strLogName;
  std::filesystem::path m_logDirectory;
  std::filesystem::path m_dayFolder;
  // Why the last day folder, or a file in it, could not be had: "the day folder <path> could not be
  // made: <reason>".
  std::string m_strDayFolderTrouble;

  CLocalRollover m_localRollover;
  CGpsRollover m_gpsRollover;
  Clock m_clock;
  std::filesystem::path m_programFolder;
};
