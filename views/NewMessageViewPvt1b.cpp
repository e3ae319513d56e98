#include "views/NewMessageViewPvt1b.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "shell/MainFrameServices.h"
#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"
#include "messages/KivoAntenna.h"
#include "messages/KivoPVT1B.h"
#include "toolkit/Menu.h"
#include "views/base/ViewText.h"

CNewMessageViewPvt1b::CNewMessageViewPvt1b(CWnd* parent) : CMessageViewBase(IDD, parent) {
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM w, LPARAM l) { return OnDockingPaneNotify(w, l); });
  OnCommand(ID_PLOT_RADIUS, [this] { m_paneSolutionPlot.OnPlotRadius(); });
  OnCommand(ID_PLOT_ORIGIN_HERE, [this] { m_paneSolutionPlot.OnPlotOriginHere(); });
  OnCommand(ID_PLOT_ORIGIN_MANUAL, [this] { m_paneSolutionPlot.OnPlotOriginManual(); });
  OnCommand(ID_PLOT_ZOOM_IN, [this] { m_paneSolutionPlot.OnPlotZoomIn(); });
  OnCommand(ID_PLOT_ZOOM_OUT, [this] { m_paneSolutionPlot.OnPlotZoomOut(); });
  OnCommand(ID_PLOT_CLEAR, [this] { m_paneSolutionPlot.OnPlotClear(); });
  OnCommand(ID_PLOT_BEST, [this] { m_paneSolutionPlot.OnPlotBest(); });
  OnCommand(ID_PLOT_WORST, [this] { m_paneSolutionPlot.OnPlotWorst(); });
  OnCommand(ID_PLOT_CURRENT, [this] { m_paneSolutionPlot.OnPlotCurrent(); });
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
  for (const char* keyword :
       {"[PVT1B]", "[PVT2B]", "[PROCESSRATE]", "[ANTENNAHEIGHT]", "[RTKTIMEOUT]", "[PRDGPSTIMEOUT]", "[CORVANTAMODE]", "[OK]"})
    AddMessage(keyword);
  CreatePanes();
}

// The pane windows die before the manager that shows them, and both before the view's window.
CNewMessageViewPvt1b::~CNewMessageViewPvt1b() { DestroyWindow(); }

BOOL CNewMessageViewPvt1b::OnInitDialog() {
  CMessageViewBase::OnInitDialog();
  m_panePvt.CreatePaneWindow(this);
  m_paneVelocity.CreatePaneWindow(this);
  m_paneErrorEstimate.CreatePaneWindow(this);
  m_paneNavigationStatus.CreatePaneWindow(this);
  m_paneAntenna.CreatePaneWindow(this);
  m_paneSolidEarth.CreatePaneWindow(this);
  m_paneSolutionPlot.CreatePaneWindow(this);
  m_paneSolutionPlot.BuildScene();
  return TRUE;
}

// The layout, in three rows: the solution plot with the antenna and tide panes stacked beside it;
// the position, velocity and error panes side by side; the navigation status. Each row docks
// along its own edge, as the docking layer cannot put a pane above one that already sits in a
// nested split.
void CNewMessageViewPvt1b::CreatePanes() {
  m_paneManager.InstallDockingPanes(this);
  // No left-over area: the panes share the whole view.
  auto* leftOver = new QWidget;
  leftOver->setMaximumSize(0, 0);
  m_paneManager.Host()->setCentralWidget(leftOver);
  CDockingPane* status = m_paneManager.CreatePane(IDP_NAVIGATION_STATUS, QRect(0, 0, 600, 300), DOCK_BOTTOM);
  status->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  CDockingPane* pvt = m_paneManager.CreatePane(IDP_PVT, QRect(0, 0, 210, 600), DOCK_LEFT);
  pvt->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  pvt->SetMinTrackSize(QSize(210, 120));
  CDockingPane* velocity = m_paneManager.CreatePane(IDP_VELOCITY, QRect(0, 0, 230, 600), DOCK_RIGHT, pvt);
  velocity->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  CDockingPane* errors = m_paneManager.CreatePane(IDP_ERROR_ESTIMATE, QRect(0, 0, 230, 600), DOCK_RIGHT, velocity);
  errors->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  CDockingPane* plot = m_paneManager.CreatePane(IDP_SOLUTION_PLOT, QRect(0, 0, 230, 360), DOCK_TOP);
  plot->SetOptions(PANE_OPTION_REFRESH_BUTTON | PANE_OPTION_MENU_BUTTON);
  CDockingPane* antenna = m_paneManager.CreatePane(IDP_ANTENNA, QRect(0, 0, 160, 600), DOCK_RIGHT, plot);
  antenna->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  CDockingPane* solidEarth = m_paneManager.CreatePane(IDP_SOLID_EARTH, QRect(0, 0, 160, 600), DOCK_BOTTOM, antenna);
  solidEarth->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  // Panes may not be tabbed into each other by dragging.
  m_paneManager.AllowDragTabbing(false);
  m_paneManager.SetCustomTheme(new CDockingPaneWndTheme(TRUE));
  m_paneManager.SetDefaultPaneOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE | PANE_OPTION_NO_FLOAT);
}

