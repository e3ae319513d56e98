/*
 * Records the receiver's data to a log file and moves on to a new day folder at a chosen local
 * time or at the GPS day change. Start checks name and folder, subscribes the message names, then
 * opens the stream at once or waits for a first PVT message. From there one timer watches the
 * stream and the link, triggers the local rollover and counts down a stop, while PVT messages
 * trigger the GPS rollover. The connection manager holds the stream; a run that cannot go on
 * leaves through GoIdle or AbandonLogging, which return timer, subscriptions and controls to idle
 * together.
 */
#include "dialogs/ConfigureLoggingDlg.h"

#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "shell/MainFrameServices.h"
#include "shell/ShellIds.h"
#include "dialogs/LogFileNames.h"
#include "dialogs/base/StateClock.h"
#include "io/LinkWatch.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "messages/ByteCodec.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"
#include "platform/Time.h"
#include "toolkit/Controls.h"

namespace {

// Compared with the resolved folder path's size in bytes, not characters: 4095 passes, 4096 is
// refused.
constexpr std::size_t kMaxPathLength = 4095;

// The day of the last used PVT and whether a GPS day folder was entered since: the whole process
// remembers them from one logging run to the next.
CGpsRollover::SDayMemory& GpsDayMemory() {
  // Being local to the function, it is built on the first call, so the constructor that passes it
  // on does not depend on the order in which static objects of different files are set up.
  static CGpsRollover::SDayMemory memory;
  return memory;
}

// The file a log stream's path names: the commas of the file's name were written as '*' (a '*' of
// its own is refused before logging starts).
std::string LogFileOnDisk(const std::filesystem::path& path) {
  // A path ending in "a*b.DAT" comes back ending in "a,b.DAT". The result serves messages and the
  // search for a refusal's reason; the settings text keeps the '*' form.
  std::string file = path.string();
  std::replace(file.begin(), file.end(), '*', ',');
  return file;
}

// Why files cannot be made in a folder: 0 when it exists, is a folder and can be entered and
// written, else the errno that says why (ENOENT: it is not there).
int FolderError(const std::filesystem::path& folder) {
  // stat follows links, so a link that leads to a folder passes here; ChangeDayFolder looks for
  // links itself.
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  // Making a file needs both rights on the folder: write to add the entry and execute to reach it.
  return AccessError(folder.string(), W_OK | X_OK);
}

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The window is created last, once both button handlers and the program folder are in place. A
// relative log directory is resolved against that folder.
CConfigureLoggingDlg::CConfigureLoggingDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent), m_gpsRollover(GpsDayMemory()) {
  OnCommand(IDC_BTN_START, [this] { OnBtnStart(); });
  OnCommand(IDC_BTN_STOP, [this] { StopLogging(); });
  const QString programFolder = QCoreApplication::applicationDirPath();
  m_programFolder = programFolder.isEmpty() ? std::filesystem::path() : std::filesystem::path(programFolder.toStdString());
  CreateModeless(IDD, parent);
}

// The window goes before the log box's wrapper does.
CConfigureLoggingDlg::~CConfigureLoggingDlg() { DestroyWindow(); }

// Sets up the idle state: log box attached, time lists filled, Stop greyed and the options preset.
// Until the log box is attached, AddLogLine drops its lines.
BOOL CConfigureLoggingDlg::OnInitDialog() {
  m_bResponseTimeoutEnabled = false;
  CConfigureBaseDlg::OnInitDialog();
  if (auto* directory = GetDlgItemAs<CBrowseEdit>(IDC_LOG_DIRECTORY)) directory->SetPickerKind(PickerRequest::Kind::Folder);
  m_wndLogBox.SubclassDlgItem(IDC_LOG_BOX, this);
  auto fill = [this](UINT id, int count, const char* format) {
    if (auto* combo = GetDlgItemAs<CComboBox>(id)) {
      combo->ResetContent();
      // The items go in by rising number, so an item's index is its value: "07" in the minute list
      // has index 7. OnBtnStart relies on this when it reads GetCurSel as the hour, minute or
      // second.
      for (int i = 0; i < count; ++i) combo->AddString(QString::fromStdString(FormatString(format, i)));
      combo->SetCurSel(0);
    }
  };
  fill(IDC_ROLLOVER_HOUR, 24, "%d");
  fill(IDC_ROLLOVER_MINUTE, 60, "%02d");
  fill(IDC_ROLLOVER_SECOND, 60, "%02d");
  if (CWnd* stop = GetDlgItem(IDC_BTN_STOP)) stop->EnableWindow(FALSE);
  for (UINT id : {IDC_ROLLOVER, IDC_ROLLOVER_GPS, IDC_INCLUDE_ALMANAC, IDC_CLOSE_ON_START, IDC_INCLUDE_PROFILE}) {
    CheckDlgButton(id, BST_CHECKED);
  }
  IMainFrameServices* frame = GetMainFrameServices();
  if (frame && frame->GetMode() == FRAME_MODE_ADVANCED) {
    // Unchecking matters as well as hiding: SendAlmanacRequests goes by the check state, so a
    // hidden box left checked would still send its request. Without a frame the box counts as in
    // the other modes and stays on offer.
    CheckDlgButton(IDC_INCLUDE_CORVANTA_ALMANAC, BST_UNCHECKED);
    if (CWnd* corvanta = GetDlgItem(IDC_INCLUDE_CORVANTA_ALMANAC)) {
      corvanta->EnableWindow(FALSE);
      corvanta->ShowWindow(SW_HIDE);
    }
  } else {
    CheckDlgButton(IDC_INCLUDE_CORVANTA_ALMANAC, BST_CHECKED);
  }
  m_bLoggingActive = false;
  m_bNoNavSolutionWarned = false;
  return TRUE;
}

