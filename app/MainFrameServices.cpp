// The frame's services to the views, dialogs and loaders: status panes and title, connection
// state, connection settings, lookups and the information-panel messages.

#include <QStatusBar>

#include <ctime>
#include <utility>

#include "app/ConnectionSettings.h"
#include "app/InfoPanel.h"
#include "app/ReceiverLink.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/StatusPaneLook.h"
#include "app/ZelviorApp.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "dialogs/ConfigureUserProfileDlg.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "views/MessageViewDashBoard.h"
#include "views/base/MessageViewBase.h"
#include "views/NewMessageViewPvt1b.h"

// Every pane operation does nothing without a status bar (before creation, after the window went).
void CMainFrame::SetPaneLook(int paneId, const StatusPaneLook& look) {
  CStatusBar* bar = GetStatusBar();
  if (!bar || !bar->HasPane(paneId)) return;
  bar->SetPaneText(paneId, QString::fromStdString(look.text));
  const QPalette& palette = bar->Bar()->palette();
  const auto colour = [&palette](COLORREF chosen, QPalette::ColorRole role) {
    return chosen == PANE_COLOR_DEFAULT ? RefFromColor(palette.color(role)) : chosen;
  };
  bar->SetPaneColors(paneId, colour(look.textColor, QPalette::WindowText), colour(look.backColor, QPalette::Window));
}

void CMainFrame::SetBattery1Status(int state) { SetPaneLook(ID_INDICATOR_BATTERY1, BatteryPaneLook(1, state)); }

void CMainFrame::SetBattery2Status(int state) { SetPaneLook(ID_INDICATOR_BATTERY2, BatteryPaneLook(2, state)); }

void CMainFrame::SetLogFile(const std::string& path) {
  CStatusBar* bar = GetStatusBar();
  if (!bar || !bar->HasPane(ID_INDICATOR_LOG_FILE)) return;
  m_strLogFile = path;
  m_bLogging = !path.empty();
  // A gap and a note belong to the file they are about; a link still lost stays lost in the next file.
  m_nLogGapSeconds = -1;
  m_strLogFileNote.clear();
  UpdateLogFilePane();
  NoteShutdownProgress();
}

void CMainFrame::SetLogFileNote(const std::string& note) {
  m_strLogFileNote = m_bLogging ? note : std::string();
  UpdateLogFilePane();
}

void CMainFrame::UpdateLogFilePane() {
  StatusPaneLook look;
  if (m_bLogging && ReceiverLinkWatch().IsLinkGone()) look = LinkLostLogFilePaneLook(m_strLogFile);
  else if (m_nLogGapSeconds >= 0) look = LogGapFilePaneLook(m_strLogFile, m_nLogGapSeconds);
  else look = LogFilePaneLook(m_strLogFile);
  if (!m_strLogFileNote.empty()) look = WithLogFileNote(look, m_strLogFileNote);
  SetPaneLook(ID_INDICATOR_LOG_FILE, look);
}

