#include "views/MessageViewDashBoard.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

#include "shell/MainFrameServices.h"
#include "shell/ShellIds.h"
#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"
#include "messages/ConversionUtils.h"
#include "messages/KivoCVSTATUS1B.h"
#include "messages/KivoPVT1B.h"
#include "toolkit/Controls.h"
#include "toolkit/Menu.h"
#include "toolkit/Resources.h"
#include "views/base/ViewText.h"

CMessageViewDashBoard::CMessageViewDashBoard(CWnd* parent) : CMessageViewBase(IDD, parent) {
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM w, LPARAM l) { return OnDockingPaneNotify(w, l); });
  // Deactivated (the frame closing all views), the dashboard leaves its tab but keeps hearing the
  // receiver: the status bar and the information panel live on what it decodes.
  OnMessage(WM_TVX_VIEW_ACTIVATE, [this](WPARAM w, LPARAM l) {
    const LRESULT result = OnViewActivate(w, l);
    if (l == 0) SubscribeAll();
    return result;
  });
  OnCommand(ID_DASHBOARD_CLEAR_ALERTS, [this] { OnClearAlerts(); });
  OnCommand(ID_DASHBOARD_TO_PVT, [this] { OnToPvt(); });
  OnCommand(ID_DASHBOARD_TO_CORVANTA, [this] { OnToCorvanta(); });
  OnCommand(ID_DASHBOARD_TO_CHANNEL_STATUS, [this] { OnToChannelStatus(); });
  OnNotify(NM_RCLICK, IDC_ALERT_LIST, [this](NMHDR*) {
    TrackPopupMenu(IDR_DASHBOARD_ALERT_MENU, 0, QCursor::pos(), this);
    return LRESULT{0};
  });
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
  CreatePanes();
  m_dwFlags = VIEW_FLAG_KEEP_SUBSCRIBED;
  for (const char* keyword : {"[PVT1B]", "[CHNLSTATUS1B]", "[CVSTATUS1B]", "[CVSATLIST1B]", "[DBA]", "[PANICA]", "[BATSTAT]"})
    AddMessage(keyword);
}

// The pane windows die before the manager that shows them, and both before the view's window.
CMessageViewDashBoard::~CMessageViewDashBoard() { DestroyWindow(); }

CListCtrl* CMessageViewDashBoard::GetAlertList() const { return GetDlgItemAs<CListCtrl>(IDC_ALERT_LIST); }

BOOL CMessageViewDashBoard::OnInitDialog() {
  CMessageViewBase::OnInitDialog();
  // The panes fill the view whatever its size: it never scrolls.
  m_rcTemplate = QRect();
  if (CListCtrl* alerts = GetAlertList()) {
    alerts->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
    alerts->InsertColumn(0, toolkit::LoadString(52092), LVCFMT_CENTER, 100);
    alerts->InsertColumn(1, toolkit::LoadString(52093), LVCFMT_LEFT, std::max(100, GetClientRect().width() - 110));
  }
  m_paneVelocity.CreatePane(this);
  m_panePvt.CreatePane(this);
  m_paneCorvanta.CreatePane(this);
  m_paneSkyPlot.CreatePane(this);
  m_paneSkyPlot.BuildScene();
  return TRUE;
}

// The coverage map on top with the PVT and velocity panes stacked at its left, the sky plot at its
// right and the alerts at the bottom. In the wizard mode there is no coverage map: the sky plot
// takes its place.
void CMessageViewDashBoard::CreatePanes() {
  m_paneManager.InstallDockingPanes(this);
  IMainFrameServices* frame = GetMainFrameServices();
  const bool wizard = frame && frame->GetMode() == FRAME_MODE_RTK_WIZARD;
  CDockingPane* top = nullptr;
  if (!wizard) {
    top = m_paneManager.CreatePane(IDP_CORVANTA, QRect(0, 0, 600, 600), DOCK_TOP);
    top->SetOptions(PANE_OPTION_REFRESH_BUTTON | PANE_OPTION_MENU_BUTTON);
  } else {
    top = m_paneManager.CreatePane(IDP_SKYPLOT, QRect(0, 0, 600, 600), DOCK_TOP);
    top->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  }
  const DWORD menu = wizard ? 0 : PANE_OPTION_MENU_BUTTON;
  CDockingPane* pvt = m_paneManager.CreatePane(IDP_PVT, QRect(0, 0, 450, 600), DOCK_LEFT, top);
  pvt->SetTitle("PVT");
  pvt->SetOptions(PANE_OPTION_REFRESH_BUTTON | menu);
  pvt->SetMinTrackSize(QSize(280, 180));
  pvt->SetMaxTrackSize(QSize(280, 180));
  CDockingPane* velocity = m_paneManager.CreatePane(IDP_VELOCITY, QRect(0, 0, 230, 300), DOCK_BOTTOM, pvt);
  velocity->SetOptions(PANE_OPTION_REFRESH_BUTTON | menu | PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE);
  velocity->SetMinTrackSize(QSize(280, 174));
  velocity->SetMaxTrackSize(QSize(280, 174));
  // The alerts run under the map and the sky plot, which share a row: stacked in one column with
  // the list, neither the map nor the plot kept room enough to be read on a screen 768 high.
  m_paneManager.CreatePane(IDP_ALERTS, QRect(0, 0, 600, 300), DOCK_BOTTOM, top);
  if (!wizard) {
    CDockingPane* sky = m_paneManager.CreatePane(IDP_SKYPLOT, QRect(0, 0, 600, 600), DOCK_RIGHT, top);
    sky->SetOptions(PANE_OPTION_REFRESH_BUTTON | PANE_OPTION_MENU_BUTTON);
  }
  m_paneManager.AllowDragTabbing(false);
  m_paneManager.SetCustomTheme(new CDockingPaneWndTheme(TRUE));
  m_paneManager.SetDefaultPaneOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE | PANE_OPTION_NO_FLOAT);
}