LRESULT CNewMessageViewPvt1b::OnDockingPaneNotify(WPARAM code, LPARAM record) {
  switch (code) {
    case DOCKPANE_NOTIFY_SHOWWINDOW: {
      auto* pane = reinterpret_cast<CDockingPane*>(record);
      if (pane->GetChild()) return TRUE;
      switch (pane->GetID()) {
        case IDP_PVT: pane->Attach(&m_panePvt); break;
        case IDP_VELOCITY: pane->Attach(&m_paneVelocity); break;
        case IDP_ERROR_ESTIMATE: pane->Attach(&m_paneErrorEstimate); break;
        case IDP_NAVIGATION_STATUS: pane->Attach(&m_paneNavigationStatus); break;
        case IDP_ANTENNA: pane->Attach(&m_paneAntenna); break;
        case IDP_SOLID_EARTH: pane->Attach(&m_paneSolidEarth); break;
        case IDP_SOLUTION_PLOT: pane->Attach(&m_paneSolutionPlot); break;
        default: break;
      }
      return TRUE;
    }
    case DOCKPANE_NOTIFY_CONTEXTMENU: {
      const auto* click = reinterpret_cast<const DOCKPANE_CLICK_RECORD*>(record);
      if (click->pPane && click->pPane->GetID() == IDP_SOLUTION_PLOT) TrackPopupMenu(IDR_PLOT_MENU, 0, click->pt, this);
      return TRUE;
    }
    case DOCKPANE_NOTIFY_REFRESH: AskReceiver(REFRESH_REQUESTS); return FALSE;
    default: return FALSE;
  }
}

void CNewMessageViewPvt1b::SetStatusText(int index, const QString& text) {
  if (index < 0 || index >= static_cast<int>(m_strStatus.size())) return;
  m_strStatus[static_cast<std::size_t>(index)] = text;
  if (index == 3) Invalidate();
}

QString CNewMessageViewPvt1b::GetStatusText(int index) const {
  if (index < 0 || index >= static_cast<int>(m_strStatus.size())) return QString();
  return m_strStatus[static_cast<std::size_t>(index)];
}

void CNewMessageViewPvt1b::ProcRxMessage(CTVXVeviROPacket* packet) {
  const std::string name = packet->GetMessageName();
  if (name == "[PROCESSRATE]") OnProcessRate(PacketText(*packet));
  else if (name == "[PVT1B]" || name == "[PVT2B]") OnSolution(*packet);
  else if (name == "[ANTENNAHEIGHT]") OnAntennaHeight(*packet);
  else if (name == "[CORVANTAMODE]") OnCorvantaMode(PacketText(*packet));
  else if (name == "[RTKTIMEOUT]" || name == "[PRDGPSTIMEOUT]") OnAgeLimit(name, PacketText(*packet));
  else if (name == "[OK]" && !IsPlaybackPacket(*packet)) OnAcknowledged(AcknowledgedKeyword(*packet));
}

// A setting the panes show was set, whoever sent the command (the Input Terminal, a script, a
// dialog), or a profile, which holds them all, was put in use or stored: the receiver is asked for
// it again, so that none stays as it was before. The correction time-outs the frame's information
// feed asks for again, and their answers reach this view as well.
void CNewMessageViewPvt1b::OnAcknowledged(const std::string& keyword) {
  if (keyword == "PROFILE" || keyword == "USEPROFILE") {
    AskReceiver(SETTING_REQUESTS);
    return;
  }
  for (const char* setting : {"PROCESSRATE", "ANTENNAHEIGHT", "CORVANTAMODE"}) {
    if (keyword == setting) AskReceiver("[" + keyword + "]\r\n");
  }
}