void CMainFrame::SetConnectedPort(const std::string& port) {
  // The port dialog has written the pane's new text: the warning colours of the old link's silence
  // or drops go with the old. What a new link drops is counted from now on.
  if (m_nSilentSeconds > 0 || m_nDroppedShown > 0) {
    SetPaneLook(ID_INDICATOR_CONTROL_PORT, StatusPaneLook{GetStatusPaneText(ID_INDICATOR_CONTROL_PORT).toStdString()});
  }
  m_nSilentSeconds = 0;
  m_nDroppedShown = 0;
  m_nDroppedBefore = CTVXVeviRO::GetLiveDrops().nBytes;
  if (port.empty()) {
    SetWindowText(m_strTitle);
    // A log that goes on without its link stands still: the log pane says so until it is back.
    if (m_bPortActive) ReceiverLinkWatch().NoteLinkGone(StateClockMs());
    m_bPortActive = false;
    // While a log plays back the views show the log's values, which no receiver link's ending ends.
    if (!IsPlayingBack()) ShowNoLiveData(NO_RECEIVER_TEXT);
  } else {
    SetWindowText(m_strTitle + ": " + QString::fromStdString(port));
    // The link is watched from now on: the receiver has just answered.
    CLinkWatch& watch = ReceiverLinkWatch();
    const bool cameBack = !m_bPortActive || watch.IsLinkGone();
    m_bPortActive = true;
    const std::int64_t now = StateClockMs();
    watch.Update(now);
    ReceiverHeard();
    watch.NoteLinkBack(now);
    // The logging dialog's tick may have noted the return first, from the receiver's first bytes;
    // the gap is this return's all the same (a link that goes forgets the gap before it).
    if (m_bLogging && cameBack && watch.LastGapSeconds() >= 0) m_nLogGapSeconds = watch.LastGapSeconds();
  }
  if (m_bLogging) UpdateLogFilePane();
  NoteShutdownProgress();
}

void CMainFrame::WatchReceiverLink() {
  CLinkWatch& watch = ReceiverLinkWatch();
  watch.Update(StateClockMs());
  if (!m_bPortActive || !watch.IsWatching()) return;
  const auto silent = static_cast<int>(watch.QuietMs() / 1000);
  if (silent < SILENCE_NOTICE_SECONDS) {
    // Heard again: the pane is the connected link's once more, with what it dropped; the views fill
    // with the next packets.
    const std::uint64_t dropped = CTVXVeviRO::GetLiveDrops().nBytes - m_nDroppedBefore;
    if (m_nSilentSeconds > 0 || dropped != m_nDroppedShown) ShowDroppedBytes(dropped);
    m_nSilentSeconds = 0;
    ReceiverHeard();
    // Messages come, but each view's and the panel's own may have stopped.
    for (const auto& view : m_arrViews) view->CheckStreams(watch);
    m_infoFeed.CheckStreams(watch);
    return;
  }
  if (silent == m_nSilentSeconds) return;
  if (m_nSilentSeconds == 0) {
    if (m_nDroppedShown == 0) m_strConnectedText = GetStatusPaneText(ID_INDICATOR_CONTROL_PORT);
    ShowNoLiveData(STALE_TEXT);
    // The next receiver message ends the silence at once, not at the next tick.
    watch.WakeOnNextMessage(GetSafeHwnd(), WM_FRAME_RECEIVER_HEARD);
  }
  m_nSilentSeconds = silent;
  // Bytes that form no message on a serial line are most likely a receiver at another rate.
  SetPaneLook(ID_INDICATOR_CONTROL_PORT,
              SilentLinkPaneLook(m_strConnectedText.toStdString(), silent, watch.Noise(), IsReceiverOnSerialPort(),
                                 static_cast<int>(watch.NothingMs() / 1000)));
}

// The connected link's own text, with the bytes of it the receive road dropped (none: as it was).
void CMainFrame::ShowDroppedBytes(std::uint64_t dropped) {
  if (m_nSilentSeconds == 0 && m_nDroppedShown == 0) m_strConnectedText = GetStatusPaneText(ID_INDICATOR_CONTROL_PORT);
  m_nDroppedShown = dropped;
  const std::string connected = m_strConnectedText.toStdString();
  SetPaneLook(ID_INDICATOR_CONTROL_PORT, dropped > 0 ? DroppedLinkPaneLook(connected, dropped) : StatusPaneLook{connected});
}

// The status bar's panes of the receiver (its batteries) go with the views' values; what the views
// had asked the receiver for is asked again once it is heard.
void CMainFrame::ShowNoLiveData(const QString& reason) {
  if (!IsWindow()) return;
  for (const int pane : {ID_INDICATOR_BATTERY1, ID_INDICATOR_BATTERY2}) SetPaneLook(pane, StatusPaneLook{});
  for (const auto& view : m_arrViews) view->ShowNoLiveData(reason);
  m_infoFeed.ShowNoLiveData(reason);
  m_bAskAgain = true;
}