LRESULT CMessageViewDashBoard::OnDockingPaneNotify(WPARAM code, LPARAM record) {
  switch (code) {
    case DOCKPANE_NOTIFY_SHOWWINDOW: {
      auto* pane = reinterpret_cast<CDockingPane*>(record);
      if (pane->GetChild()) return TRUE;
      switch (pane->GetID()) {
        case IDP_ALERTS:
          if (CListCtrl* alerts = GetAlertList()) pane->Attach(alerts);
          break;
        case IDP_VELOCITY: pane->Attach(&m_paneVelocity); break;
        case IDP_PVT: pane->Attach(&m_panePvt); break;
        case IDP_CORVANTA: pane->Attach(&m_paneCorvanta); break;
        case IDP_SKYPLOT: pane->Attach(&m_paneSkyPlot); break;
        default: break;
      }
      return TRUE;
    }
    case DOCKPANE_NOTIFY_REFRESH: AskReceiver(REFRESH_REQUESTS); return FALSE;
    case DOCKPANE_NOTIFY_ACTION: return TRUE;
    case DOCKPANE_NOTIFY_CONTEXTMENU: {
      const auto* click = reinterpret_cast<const DOCKPANE_CLICK_RECORD*>(record);
      if (!click->pPane) return TRUE;
      UINT menu = 0;
      switch (click->pPane->GetID()) {
        case IDP_PVT: case IDP_VELOCITY: menu = IDR_DASHBOARD_PVT_MENU; break;
        case IDP_CORVANTA: menu = IDR_DASHBOARD_CORVANTA_MENU; break;
        case IDP_SKYPLOT: menu = IDR_DASHBOARD_SKYPLOT_MENU; break;
        default: break;
      }
      if (menu) TrackPopupMenu(menu, 0, click->pt, this);
      return TRUE;
    }
    default: return FALSE;
  }
}

void CMessageViewDashBoard::OnClearAlerts() {
  if (CListCtrl* alerts = GetAlertList()) alerts->DeleteAllItems();
}

void CMessageViewDashBoard::OnToPvt() {
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->ShowView(IDS_VIEW_PVT);
}

void CMessageViewDashBoard::OnToCorvanta() {
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->ShowView(IDS_VIEW_CORVANTA);
}

void CMessageViewDashBoard::OnToChannelStatus() {
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->ShowView(IDS_VIEW_CHANNEL_STATUS);
}

void CMessageViewDashBoard::ProcRxMessage(CTVXVeviROPacket* packet) {
  const std::string name = packet->GetMessageName();
  if (name == "[BATSTAT]") OnBatteryStatus(PacketText(*packet));
  if (name == "[CHNLSTATUS1B]" || name == "[CVSATLIST1B]" || name == "[PVT1B]") m_paneSkyPlot.BuildSkyPlot(*packet);
  if (name == "[DBA]" || name == "[PANICA]") OnAlert(PacketText(*packet));
  if (name == "[PVT1B]") OnSolution(*packet);
  if (name == "[CVSTATUS1B]") OnCorvantaStatus(*packet);
}

int CMessageViewDashBoard::BatteryState(const std::string& field) {
  if (field.find("LOW") != std::string::npos) return 2;
  if (field.find("SWITCHED") != std::string::npos) return -1;
  if (field.find("GOOD") != std::string::npos) return 0;
  return 1;
}

void CMessageViewDashBoard::OnBatteryStatus(const std::string& text) {
  IMainFrameServices* frame = GetMainFrameServices();
  if (!frame) return;
  frame->SetBattery1Status(BatteryState(GetAsciiField(text, 5)));
  frame->SetBattery2Status(BatteryState(GetAsciiField(text, 8)));
}

void CMessageViewDashBoard::OnAlert(const std::string& text) {
  CListCtrl* alerts = GetAlertList();
  if (!alerts) return;
  if (alerts->GetItemCount() >= MAX_ALERTS - 1) alerts->DeleteItem(MAX_ALERTS - 1);
  const int row = alerts->InsertItem(0, QDateTime::currentDateTime().toString("HH:mm:ss dd-MM-yy"));
  // The message as received; its line end would only show as a cut-off mark in the cell.
  std::string shown = text;
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r' || shown.back() == '\0')) shown.pop_back();
  alerts->SetItemText(row, 1, QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())));
}