// Validates the input and then starts a run in one of three ways: without rollover, with local
// rollover, or with GPS rollover. The refusals up to the subscription just return, since nothing
// has been started yet; later ones must also undo the subscription and the rollover mode.
void CConfigureLoggingDlg::OnBtnStart() {
  // Each run searches for a free file name from version 1 again. Within a run MakeLogFileName
  // moves the number on, and with a maximum of 100 the last version named as taken is 99.
  m_nVersion = 1;
  m_nMaxVersion = 100;
  m_gpsRollover.Reset();
  m_nRolloverMode = ROLLOVER_NONE;
  m_nLocalRolloverSec = 0;
  m_bWaitingForPvt = false;
  m_bShuttingDown = false;
  m_nShutdownTicks = 0;
  m_nShutdownTickLimit = 2;
  if (m_wndLogBox.IsWindow()) m_wndLogBox.AppendText(QString(), false);

  const HWND self = GetSafeHwnd();
  const QString typedDirectory = GetDlgItemText(IDC_LOG_DIRECTORY);
  QString name = GetDlgItemText(IDC_LOG_NAME);
  if (typedDirectory.isEmpty()) {
    MessageBox(self, "Please enter a path name, or press the [...] button to browse.", MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  if (name.isEmpty()) {
    MessageBox(self, "Please enter a file name.", MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  const QString upper = name.toUpper();
  // The test ignores case and looks anywhere in the name, so "run1.dat" passes. For "run1" a Yes
  // writes "RUN1.DAT" into the field and returns, so the user sees the name and presses Start
  // again; a No goes on with the name as typed.
  if (!upper.contains(".DAT") &&
      MessageBox(self, "The Data Parsing tools expect the file name to end in .DAT\r\nWould you like to add that?", MESSAGE_BOX_CAPTION,
                 MB_YESNO) == IDYES) {
    SetDlgItemText(IDC_LOG_NAME, upper + ".DAT");
    return;
  }
  // The log stream's settings text reads a '*' as a comma: such a name or folder would open
  // another file than the one checked and shown.
  const std::pair<const QString*, const char*> starred[] = {
      {&name, "The file name %s holds a '*', which a log file name cannot hold.\r\nPlease enter another file name."},
      {&typedDirectory, "The path name %s holds a '*', which a log folder cannot hold.\r\nPlease enter another path "
                        "name, or select one using [...]"}};
  for (const auto& [text, format] : starred) {
    // The file name is looked at first, then the folder, and the first one holding a '*' ends the
    // start with its own message.
    if (!text->contains('*')) continue;
    MessageBox(self, FormatString(format, text->toStdString().c_str()), MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  const std::string typed = typedDirectory.toStdString();
  // An empty result means that the typed text could not be turned into a folder path. The message
  // then shows the text as typed, because there is no resolved path to show.
  const std::filesystem::path directory = ResolveLogDirectory(typed, m_programFolder);
  if (directory.empty() || directory.native().size() > kMaxPathLength) {
    MessageBox(self,
               FormatString("Unable to Parse Path Name %s\r\nPlease enter another path name, or select one using [...]",
                            typed.c_str()),
               MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  // The typed text is tested, not the resolved path, which no longer shows that it was relative.
  // Answering No leaves everything as it was.
  if (!std::filesystem::path(typed).is_absolute() &&
      MessageBox(self,
                 FormatString("Path Name %s specifies a subdirectory of the program path\r\nWould you like to use it anyway?",
                              typed.c_str()),
                 MESSAGE_BOX_CAPTION, MB_YESNO) != IDYES) {
    return;
  }
  const std::string full = directory.string();
  // Each refusal says the system's reason; a folder that is there, but read-only, is not offered
  // for creation.
  const auto refuse = [&](const char* format, int error) {
    MessageBox(self, FormatString(format, full.c_str(), SystemErrorText(error).c_str()), MESSAGE_BOX_CAPTION, MB_OK);
  };
  std::error_code error;
  // A failed query gives false here, so a folder that cannot be looked up goes the same way as a
  // missing one: the user is asked, and create_directories then reports the real error.
  const bool existed = std::filesystem::is_directory(directory, error);
  if (!existed) {
    if (MessageBox(self, FormatString("Unable to Locate Path Name %s\r\nWould you like to create it?", full.c_str()), MESSAGE_BOX_CAPTION,
                   MB_YESNO) != IDYES) {
      return;
    }
    std::filesystem::create_directories(directory, error);
    if (error) {
      refuse("Unable to Create Path Name %s (%s)\r\nPlease enter another path name, or select one using [...]", error.value());
      return;
    }
  }
  // Checked for new and old folders alike, because being there does not mean being writable. The
  // remembered existed flag picks the wording: a folder found earlier "cannot be written", one
  // just created "cannot be located".
  if (const int folderError = FolderError(directory); folderError != 0) {
    refuse(existed ? "Unable to Write to Path Name %s (%s)\r\nPlease enter another path name, or select one using [...]"
                   : "Unable to Locate Path Name %s (%s)\r\n, Please enter another path name, or select one using [...]",
           folderError);
    return;
  }
  // The field now holds the resolved path, so a relative folder accepted once is not asked about
  // at the next start.
  SetDlgItemText(IDC_LOG_DIRECTORY, QString::fromStdString(full));
  name = GetDlgItemText(IDC_LOG_NAME);

  SubscribeLoggingNames(true);
  // m_logDirectory stays the parent for the whole run, while m_dayFolder is where the files go and
  // moves with each day. Without rollover the two remain the same.
  m_logDirectory = directory;
  m_dayFolder = directory;
  m_strLogName = name.toStdString();

  if (IsDlgButtonChecked(IDC_ROLLOVER) != BST_CHECKED) {
    // The controls are locked before the file is opened because a failed StartLoggingToFile
    // unlocks them through GoIdle. In the opposite order a failed start would leave the dialog
    // locked with nothing running.
    EnableControls(FALSE);
    StartLoggingToFile(m_strLogName);
    return;
  }
  if (IsDlgButtonChecked(IDC_ROLLOVER_GPS) != BST_CHECKED) {
    m_nRolloverMode = ROLLOVER_LOCAL;
    if (!ChangeDayFolder(directory, DAYFOLDER_LOCAL)) {
      // The timer is not running and the controls are not locked yet, so the mode and the
      // subscription are all there is to take back.
      m_nRolloverMode = ROLLOVER_NONE;
      SubscribeLoggingNames(false);
      MessageBox(self, FormatString("Could not create folder %s.\r\nThe reason: %s.", full.c_str(), m_strDayFolderTrouble.c_str()),
                 MESSAGE_BOX_CAPTION, MB_OK);
      return;
    }
    const auto* hour = GetDlgItemAs<CComboBox>(IDC_ROLLOVER_HOUR);
    const auto* minute = GetDlgItemAs<CComboBox>(IDC_ROLLOVER_MINUTE);
    const auto* second = GetDlgItemAs<CComboBox>(IDC_ROLLOVER_SECOND);
    const int h = hour ? hour->GetCurSel() : -1;
    const int m = minute ? minute->GetCurSel() : -1;
    const int s = second ? second->GetCurSel() : -1;
    // An index of -1 stands for a missing list or for no selection, and both are refused here.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) {
      m_nRolloverMode = ROLLOVER_NONE;
      SubscribeLoggingNames(false);
      MessageBox(self, "Please select a local time.", MESSAGE_BOX_CAPTION, MB_OK);
      return;
    }
    // Seconds since local midnight, from 0 to 86399: 13:30:15 gives 46800 + 1800 + 15 = 48615.
    m_nLocalRolloverSec = h * 3600 + m * 60 + s;
    m_localRollover.Start(Now(), m_nLocalRolloverSec);
    StartResponseTimer(TICK_MS);
    EnableControls(FALSE);
    StartLoggingToFile(m_strLogName);
    return;
  }
  // No file is opened here. Either the first usable PVT opens it in OnPvt, or the timer does when
  // the wait runs out; whichever comes first clears m_bWaitingForPvt, so that the other does not
  // open a second one.
  m_nRolloverMode = ROLLOVER_GPS;
  m_bWaitingForPvt = true;
  StartResponseTimer(WAIT_FOR_PVT_TICK_MS);
  EnableControls(FALSE);
}

// Called after the first file is opened and again after each switch to a new one, so the receiver
// is asked for its version and configuration once per file. The first request that cannot be sent
// ends the sequence.
void CConfigureLoggingDlg::SendStartRequests() {
  if (!SendCommand(QStringLiteral("[VERSION]\r\n")) || !SendCommand(QStringLiteral("[PRODUCTINFO]\r\n")) ||
      !SendCommand(QStringLiteral("[OUTPUT]START1B,ONCE\r\n")) || !SendCommand(QStringLiteral("[OUTPUT]NAVCONFIG1B,ONCE\r\n"))) {
    return;
  }
  if (IsDlgButtonChecked(IDC_INCLUDE_PROFILE) == BST_CHECKED) {
    // The almanac requests follow the receiver's "[PROFILE_END]".
    SendCommand(QStringLiteral("[PROFILE]OUTPUT\r\n"));
    return;
  }
  SendAlmanacRequests();
}

// Runs straight from SendStartRequests when no profile is asked for, otherwise when the receiver
// reports the end of the profile. The boxes are read at the moment of sending; their being locked
// during a run keeps the choice the same for each file.
void CConfigureLoggingDlg::SendAlmanacRequests() {
  if (IsDlgButtonChecked(IDC_INCLUDE_ALMANAC) == BST_CHECKED) {
    SendCommand(QStringLiteral("[OUTPUT]ALM1B,ONCE\r\n"));
    SendCommand(QStringLiteral("[OUTPUT]EPHEM1B,ONCE\r\n"));
  }
  if (IsDlgButtonChecked(IDC_INCLUDE_CORVANTA_ALMANAC) == BST_CHECKED) SendCommand(QStringLiteral("[OUTPUT]CORVANTAALM1B,ONCE\r\n"));
}

// PVT messages are subscribed in all modes but matter just for GPS rollover, so the others drop
// them here. The end of a profile is handled in any mode.
void CConfigureLoggingDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet) return;
  const std::string name = packet->GetMessageName();
  if (name == "[PROFILE_END]") {
    SendAlmanacRequests();
  } else if ((name == "[PVT1B]" || name == "[PVT2B]") && m_nRolloverMode == ROLLOVER_GPS) {
    OnPvt(packet, name);
  }
}

// Decodes into the member m_pvt rather than a local, because ChangeDayFolder later takes the week
// and time of week for the folder's name from it.
void CConfigureLoggingDlg::OnPvt(CTVXVeviROPacket* packet, const std::string& name) {
  if (m_bShuttingDown) return;
  if (!m_pvt.Decode(packet->GetDataPtr(), packet->GetLength())) {
    AddLogLine(FromUtf8(FormatString("Unexpected error in %s message.", name.c_str())));
    return;
  }
  if (!m_pvt.IsNavValid()) {
    // Told once per outage: the flag holds back the same line for the messages that follow and is
    // cleared by the next valid solution, so a later loss is told again.
    if (!m_bNoNavSolutionWarned) {
      m_bNoNavSolutionWarned = true;
      AddLogLine(FromUtf8(FormatString("Unable to use %s message for GPS Time - no navigation solution.", name.c_str())));
    }
    return;
  }
  m_bNoNavSolutionWarned = false;
  const int week = m_pvt.GetWeek();
  // A week has 604,800,000 ms, well within a 32-bit int.
  const int towMs = static_cast<int>(m_pvt.GetTimeOfWeekMs());
  std::vector<std::string> lines;
  // The rollover object decides from the time and the waiting flag what is due and hands back
  // lines for the log box. These are shown before the action is carried out, so the reason stands
  // above its result.
  const CGpsRollover::Action action = m_gpsRollover.Sample(week, towMs, m_bWaitingForPvt, name, lines);
  for (const std::string& line : lines) AddLogLine(FromUtf8(line));
  switch (action) {
    case CGpsRollover::Action::OpenFirst:
      // Cleared before the folder and file are made, so that neither a later PVT nor the timer
      // treats this run as still waiting for its first file.
      m_bWaitingForPvt = false;
      if (!ChangeDayFolder(m_logDirectory, DAYFOLDER_GPS)) {
        AbandonFirstDayFolder();
        return;
      }
      StartLoggingToFile(m_strLogName);
      return;
    case CGpsRollover::Action::SwitchPredicted: ContinueLogging(DAYFOLDER_GPS_PREDICTED); return;
    case CGpsRollover::Action::SwitchDay: ContinueLogging(DAYFOLDER_GPS); return;
    case CGpsRollover::Action::None:
    case CGpsRollover::Action::Skipped: return;
  }
}

// Does not close the stream itself. It ends the subscriptions and starts a short countdown during
// which the stream stays open for queued data; OnTimer then calls FinishLogging. A second press
// during the countdown gets just a notice.
void CConfigureLoggingDlg::StopLogging() {
  if (m_bShuttingDown) {
    MessageBox(GetSafeHwnd(), "Logging Is Shutting Down - Please Wait a Few Moments...", MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  SubscribeLoggingNames(false);
  // Stopped and started anew, so that the countdown runs on TICK_MS even when Stop was pressed
  // while the longer wait for a PVT was on.
  StopResponseTimer();
  m_bShuttingDown = true;
  m_nShutdownTicks = 0;
  m_nShutdownTickLimit = 2;
  StartResponseTimer(TICK_MS);
}

// The order of the checks matters: a shutdown comes before everything, so no rollover opens a new
// file while the old one drains, and a dead stream is found before a rollover tries to reconfigure
// it.
void CConfigureLoggingDlg::OnTimer(UINT_PTR id) {
  if (id != IDD) {
    CConfigureBaseDlg::OnTimer(id);
    return;
  }
  if (m_bShuttingDown) {
    // With a limit of 2 the counter reads 0 and 1 on the first two ticks, which print the line,
    // and 2 on the third, which finishes.
    if (m_nShutdownTicks++ < m_nShutdownTickLimit) {
      AddLogLine("Waiting for the logging queues to clear; Please Stand By");
      return;
    }
    FinishLogging();
    return;
  }
  // While the first PVT is awaited no stream exists yet, so m_bLoggingActive keeps this check from
  // ending the run.
  if (m_bLoggingActive && !IsStreamWriting()) {
    // The system's reason (a full disk, a file grown past its limit) tells the user what to mend.
    std::string reason = FormatString("Logging stopped: the log file %s is no longer written.", m_strLogFilePath.c_str());
    CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
    // Zero means there is no system error to tell, and the message then stays at its first
    // sentence.
    if (const int error = manager ? manager->GetStreamWriteError(RECEIVER_PORT_INDEX) : 0; error != 0) {
      reason += "\r\n" + SystemErrorText(error) + ".";
    }
    AbandonLogging(FromUtf8(reason));
    return;
  }
  if (m_bLinkLostTold) NoteLinkBack();
  if (m_nRolloverMode == ROLLOVER_LOCAL) {
    if (m_localRollover.Tick(Now())) ContinueLogging(DAYFOLDER_LOCAL);
    return;
  }
  if (m_bWaitingForPvt) {
    // No usable PVT within five seconds: the first file goes into the local date's folder.
    m_bWaitingForPvt = false;
    // The rollover mode stays GPS, so PVT messages that arrive later still move the log to a GPS
    // day folder. StartLoggingToFile changes the timer to the one-tick rhythm.
    if (!ChangeDayFolder(m_logDirectory, DAYFOLDER_LOCAL)) {
      AbandonFirstDayFolder();
      return;
    }
    StartLoggingToFile(m_strLogName);
  }
}

// The regular end of a run, reached from OnTimer once the countdown is over. An empty name tells
// the frame that no log file is being written.
void CConfigureLoggingDlg::FinishLogging() {
  AddLogLine("...done. Finished Logging; you may press Close");
  m_bShuttingDown = false;
  StopResponseTimer();
  SubscribeLoggingNames(false);
  CloseReceiverLogStream();
  EnableControls(TRUE);
  m_bLoggingActive = false;
  m_bLinkLostTold = false;
  m_nRolloverMode = ROLLOVER_NONE;
  m_bWaitingForPvt = false;
  m_strLogFilePath.clear();
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->SetLogFile("");
}

// Must follow a failed ChangeDayFolder directly, since the reason it shows is the text that call
// left in m_strDayFolderTrouble.
void CConfigureLoggingDlg::AbandonFirstDayFolder() {
  // Retrying at every PVT would only repeat the error while nothing is recorded.
  AbandonLogging(FromUtf8(FormatString("Logging stopped: the day folder for the first log file could not be made in %s.\r\n"
                                       "The reason: %s.",
                                       m_logDirectory.c_str(), m_strDayFolderTrouble.c_str())));
}

// Keeps a running log attached to links that come and go. A closed stream ends the run, unless it
// is being shut down anyway or has been opened again by the time the notice arrives.
LRESULT CConfigureLoggingDlg::OnConnectionChanged(WPARAM wParam, LPARAM lParam) {
  if (!m_bLoggingActive) return 0;
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return 0;
  const HWND window = GetSafeHwnd();
  // The handle travels as an unsigned 32-bit value; the two casts bring a -1 back as -1, which the
  // test for a positive handle below then skips.
  const int closed = static_cast<int>(static_cast<std::uint32_t>(wParam));
  if (lParam == CONNECTION_STREAM_CLOSED && !m_bShuttingDown && !manager->IsStreamOpen(RECEIVER_PORT_INDEX)) {
    AbandonLogging(FromUtf8(FormatString("Logging stopped: the log stream of %s was closed.", m_strLogFilePath.c_str())));
    return 0;
  }
  for (const char* name : {"[ALM1B]", "[EPHEM1B]", "[CORVANTAALM1B]", "[PVT1B]", "[PVT2B]", "[PROFILE_END]"}) {
    switch (lParam) {
      // The closed device is named by its handle: the slot already reads closed, which would
      // drop the name from a link that is still open.
      case CONNECTION_PORT_CLOSED:
      case CONNECTION_ETHERNET_CLOSED:
        if (closed > 0) manager->UnsubscribeDevice(name, window, closed);
        break;
      // A link opened during a run gets the names afresh, so that PVT rollover and the profile's
      // end work over it too.
      case CONNECTION_PORT_OPENED: manager->SubscribePort(name, window, RECEIVER_PORT_INDEX); break;
      case CONNECTION_ETHERNET_OPENED: manager->SubscribeEthernet(name, window); break;
      default: break;
    }
  }
  if ((lParam == CONNECTION_PORT_CLOSED || lParam == CONNECTION_ETHERNET_CLOSED) && !m_bShuttingDown) NoteLinkLost();
  return 0;
}

// Says once that data stopped, and only when neither the serial port nor Ethernet is open; if one
// of the two is still there, the log goes on through it.
void CConfigureLoggingDlg::NoteLinkLost() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  // Closed and opened again since (a loader changing the rate): the log went on.
  if (m_bLinkLostTold || !manager || manager->IsPortOpen(RECEIVER_PORT_INDEX) || manager->IsEthernetOpen()) return;
  m_bLinkLostTold = true;
  manager->GetLinkWatch().NoteLinkGone(StateClockMs());
  AddLogLine("The receiver link was lost: nothing reaches the log file until it is back.");
}

// Called on each tick while a loss is on record. An open port is not enough: the link counts as
// back when bytes have been received, because until then the file is still not growing.
void CConfigureLoggingDlg::NoteLinkBack() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager || manager->GetReceiverReceivedBytes(RECEIVER_PORT_INDEX) == 0) return;
  m_bLinkLostTold = false;
  // The gap is the one the log pane shows: from the link's going to its coming back.
  CLinkWatch& watch = manager->GetLinkWatch();
  // The watch is told of the return first, so that the gap it then reports is the one just ended.
  watch.NoteLinkBack(StateClockMs());
  AddLogLine(FromUtf8(FormatString("The receiver link is back: the log file %s has a gap of %d s.", m_strLogFilePath.c_str(),
                                   watch.LastGapSeconds())));
}

// TRUE means idle and FALSE means logging; Stop is the reverse of the rest. The settings stay
// locked during a run because SendStartRequests reads the boxes again at each file switch. The
// close-on-start box is not in the list and stays usable.
void CConfigureLoggingDlg::EnableControls(BOOL bEnable) {
  for (UINT id : {IDC_BTN_START, IDC_LOG_DIRECTORY, IDC_LOG_NAME, IDC_ROLLOVER, IDC_INCLUDE_ALMANAC,
                  IDC_INCLUDE_CORVANTA_ALMANAC, IDC_ROLLOVER_GPS, IDC_ROLLOVER_LOCAL, IDC_ROLLOVER_HOUR, IDC_ROLLOVER_MINUTE,
                  IDC_ROLLOVER_SECOND, IDC_INCLUDE_PROFILE}) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(bEnable);
  }
  if (CWnd* stop = GetDlgItem(IDC_BTN_STOP)) stop->EnableWindow(!bEnable);
}

void CConfigureLoggingDlg::AddLogLine(const QString& text) {
  if (!m_wndLogBox.IsWindow()) return;
  const std::time_t now = Now();
  std::tm local{};
  localtime_r(&now, &local);
  // The stamp "13:30:15: " takes 10 characters and the closing NUL, so 16 bytes are enough.
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S: ", &local);
  m_wndLogBox.AppendText(QString::fromLatin1(stamp) + text + "\r\n", true);
}

bool CConfigureLoggingDlg::FileExists(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status looks at the entry itself, so a link whose target is gone still counts as a
  // taken name.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string CConfigureLoggingDlg::NoFreeNameReason(const std::string& name) const {
  // The maximum itself is not used as a version: with 100 the text names version 99 as the last
  // one.
  return "every version of the name " + name + " up to " + VersionedLogFileName(name, m_nMaxVersion - 1) + " is taken";
}

// Finds a free versioned name in the current day folder and returns it in the form the settings
// text needs, "a,b.DAT" as "a*b.DAT". An empty result means that no version was free. The search
// goes on from m_nVersion, which is moved on here for the next file.
std::string CConfigureLoggingDlg::MakeLogFileName(const std::string& name) {
  const SLogFileChoice choice = ChooseLogFileName(m_dayFolder, name, m_nVersion, m_nMaxVersion, &FileExists);
  m_nVersion = choice.nextVersion;
  if (choice.name.empty()) {
    AddLogLine(FromUtf8(FormatString("Unable to create file %s (max version is %d)", choice.candidate.c_str(), m_nMaxVersion)));
    return {};
  }
  const std::string escaped = EscapeSettingsCommas(choice.name);
  AddLogLine(FromUtf8(FormatString("Target logging file is %s", escaped.c_str())));
  return escaped;
}

// Makes the day's folder under the given parent and points m_dayFolder at it. The process's
// working directory is not changed, whatever the log lines say. On failure m_dayFolder keeps its
// old value and m_strDayFolderTrouble holds the reason for the caller to show.
bool CConfigureLoggingDlg::ChangeDayFolder(const std::filesystem::path& directory, int nWhich) {
  m_strDayFolderTrouble.clear();
  if (const int error = FolderError(directory); error != 0) {
    AddLogLine(FromUtf8(FormatString("Unable to set current directory to %s", directory.c_str())));
    m_strDayFolderTrouble = "the log folder " + directory.string() + " cannot be used: " + SystemErrorText(error);
    return false;
  }
  std::string folder;
  if (nWhich != DAYFOLDER_GPS && nWhich != DAYFOLDER_GPS_PREDICTED) {
    const std::time_t now = Now();
    std::tm local{};
    localtime_r(&now, &local);
    folder = LocalDayFolderName(local);
    // The rollover second is split back into its parts: 48615 gives 13, then 810 % 60 = 30, then
    // 15.
    AddLogLine(FromUtf8(FormatString("Changing to folder %s using local time %02u:%02u:%02u", folder.c_str(),
                                     static_cast<unsigned>(m_nLocalRolloverSec / 3600),
                                     static_cast<unsigned>(m_nLocalRolloverSec / 60 % 60),
                                     static_cast<unsigned>(m_nLocalRolloverSec % 60))));
  } else {
    // The first GPS folder is named in the same way as a day switch; only the predicted case has
    // an action of its own, which FolderTowMs needs to pick the time the name is made from.
    const auto action = nWhich == DAYFOLDER_GPS_PREDICTED ? CGpsRollover::Action::SwitchPredicted : CGpsRollover::Action::SwitchDay;
    folder = GpsDayFolderName(m_pvt.GetWeek(), m_gpsRollover.FolderTowMs(action, static_cast<int>(m_pvt.GetTimeOfWeekMs())));
    AddLogLine(FromUtf8(FormatString("Changing to folder %s AT_LOCAL_TIME", folder.c_str())));
    m_gpsRollover.NoteGpsFolderChanged();
  }
  const std::filesystem::path dayFolder = directory / folder;
  // The day folder and the system's reason why it cannot be had (a name taken by something that
  // is no folder, when the system gives no other).
  const auto trouble = [&](int error) {
    m_strDayFolderTrouble = "the day folder " + dayFolder.string() + " could not be made: " + SystemErrorText(error != 0 ? error : EEXIST);
  };
  std::error_code error;
  // A folder that is already there is no error, so a second run on the same day uses it again. A
  // link to a folder gets through as well, which is why links are looked for afterwards.
  std::filesystem::create_directory(dayFolder, error);
  if (error && !std::filesystem::is_directory(dayFolder)) {
    // Something else under the folder's name says more than that the name is taken.
    trouble(error.value() == EEXIST ? FolderError(dayFolder) : error.value());
    AddLogLine(FromUtf8(FormatString("Unable to create the day folder %s in %s", folder.c_str(), directory.c_str())));
    return false;
  }
  // The logs go only into a folder of that name, never where a link planted under it points.
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(dayFolder, error))) {
    m_strDayFolderTrouble = "the day folder " + dayFolder.string() + " cannot be used: it is " + kLinkNotWrittenThrough;
    AddLogLine(FromUtf8(FormatString("Unable to use the day folder %s in %s: it is %s.", folder.c_str(), directory.c_str(),
                                     kLinkNotWrittenThrough)));
    return false;
  }
  AddLogLine(FromUtf8(FormatString("Setting current directory to %s", dayFolder.c_str())));
  // A folder left from earlier may lack write permission, so it is tested even though creating it
  // reported nothing.
  if (const int unusable = FolderError(dayFolder); unusable != 0) {
    trouble(unusable);
    AddLogLine(FromUtf8(FormatString("Unable to set new current directory to %s", dayFolder.c_str())));
    return false;
  }
  m_dayFolder = dayFolder;
  return true;
}

// An open stream is not proof of recording, so its status has to be good too. Without a manager
// the answer is false, which callers take as a stopped log.
bool CConfigureLoggingDlg::IsStreamWriting() const {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager || !manager->IsStreamOpen(RECEIVER_PORT_INDEX)) return false;
  const int status = manager->GetStreamStatus(RECEIVER_PORT_INDEX);
  return status == VEVIRO_OPEN || status == VEVIRO_OK;
}