// The answers the views asked for went with the ending; those that hear the receiver ask for them
// again, once.
void CMainFrame::ReceiverHeard() {
  if (!std::exchange(m_bAskAgain, false)) return;
  for (const auto& view : m_arrViews) {
    if (view->IsSubscribed()) view->AskAgain();
  }
}

LRESULT CMainFrame::OnConnectionChanged(WPARAM device, LPARAM code) {
  const int handle = ConnectionDevice(device);
  if (code == CONNECTION_PORT_OPENED || code == CONNECTION_FILE_OPENED || code == CONNECTION_ETHERNET_OPENED) {
    m_setOpenLinks.insert(handle);
    return 0;
  }
  if (code != CONNECTION_PORT_CLOSED && code != CONNECTION_FILE_CLOSED && code != CONNECTION_ETHERNET_CLOSED) return 0;
  // Only the end of a link in use ends what it showed: a Stop with nothing playing closes no
  // device, and what the receiver shows is not another device's.
  if (m_setOpenLinks.erase(handle) == 0) return 0;
  // A playback is a link too: once it ended or stopped, what it showed is not live. A receiver
  // link that closed and was not opened again (as a loader reopens it at another rate) is gone:
  // the views have handled whatever it brought before its closing notice.
  if (code == CONNECTION_FILE_CLOSED || !IsReceiverLinkOpen()) ShowNoLiveData(NO_RECEIVER_TEXT);
  return 0;
}

void CMainFrame::SetPlayback(const std::string& path, bool paused) {
  if (path.empty()) {
    if (m_bPlaybackShown) SetPaneLook(ID_INDICATOR_CONTROL_PORT, StatusPaneLook{m_strBeforePlayback.toStdString()});
    m_bPlaybackShown = false;
    return;
  }
  if (!m_bPlaybackShown) m_strBeforePlayback = GetStatusPaneText(ID_INDICATOR_CONTROL_PORT);
  m_bPlaybackShown = true;
  SetPaneLook(ID_INDICATOR_CONTROL_PORT, PlaybackPaneLook(path, paused));
}

void CMainFrame::UpdateLocalTimePane() {
  CStatusBar* bar = GetStatusBar();
  if (!bar || !bar->HasPane(ID_INDICATOR_LOCAL_TIME)) return;
  bar->SetPaneText(ID_INDICATOR_LOCAL_TIME, QString::fromStdString(LocalTimeText(std::time(nullptr))));
  bar->SetPaneWidthToText(ID_INDICATOR_LOCAL_TIME);
}

void CMainFrame::SetStatusPaneText(int paneId, const QString& text) {
  // While a playback is shown the port's pane says so; what the port dialog says of its link
  // meanwhile (a refused reopen, a link shown lost) is what the pane shows once the playback ends.
  if (paneId == ID_INDICATOR_CONTROL_PORT && m_bPlaybackShown) {
    m_strBeforePlayback = text;
    return;
  }
  CStatusBar* bar = GetStatusBar();
  if (bar && bar->HasPane(paneId)) bar->SetPaneText(paneId, text);
}

QString CMainFrame::GetStatusPaneText(int paneId) {
  CStatusBar* bar = GetStatusBar();
  return bar ? bar->GetPaneText(paneId) : QString();
}

void CMainFrame::SetConnectionBaudRate(int baud) {
  if (CConfigureCOMPortDlg* port = m_wndDockBarTools.GetPortDialog()) port->SetBaudRate(baud);
}

void CMainFrame::StartAutoBaud() {
  // A dialog left open does not search once the command was refused.
  if (!OnConnections()) return;
  CConfigureCOMPortDlg* port = m_wndDockBarTools.GetPortDialog();
  if (port->IsWindowVisible()) port->SendCommand(CConfigureCOMPortDlg::IDC_BTN_AUTO_BAUD);
}