// "[PROCESSRATE]<navigation rate>,<measurement rate>": both or nothing; the line end is no token.
void CNewMessageViewPvt1b::OnProcessRate(const std::string& text) {
  std::vector<std::string> tokens;
  std::string token;
  for (const char c : text.substr(std::min<std::size_t>(13, text.size()))) {
    if (c == ',' || c == ' ' || c == '\r' || c == '\n' || c == '\0') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  if (tokens.size() >= 2) {
    m_panePvt.m_strNavRate = ViewText(tokens[0]);
    m_panePvt.m_strMeasRate = ViewText(tokens[1]);
  }
  m_panePvt.Invalidate(FALSE);
}

void CNewMessageViewPvt1b::OnSolution(const CTVXVeviROPacket& packet) {
  CKivoPVT1B pvt;
  if (pvt.Decode(packet.GetDataPtr(), packet.GetLength())) {
    if (pvt.IsNavValid()) {
      m_paneSolutionPlot.AddPosition(pvt.GetLatitude(), pvt.GetLongitude(), pvt.GetHeight());
      m_paneSolutionPlot.BuildScene();
    }
    m_panePvt.m_strDatum = ViewText(pvt.GetDatumText());
    m_panePvt.m_strGeoid = ViewText(pvt.GetGeoidText());
    if (pvt.IsNavValid()) {
      ShowValidSolution(pvt);
    } else {
      ShowInvalidSolution();
    }
    RepaintPanes();
  }
}

// A receiver may send both layouts together (PVT1B compact, PVT2B full). The full layout carries
// no summary status, correction source, figure of merit, satellite systems or tide corrections:
// right after a compact solution those stay as the compact one showed them, so the panes do not
// flip between the two every second.
void CNewMessageViewPvt1b::ShowValidSolution(const CKivoPVT1B& pvt) {
  const bool keepCompactFields = !pvt.IsCompact() && m_compact.FollowedBy(pvt);
  if (pvt.IsCompact()) m_compact.Note(pvt);
  if (!keepCompactFields) ShowLayoutFields(pvt);

  const double height = pvt.GetHeight();
  m_panePvt.m_strLatitude = AngleText(pvt.GetLatitude(), 'N', 'S');
  m_panePvt.m_strLongitude = AngleText(pvt.GetLongitude(), 'E', 'W');
  m_panePvt.m_strHeight = NumberText("%.4f", height);
  m_panePvt.m_strAltitude = NumberText("%.4f", height - static_cast<double>(pvt.GetGeoidSeparation()));
  m_paneVelocity.m_strNorth = NumberText("%.4f", static_cast<double>(pvt.GetNVel()));
  m_paneVelocity.m_strEast = NumberText("%.4f", static_cast<double>(pvt.GetEVel()));
  m_paneVelocity.m_strUp = NumberText("%.4f", static_cast<double>(pvt.GetUVel()));
  m_paneVelocity.m_strGroundSpeed = NumberText("%.4f", static_cast<double>(pvt.GetSpeed()));
  // No course from a velocity that is no number (the arc tangent of infinities is one).
  const bool moving = std::isfinite(pvt.GetNVel()) && std::isfinite(pvt.GetEVel());
  m_paneVelocity.m_strGroundTrack = moving ? NumberText("%.4f", static_cast<double>(pvt.GetCourse())) : QString();
  m_paneErrorEstimate.m_strHdop = NumberText("%.1f", static_cast<double>(pvt.GetHdop()));
  m_paneErrorEstimate.m_strVdop = NumberText("%.1f", static_cast<double>(pvt.GetVdop()));
  m_paneErrorEstimate.m_strPdop = NumberText("%.1f", static_cast<double>(pvt.GetPdop()));
  m_paneErrorEstimate.m_strTimeFom = ViewText(FormatString("%3d", pvt.GetTimeQuality()));
  m_paneErrorEstimate.m_strSigmaNorth = NumberText("%.3f", static_cast<double>(pvt.GetLatDev()));
  m_paneErrorEstimate.m_strSigmaEast = NumberText("%.3f", static_cast<double>(pvt.GetLonDev()));
  m_paneErrorEstimate.m_strSigmaUp = NumberText("%.3f", static_cast<double>(pvt.GetHtDev()));
  // A solution without corrections has no age of them, whatever the field holds.
  m_paneNavigationStatus.m_strCorrectionAge =
      pvt.IsDifferential() ? NumberText("%.1f", static_cast<double>(pvt.GetCorrAge())) : QString();
}

// What only the compact layout carries (a full-layout solution shows that it has none of it).
void CNewMessageViewPvt1b::ShowLayoutFields(const CKivoPVT1B& pvt) {
  std::uint8_t modeByte = 0;
  if (pvt.IsCompact()) {
    const std::uint8_t navSts = pvt.GetNavSts();
    if (navSts & 0x01) {
      m_strNavSummary = "Nav valid";
      m_strNavMode = QString(navSts & 0x04 ? ": 3D" : ": 2D") + (navSts & 0x08 ? ": Dual freq" : ": Single freq");
    }
    m_strNavSummary += pvt.IsDopplerUsed() ? "/Doppler used" : "/No Doppler";
    modeByte = pvt.GetNavModeByte();
    m_strNavMode = ViewText(FormatNavSolutionText(modeByte)) + m_strNavMode;
  } else {
    m_strNavSummary = "No Advanced Summary Status Available (refer to the ICD)";
    m_strNavMode = ViewText(FormatDgpsModeText(pvt.GetNavMode(), pvt.GetDgpsCorrSource()));
  }
  m_nCorrectionKind = CorrectionKindOf(modeByte);
  m_paneNavigationStatus.m_strCorrectionKind = CorrectionKindText(m_nCorrectionKind);
  ShowAgeLimit();
  m_paneNavigationStatus.m_strSummary = m_strNavSummary;
  m_paneNavigationStatus.m_strNavMode = m_strNavMode;
  QString constellation = pvt.IsGpsUsed() ? "GPS" : "";
  if (pvt.IsGlonassUsed()) constellation += "/GLONASS";
  m_paneNavigationStatus.m_strConstellation = constellation;
  m_paneErrorEstimate.m_strPositionFom = ViewText(FormatString("%d", pvt.GetFom()));
  if (pvt.IsSetCorrApplied()) {
    // Rounded to the millimetre: a compact message carries whole millimetres, which the float in
    // metres holds only approximately (1234 mm reads as 1.23399997 m).
    auto millimetres = [](float metres) { return ViewText(FormatString("%3d mm", static_cast<int>(std::lround(metres * 1000.0)))); };
    m_paneSolidEarth.m_strNorth = millimetres(pvt.GetNSetCorr());
    m_paneSolidEarth.m_strEast = millimetres(pvt.GetESetCorr());
    m_paneSolidEarth.m_strUp = millimetres(pvt.GetUSetCorr());
  } else {
    m_paneSolidEarth.m_strNorth = m_paneSolidEarth.m_strEast = m_paneSolidEarth.m_strUp = "Not Applied";
  }
}

// The solution's own texts are emptied and the plot marks no position as the newest; the rates,
// the engine mode, the age limit, the antenna and the tide corrections are settings or replies,
// not solution data, and keep their texts.
void CNewMessageViewPvt1b::ShowInvalidSolution() {
  m_paneSolutionPlot.EndNewestPosition();
  m_paneNavigationStatus.m_strSummary = "Nav invalid";
  m_paneNavigationStatus.m_strNavMode = " ";
  m_paneNavigationStatus.m_strCorrectionAge = " ";
  m_paneNavigationStatus.m_strCorrectionKind = " ";
  m_paneNavigationStatus.m_strConstellation.clear();
  for (QString* text : {&m_panePvt.m_strLatitude, &m_panePvt.m_strLongitude, &m_panePvt.m_strHeight, &m_panePvt.m_strAltitude,
                        &m_panePvt.m_strDatum, &m_panePvt.m_strGeoid})
    text->clear();
  for (QString* text : {&m_paneVelocity.m_strEast, &m_paneVelocity.m_strNorth, &m_paneVelocity.m_strUp,
                        &m_paneVelocity.m_strGroundSpeed, &m_paneVelocity.m_strGroundTrack})
    text->clear();
  for (QString* text : {&m_paneErrorEstimate.m_strPositionFom, &m_paneErrorEstimate.m_strTimeFom, &m_paneErrorEstimate.m_strSigmaEast,
                        &m_paneErrorEstimate.m_strSigmaNorth, &m_paneErrorEstimate.m_strSigmaUp, &m_paneErrorEstimate.m_strPdop,
                        &m_paneErrorEstimate.m_strHdop, &m_paneErrorEstimate.m_strVdop})
    text->clear();
}

void CNewMessageViewPvt1b::RepaintPanes() {
  for (CWnd* pane : std::initializer_list<CWnd*>{&m_panePvt, &m_paneVelocity, &m_paneErrorEstimate, &m_paneNavigationStatus,
                                                 &m_paneAntenna, &m_paneSolidEarth})
    pane->Invalidate(FALSE);
}

void CNewMessageViewPvt1b::OnAntennaHeight(const CTVXVeviROPacket& packet) {
  KivoAntenna antenna;
  if (!antenna.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  if (antenna.IsOn()) {
    m_paneAntenna.m_strPhaseCenter = ViewText(FormatString("%4d mm", antenna.GetPhaseCenterHeight()));
    m_paneAntenna.m_strSlantRange = ViewText(FormatString("%4d mm", antenna.GetSlantRange()));
    m_paneAntenna.m_strRadius = ViewText(FormatString("%4d mm", antenna.GetAntennaRadius()));
  } else {
    m_paneAntenna.m_strPhaseCenter = m_paneAntenna.m_strSlantRange = m_paneAntenna.m_strRadius = "Not Applied";
  }
  m_paneAntenna.Invalidate(FALSE);
}

void CNewMessageViewPvt1b::OnCorvantaMode(const std::string& text) {
  std::string compact;
  for (const char c : text)
    if (c != ' ' && c != '\0') compact += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string field = GetAsciiField(compact, 0);
  bool gps = false, gnss = false;
  if (field.find("GPS") != std::string::npos) {
    gps = true;
  } else if (field.find("GNSS") != std::string::npos) {
    gnss = true;
  } else if (field.find("BOTH") != std::string::npos) {
    gps = gnss = true;
  }
  m_paneNavigationStatus.m_bGpsMode = gps;
  m_paneNavigationStatus.m_bGnssMode = gnss;
  m_paneNavigationStatus.Invalidate(FALSE);
}

// A limit of another kind than the one in use is kept for when the receiver changes to it.
void CNewMessageViewPvt1b::OnAgeLimit(const std::string& name, const std::string& text) {
  if (m_ageLimits.Note(name, text) == m_nCorrectionKind && m_nCorrectionKind != CORRECTION_KIND_NONE) ShowAgeLimit();
}

void CNewMessageViewPvt1b::ShowAgeLimit() {
  const std::string limit = m_ageLimits.Of(m_nCorrectionKind);
  m_paneNavigationStatus.m_strAgeLimit = limit.empty() ? QString("n/a") : ViewText(limit);
}

void CNewMessageViewPvt1b::ShowNoSolution(const QString& reason) {
  ShowInvalidSolution();
  m_paneNavigationStatus.m_strSummary = reason;
  m_paneSolidEarth.m_strNorth = m_paneSolidEarth.m_strEast = m_paneSolidEarth.m_strUp = QString();
  m_nCorrectionKind = CORRECTION_KIND_NONE;
}

// A solution that stopped coming is not the receiver's present one.
void CNewMessageViewPvt1b::OnStreamStale(const std::string&, const QString& reason) {
  ShowNoSolution(reason);
  RepaintPanes();
}

// A receiver no longer heard: its solution goes, and so does what it answered (its rates, modes,
// limits and antenna may be another receiver's, or reset, when it is heard again).
void CNewMessageViewPvt1b::OnNoLiveData(const QString& reason) {
  ShowNoSolution(reason);
  m_paneNavigationStatus.m_bGpsMode = m_paneNavigationStatus.m_bGnssMode = false;
  m_ageLimits.Clear();
  m_paneNavigationStatus.m_strAgeLimit.clear();
  m_panePvt.m_strNavRate.clear();
  m_panePvt.m_strMeasRate.clear();
  m_paneAntenna.m_strPhaseCenter = m_paneAntenna.m_strSlantRange = m_paneAntenna.m_strRadius = QString();
  RepaintPanes();
}
