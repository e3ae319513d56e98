#include "views/NewMessageViewCorvanta.h"

#include <QWidget>

#include "shell/MainFrameServices.h"
#include "io/TVXVeviROPacket.h"
#include "messages/KivoCVSATLIST1B.h"
#include "messages/KivoCVSTATUS1B.h"

CNewMessageViewCorvanta::CNewMessageViewCorvanta(CWnd* parent)
    : CMessageViewBase(IDD, parent),
      m_wndDefineSatellite(m_satIds, [this](const std::string& command) { SendToReceiver(command); }),
      m_wndLocation(m_satIds, [this](const std::string& command) { SendToReceiver(command); }) {
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM w, LPARAM l) { return OnDockingPaneNotify(w, l); });
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
  for (const char* keyword : {"[CVSTATUS1B]", "[CVSATLIST1B]", "[DEFINECVSAT]", "[OK]"}) AddMessage(keyword);
  CreatePanes();
}

// The pane windows die before the manager that shows them, and both before the view's window.
CNewMessageViewCorvanta::~CNewMessageViewCorvanta() { DestroyWindow(); }

BOOL CNewMessageViewCorvanta::OnInitDialog() {
  CMessageViewBase::OnInitDialog();
  m_wndCorvanta.Create(this);
  m_wndLocation.Create(CCorvantaPaneLocation::IDD, this);
  m_wndDefineSatellite.Create(CCorvantaPaneDefineSatellite::IDD, this);
  m_nStatusChannel = 0;
  return TRUE;
}

// The status pane on top with the definition pane to its left; the satellite list below the
// status pane.
void CNewMessageViewCorvanta::CreatePanes() {
  m_paneManager.InstallDockingPanes(this);
  // No left-over area: the panes share the whole view.
  auto* leftOver = new QWidget;
  leftOver->setMaximumSize(0, 0);
  m_paneManager.Host()->setCentralWidget(leftOver);
  CDockingPane* status = m_paneManager.CreatePane(IDP_CORVANTA, QRect(0, 0, 600, 500), DOCK_TOP);
  status->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  // The definition form needs little width (its least room is its own): at the first layout the
  // row is shared one to four, the rest going to the map and the list, not to grey room.
  CDockingPane* define = m_paneManager.CreatePane(IDP_DEFINE_SATELLITE, QRect(0, 0, 150, 300), DOCK_LEFT, status);
  define->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  CDockingPane* locations = m_paneManager.CreatePane(IDP_SATELLITE_LOCATIONS, QRect(0, 0, 230, 700), DOCK_BOTTOM, status);
  locations->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  // Panes may not be tabbed into each other by dragging.
  m_paneManager.AllowDragTabbing(false);
  m_paneManager.SetCustomTheme(new CDockingPaneWndTheme(TRUE));
  m_paneManager.SetDefaultPaneOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE | PANE_OPTION_NO_FLOAT);
  // The panes share the page by their initial sizes: the satellite list is not squeezed to two rows.
  m_paneManager.ShareRoomByInitialSizes();
}

LRESULT CNewMessageViewCorvanta::OnDockingPaneNotify(WPARAM code, LPARAM record) {
  switch (code) {
    case DOCKPANE_NOTIFY_SHOWWINDOW: {
      auto* pane = reinterpret_cast<CDockingPane*>(record);
      if (pane->GetChild()) return TRUE;
      switch (pane->GetID()) {
        case IDP_CORVANTA: pane->Attach(&m_wndCorvanta); break;
        case IDP_DEFINE_SATELLITE: pane->Attach(&m_wndDefineSatellite); break;
        case IDP_SATELLITE_LOCATIONS: pane->Attach(&m_wndLocation); break;
        default: break;
      }
      return TRUE;
    }
    case DOCKPANE_NOTIFY_REFRESH: {
      const auto* notify = reinterpret_cast<const DOCKPANE_NOTIFY_RECORD*>(record);
      const UINT id = notify && notify->pPane ? notify->pPane->GetID() : 0;
      if (id == IDP_CORVANTA || id == IDP_DEFINE_SATELLITE || id == IDP_SATELLITE_LOCATIONS) AskReceiver(REFRESH_REQUESTS);
      return FALSE;
    }
    default: return FALSE;
  }
}

void CNewMessageViewCorvanta::ProcRxMessage(CTVXVeviROPacket* packet) {
  const std::string name = packet->GetMessageName();
  if (name == "[CVSTATUS1B]") OnStatus(*packet);
  else if (name == "[CVSATLIST1B]") OnSatelliteList(*packet);
  else if (name == "[DEFINECVSAT]") m_wndDefineSatellite.OnDefineReply(std::string(packet->GetText(), packet->GetLength()));
  else if (name == "[OK]" && !IsPlaybackPacket(*packet)) OnAcknowledged(AcknowledgedKeyword(*packet));
}

// The receiver took a satellite definition, or a profile that holds one, whoever sent the command
// (this view's pane, the Input Terminal, a script): the definition shown is asked for again.
void CNewMessageViewCorvanta::OnAcknowledged(const std::string& keyword) {
  if (keyword == "DEFINECVSAT" || keyword == "PROFILE" || keyword == "USEPROFILE") AskReceiver(DEFINITION_REQUEST);
}

void CNewMessageViewCorvanta::OnStatus(const CTVXVeviROPacket& packet) {
  CKivoCVSTATUS1B status;
  if (!status.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  SetSignalStrength(status.GetSignalStrength() / 4.0f);
  m_wndCorvanta.m_wndSignal.Invalidate(FALSE);
  m_wndCorvanta.m_wndImage.Invalidate(FALSE);
  const int channel = static_cast<int>(status.GetChannel());
  if (channel == m_nStatusChannel) return;
  m_nStatusChannel = channel;
  if (m_list) ShowSatelliteInUse();
}

void CNewMessageViewCorvanta::OnSatelliteList(const CTVXVeviROPacket& packet) {
  CKivoCVSATLIST1B list;
  if (!list.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  m_list = list;
  ShowSatelliteInUse();
}

void CNewMessageViewCorvanta::ShowSatelliteInUse() {
  const int satelliteId = m_list ? m_wndLocation.RebuildList(*m_list, static_cast<unsigned>(m_nStatusChannel)) : 0;
  m_wndCorvanta.m_wndImage.SetSatelliteId(satelliteId);
  SetSatelliteId(satelliteId != 0 ? static_cast<short>(satelliteId) : NO_SATELLITE_ID);
  m_wndCorvanta.Invalidate(FALSE);
  // The dashboard's coverage map shows the same satellite; the frame knows where it is.
  if (satelliteId == m_nSatelliteInUse) return;
  m_nSatelliteInUse = satelliteId;
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->ForwardToDashboardMap(satelliteId);
}

void CNewMessageViewCorvanta::ShowNoStatus() {
  SetSignalStrength(CCorvantaPaneCorvantaSignal::NO_SIGNAL_VALUE);
  m_nStatusChannel = 0;
  m_wndCorvanta.m_wndSignal.Invalidate(FALSE);
}

void CNewMessageViewCorvanta::ShowNoList() {
  m_list.reset();
  m_wndLocation.ShowNoList();
}

// The signal, the satellite in use and the list were the receiver's of that moment.
void CNewMessageViewCorvanta::OnNoLiveData(const QString&) {
  ShowNoStatus();
  ShowNoList();
  ShowSatelliteInUse();
}

void CNewMessageViewCorvanta::OnStreamStale(const std::string& keyword, const QString&) {
  if (keyword == "[CVSTATUS1B]") ShowNoStatus();
  else ShowNoList();
  ShowSatelliteInUse();
}