int CMainFrame::GetConnectionBaudRate() const {
  const CConfigureCOMPortDlg* port = m_wndDockBarTools.GetPortDialog();
  return port ? port->GetBaudRate() : 0;
}

void CMainFrame::LoadConnectionSettings() { CConnectionSettings::Instance().Load(theApp.GetSettingsStore()); }

void CMainFrame::SaveConnectionSettings() {
  CConnectionSettings::Instance().Save(theApp.GetSettingsStore());
  theApp.ReportSettingsTrouble();
}

std::string CMainFrame::GetConnectionSetting(int index) {
  return CConnectionSettings::Instance().Get(theApp.GetSettingsStore(), index);
}

void CMainFrame::SetConnectionSetting(int index, const std::string& value) {
  CConnectionSettings::Instance().Set(theApp.GetSettingsStore(), index, value);
}

CMessageViewBase* CMainFrame::FindView(int viewId) const {
  for (const auto& view : m_arrViews) {
    if (view->GetViewId() == viewId) return view.get();
  }
  return nullptr;
}

void CMainFrame::ForwardToPvtView(int index, const QString& text) {
  if (auto* pvt = dynamic_cast<CNewMessageViewPvt1b*>(FindView(IDS_VIEW_PVT))) pvt->SetStatusText(index, text);
}

// The wizard mode's dashboard shows no coverage map: the pane then keeps the id unseen.
void CMainFrame::ForwardToDashboardMap(int satelliteId) {
  if (auto* dashboard = dynamic_cast<CMessageViewDashBoard*>(FindView(IDS_VIEW_DASHBOARD))) {
    dashboard->GetPaneCorvanta().SetChannel(satelliteId);
  }
}

bool CMainFrame::LoadProfileFile(const std::string& path) {
  CConfigureUserProfileDlg* profile = m_wndDockBarTools.GetProfileDialog();
  return profile && profile->LoadProfileFromFile(path) == 1;
}

namespace {

LPARAM PointerParam(const void* pointer) { return reinterpret_cast<LPARAM>(pointer); }

}  // namespace

void CMainFrame::SetInfoCorrectionTimeout(const QString* text) {
  m_wndDockBarTools.GetInfoPanel().SendMessage(WM_TVX_INFO_CORRECTION_TIMEOUT, 0, PointerParam(text));
}

void CMainFrame::SetInfoRoverCorrections(const QString& text) {
  m_wndDockBarTools.GetInfoPanel().SendMessage(WM_TVX_INFO_ROVER_CORRECTIONS, 0, PointerParam(&text));
}

void CMainFrame::SetInfoRtkRole(bool base, const QString& text) {
  m_wndDockBarTools.GetInfoPanel().SendMessage(WM_TVX_INFO_RTK_ROLE, base ? 1 : 0, PointerParam(&text));
}

void CMainFrame::SetInfoNavSummary(const SInfoNavSummary& summary) {
  m_wndDockBarTools.GetInfoPanel().SendMessage(WM_TVX_INFO_NAV_SUMMARY, 0, PointerParam(&summary));
}

void CMainFrame::SetInfoRadioMode(const QString& text) {
  m_wndDockBarTools.GetInfoPanel().SendMessage(WM_TVX_INFO_RADIO_MODE, 0, PointerParam(&text));
}

void CMainFrame::SetInfoRadioChannel(const QString& text) {
  m_wndDockBarTools.GetInfoPanel().SendMessage(WM_TVX_INFO_RADIO_CHANNEL, 0, PointerParam(&text));
}

void CMainFrame::SetInfoRadioNetId(const QString& text) {
  m_wndDockBarTools.GetInfoPanel().SendMessage(WM_TVX_INFO_RADIO_NETID, 0, PointerParam(&text));
}