// A velocity that is not a finite number shows no value and gives no heading: that gauge rests.
void CMessageViewDashBoard::ShowGauges(const CKivoPVT1B& pvt) {
  const double rawSpeed = pvt.GetSpeed();
  const double speed = std::isfinite(rawSpeed) ? std::clamp(rawSpeed, 0.0, 100.0) : rawSpeed;
  const double east = pvt.GetEVel(), north = pvt.GetNVel();
  double heading = std::isfinite(east) && std::isfinite(north) ? 0.0 : std::nan("");
  if (std::isfinite(heading) && !(east > -0.01 && east < 0.01 && north > -0.01 && north < 0.01)) {
    heading = std::atan2(east, north) * DEGREES_PER_RADIAN;
    if (heading < 0) heading += 360.0;
  }
  ShowGauge(m_paneVelocity.GetSpeedGauge(), 270.0 * speed / 100.0, NumberText("%.2f", speed));
  ShowGauge(m_paneVelocity.GetHeadingGauge(), heading, NumberText("%.2f", heading));
  if (m_paneVelocity.IsWindow()) m_paneVelocity.Invalidate(FALSE);
}

void CMessageViewDashBoard::ShowGauge(CDashBoardGaugeWnd& gauge, double value, const QString& text) {
  if (std::isfinite(value)) gauge.SetValue(value);
  else gauge.ClearValue();
  gauge.SetText(text);
}

// No speed and no heading: both gauges rest without a value.
void CMessageViewDashBoard::RestGauges() {
  for (CDashBoardGaugeWnd* gauge : {&m_paneVelocity.GetSpeedGauge(), &m_paneVelocity.GetHeadingGauge()})
    ShowGauge(*gauge, std::nan(""), QString());
  if (m_paneVelocity.IsWindow()) m_paneVelocity.Invalidate(FALSE);
}

void CMessageViewDashBoard::ShowNoSolution(const QString& reason) {
  m_panePvt.SetValues(QString(), QString(), QString(), QString(), reason, reason);
  if (m_panePvt.IsWindow()) m_panePvt.Invalidate(FALSE);
  RestGauges();
}

// The last solution is not the receiver's present one: the position goes, datum and geoid say
// why, the gauges rest without a value, the sky plot empties and the coverage map shows no
// satellite in use. The alerts are history and stay.
void CMessageViewDashBoard::OnNoLiveData(const QString& reason) {
  ShowNoSolution(reason);
  m_paneSkyPlot.ClearSatellites();
  m_paneCorvanta.SetChannel(0);
}

// A message that stopped while others come takes what it showed with it.
void CMessageViewDashBoard::OnStreamStale(const std::string& keyword, const QString& reason) {
  if (keyword == "[PVT1B]") {
    ShowNoSolution(reason);
  } else if (keyword == "[CHNLSTATUS1B]") {
    m_paneSkyPlot.ClearSatellites();
  } else if (keyword == "[CVSATLIST1B]") {
    m_paneSkyPlot.ClearCorrectionSatellites();
  } else if (keyword == "[CVSTATUS1B]") {
    m_paneCorvanta.SetChannel(0);
  }
}

void CMessageViewDashBoard::OnSolution(const CTVXVeviROPacket& packet) {
  CKivoPVT1B pvt;
  if (!pvt.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  const bool valid = pvt.IsNavValid();
  // Without a fix there is no speed nor heading: the last ones beside "Not Navigating" would be
  // read as the receiver's present motion.
  if (valid) ShowGauges(pvt);
  else RestGauges();

  double latitude = 0, longitude = 0, height = 0, separation = 0;
  QString datum = "Not Navigating", geoid = "Not Navigating";
  if (valid) {
    latitude = pvt.GetLatitude();
    longitude = pvt.GetLongitude();
    height = pvt.GetHeight();
    separation = pvt.GetGeoidSeparation();
    datum = ViewText(pvt.GetDatumText());
    geoid = ViewText(pvt.GetGeoidText());
  }
  const QString latitudeText = AngleText(latitude, 'N', 'S');
  const QString longitudeText = AngleText(longitude, 'E', 'W');
  const QString heightText = NumberText("%.4f", height);
  const QString altitudeText = NumberText("%.4f", height - separation);
  m_panePvt.SetValues(latitudeText, longitudeText, altitudeText, heightText, datum, geoid);
  if (m_panePvt.IsWindow()) m_panePvt.Invalidate(FALSE);
}

void CMessageViewDashBoard::OnCorvantaStatus(const CTVXVeviROPacket& packet) {
  CKivoCVSTATUS1B status;
  if (!status.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  m_paneCorvanta.SetChannel(static_cast<int>(status.GetChannel()));
}