// Opens the run's first file in m_dayFolder. Callers lock the controls beforehand, and each way
// out without a working stream unlocks them again.
void CConfigureLoggingDlg::StartLoggingToFile(const std::string& name) {
  m_strLogFile = MakeLogFileName(name);
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (m_strLogFile.empty() || !manager) {
    // Nothing opened: the dialog is idle again rather than showing a logging run without a file.
    GoIdle();
    if (m_strLogFile.empty()) {
      MessageBox(GetSafeHwnd(),
                 FormatString("Unable to create a log file named %s in %s.\r\nThe reason: %s.", name.c_str(),
                              m_dayFolder.c_str(), NoFreeNameReason(name).c_str()),
                 MESSAGE_BOX_CAPTION, MB_OK);
    }
    return;
  }
  const std::filesystem::path path = m_dayFolder / m_strLogFile;
  std::string settings;
  if (BuildLogSettingsText(path.string(), settings) != VEVIRO_OK || !manager->OpenStream(settings, RECEIVER_PORT_INDEX)) {
    AddLogLine(FromUtf8(FormatString("Unable to open file %s.", m_strLogFile.c_str())));
    // Goes idle before the message box appears, so the timer and subscriptions are already off
    // while the user reads it.
    GoIdle();
    const std::string file = LogFileOnDisk(path);
    MessageBox(GetSafeHwnd(),
               FormatString("Unable to open the log file %s.\r\nThe reason: %s.", file.c_str(), WriteRefusalReason(file).c_str()),
               MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  m_bLoggingActive = true;
  const std::string full = path.string();
  if (!IsStreamWriting()) {
    // The stream opened but records nothing: close it rather than leave it running while the frame
    // shows no log file.
    AbandonLogging(FromUtf8(FormatString("Unable to Start Logging to %s\n", full.c_str())));
    return;
  }
  // Stored once the stream is known to be writing, since messages and the frame present this path
  // as the file in use.
  m_strLogFilePath = full;
  // The tick watches the stream in every mode: a file that can no longer be written (a full
  // disk) ends logging within a second, not silently.
  StartResponseTimer(TICK_MS);
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->SetLogFile(full);
  AddLogLine(FromUtf8(FormatString("Start Logging to %s\n", full.c_str())));
  SendStartRequests();
  // Comes last, after the requests are sent. Closing the dialog does not end the run; its timer
  // and handlers carry on.
  if (IsDlgButtonChecked(IDC_CLOSE_ON_START) == BST_CHECKED) OnBtnClose();
}

// Moves a running log to the next day's file by reconfiguring the open stream. If the folder or
// the name cannot be had, the stream has not been touched and goes on writing the old file.
void CConfigureLoggingDlg::ContinueLogging(int nWhich) {
  if (!ChangeDayFolder(m_logDirectory, nWhich)) {
    TellDayFolderTrouble();
    return;
  }
  const std::string name = MakeLogFileName(m_strLogName);
  if (name.empty()) {
    m_strDayFolderTrouble = "no log file can be made in " + m_dayFolder.string() + ": " + NoFreeNameReason(m_strLogName);
    TellDayFolderTrouble();
    return;
  }
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const std::filesystem::path path = m_dayFolder / name;
  std::string settings;
  if (!manager || BuildLogSettingsText(path.string(), settings) != VEVIRO_OK ||
      !manager->ReconfigureStream(settings, RECEIVER_PORT_INDEX)) {
    AddLogLine(FromUtf8(FormatString("Unable to create file %s in folder %s.", name.c_str(), m_dayFolder.c_str())));
    // A failed switch need not mean a lost log: while the stream still writes, the run continues
    // and the stored path keeps naming the old file. Otherwise the run ends here.
    if (!IsStreamWriting()) {
      const std::string file = LogFileOnDisk(path);
      AbandonLogging(FromUtf8(FormatString("Logging stopped: the new log file %s could not be created.\r\nThe reason: %s.",
                                           file.c_str(), WriteRefusalReason(file).c_str())));
    }
    return;
  }
  // Changed after the switch has succeeded, so that TellDayFolderTrouble names the file really
  // being written when a switch fails.
  m_strLogFile = name;
  m_strLogFilePath = path.string();
  SendStartRequests();
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->SetLogFile(m_strLogFilePath);
  AddLogLine(FromUtf8(FormatString("Continue Logging to %s\n", m_strLogFilePath.c_str())));
}

// Tells the trouble in the log box, in the frame's note and in a warning, and leaves the run
// going. The caller must have filled m_strDayFolderTrouble.
void CConfigureLoggingDlg::TellDayFolderTrouble() {
  AddLogLine(FromUtf8("Logging goes on in " + m_strLogFilePath + ": " + m_strDayFolderTrouble + "."));
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->SetLogFileNote(m_strDayFolderTrouble);
  MessageBox(GetSafeHwnd(),
             "The log could not switch to the new day: " + m_strDayFolderTrouble + ".\r\nLogging goes on in " +
                 m_strLogFilePath + ".",
             MESSAGE_BOX_CAPTION, MB_OK | MB_ICONWARNING);
}

// Returns timer, subscriptions, mode and controls to idle without touching the stream or the
// stored path. A caller that has a stream open must close it first, as AbandonLogging does.
void CConfigureLoggingDlg::GoIdle() {
  StopResponseTimer();
  SubscribeLoggingNames(false);
  m_nRolloverMode = ROLLOVER_NONE;
  m_bWaitingForPvt = false;
  m_bLoggingActive = false;
  m_bLinkLostTold = false;
  EnableControls(TRUE);
}

// Ends a run that failed. Callers put the file's path into the reason beforehand, because the
// stored path is cleared here. The message box comes last, when the dialog is idle and visible
// again.
void CConfigureLoggingDlg::AbandonLogging(const QString& reason) {
  AddLogLine(reason);
  CloseReceiverLogStream();
  GoIdle();
  m_bShuttingDown = false;
  m_strLogFilePath.clear();
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->SetLogFile("");
  // Shown with its log box, also when it hid itself as logging began.
  if (!IsWindowVisible()) ShowWindow(SW_SHOW);
  // Trimming takes off the line break some reasons end with, so the advice follows on the very
  // next line.
  MessageBox(GetSafeHwnd(), reason.trimmed().toStdString() + "\r\nPlease check the log folder and start again.", MESSAGE_BOX_CAPTION,
             MB_OK | MB_ICONERROR);
}

// Works on the links open at this moment, serial and Ethernet each on its own; a link opened later
// in the run is picked up by OnConnectionChanged.
void CConfigureLoggingDlg::SubscribeLoggingNames(bool subscribe) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return;
  const HWND window = GetSafeHwnd();
  for (const char* name : {"[PVT1B]", "[PVT2B]", "[PROFILE_END]"}) {
    if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) {
      if (subscribe) {
        manager->SubscribePort(name, window, RECEIVER_PORT_INDEX);
      } else {
        manager->UnsubscribePort(name, window, RECEIVER_PORT_INDEX);
      }
    }
    if (manager->IsEthernetOpen()) {
      if (subscribe) {
        manager->SubscribeEthernet(name, window);
      } else {
        manager->UnsubscribeEthernet(name, window);
      }
    }
  }
}
