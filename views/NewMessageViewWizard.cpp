/*
 * Leads the user through the set-up steps in dock panes and finds out which radio the receiver
 * has. StartRadioDetection closes the first step, sends a status request and starts a timer. A
 * status naming a known radio opens the network step; an unknown radio or the timer opens the
 * manual choice through EndRadioDetection. The flag m_bWaitingForRadio links these paths: radio
 * status messages refresh the displayed settings at any time, but move the wizard on only while it
 * is set.
 */
#include "views/NewMessageViewWizard.h"

#include <cmath>

#include "shell/ShellIds.h"
#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"
#include "messages/KivoPVT1B.h"
#include "messages/KivoRTKRADIOSTATUS1B.h"

CNewMessageViewWizard::CNewMessageViewWizard(CWnd* parent) : CMessageViewBase(IDD, parent) {
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM w, LPARAM l) { return OnDockingPaneNotify(w, l); });
  OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) {
    OnTimer(id);
    return 0;
  });
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
  for (const char* keyword : {"[RTKRADIOSTATUS1B]", "[PVT1B]", "[RADIOVERSION]"}) AddMessage(keyword);
  m_bWaitingForRadio = false;
  CreatePanes();
}

// The steps' and the profile dialog's windows go before the manager and the view's window.
CNewMessageViewWizard::~CNewMessageViewWizard() {
  // The timer stops first, so that no tick reaches the view while its windows are being taken
  // down.
  KillTimer(RADIO_DETECTION_TIMER_ID);
  m_pProfileDlg.reset();
  DestroyWindow();
}

BOOL CNewMessageViewWizard::OnInitDialog() {
  CMessageViewBase::OnInitDialog();
  // The step windows are made here, while the constructor has already made the panes;
  // OnDockingPaneNotify brings the two together.
  const std::pair<CWizardPane*, UINT> steps[] = {{&m_wndWizard1, CWizardPaneWizard1::IDD},
                                                 {&m_wndWizard2, CWizardPaneWizard2::IDD},
                                                 {&m_wndWizard3, CWizardPaneWizard3::IDD},
                                                 {&m_wndWizard4, CWizardPaneWizard4::IDD},
                                                 {&m_wndSelectRadio, CWizardPaneSelectRadio::IDD}};
  for (const auto& [step, templateId] : steps) {
    step->Create(templateId, this);
    step->SetView(this);
  }
  m_pProfileDlg = std::make_unique<CConfigureWizardProfileDlg>(this);
  // The dialog gets the view because the view implements IWizardChoices, through which the user's
  // choices can be read.
  m_pProfileDlg->SetWizardView(this);
  return TRUE;
}

void CNewMessageViewWizard::CreatePanes() {
  m_paneManager.InstallDockingPanes(this);
  auto* leftOver = new QWidget;
  leftOver->setMaximumSize(0, 0);
  m_paneManager.Host()->setCentralWidget(leftOver);
  for (const UINT id : {IDP_OPERATION_MODE, IDP_NETWORK, IDP_REFERENCE, IDP_OVERVIEW, IDP_SELECT_RADIO}) {
    CDockingPane* pane = m_paneManager.CreatePane(id, QRect(0, 0, 600, 500), DOCK_TOP);
    if (!pane) continue;
    pane->SetOptions(PANE_OPTION_REFRESH_BUTTON);
    // All five panes exist from the start, with just the operation mode step open. The later steps
    // are opened by id with ShowPane.
    if (id != IDP_OPERATION_MODE) m_paneManager.ClosePane(id);
  }
  m_paneManager.AllowDragTabbing(false);
  m_paneManager.SetCustomTheme(new CDockingPaneWndTheme(TRUE));
  m_paneManager.SetDefaultPaneOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE | PANE_OPTION_NO_FLOAT);
}

LRESULT CNewMessageViewWizard::OnDockingPaneNotify(WPARAM code, LPARAM record) {
  switch (code) {
    case DOCKPANE_NOTIFY_SHOWWINDOW: {
      auto* pane = reinterpret_cast<CDockingPane*>(record);
      if (pane->GetChild()) return 1;
      CWizardPane* step = nullptr;
      switch (pane->GetID()) {
        case IDP_OPERATION_MODE: step = &m_wndWizard1; break;
        case IDP_NETWORK: step = &m_wndWizard2; break;
        case IDP_REFERENCE: step = &m_wndWizard3; break;
        case IDP_OVERVIEW: step = &m_wndWizard4; break;
        case IDP_SELECT_RADIO: step = &m_wndSelectRadio; break;
        default: break;
      }
      // If a notice comes before OnInitDialog has created the step, the pane stays without a
      // child, and a later notice can still attach it.
      if (step && step->IsWindow()) pane->Attach(step);
      return 1;
    }
    // This request does not set m_bWaitingForRadio, so by itself it refreshes the displayed
    // settings without moving the wizard to another step.
    case DOCKPANE_NOTIFY_REFRESH: AskReceiver(RADIO_STATUS_REQUEST); return 1;
    default: return 1;
  }
}

void CNewMessageViewWizard::UpdateSummary() { m_wndWizard4.UpdateSummary(); }

void CNewMessageViewWizard::ProcRxMessage(CTVXVeviROPacket* packet) {
  const std::string name = packet->GetMessageName();
  if (name == "[RTKRADIOSTATUS1B]") OnRadioStatus(*packet);
  else if (name == "[PVT1B]" || name == "[PVT2B]") OnSolution(*packet);
}

void CNewMessageViewWizard::OnRadioStatus(const CTVXVeviROPacket& packet) {
  CKivoRTKRADIOSTATUS1B status;
  // An undecodable status changes no field and does not end a running detection; the timer still
  // does.
  if (!status.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  const char* mode = "Unknown";
  switch (status.GetRadioMode()) {
    case 1: case 2: mode = "Linear/Corner"; break;
    case 3: mode = "Repeater"; break;
    case 4: case 5: mode = "GPS Reference"; break;
    default: break;
  }
  m_wndWizard1.SetDlgItemText(CWizardPaneWizard1::IDC_STATIC_CURRENT_MODE, mode);
  m_wndWizard2.SetDlgItemText(CWizardPaneWizard2::IDC_STATIC_CURRENT_CHANNEL, QString::number(status.GetRadioChannel()));
  m_wndWizard2.SetDlgItemText(CWizardPaneWizard2::IDC_STATIC_CURRENT_NETWORK, QString::number(status.GetNetworkId()));
  // Outside a detection the work ends with the fields above, so a routine status message cannot
  // open a pane or change the chosen radio type.
  if (!m_bWaitingForRadio) return;
  switch (status.GetRadioKind()) {
    case 1: SetRadioType(WIZARD_RADIO_FREEWAVE_900); break;
    case 2: SetRadioType(WIZARD_RADIO_SATEL_869); break;
    // An unknown radio ends the detection at once, without waiting for the timer. The return keeps
    // the network step from opening beside the manual choice.
    default: EndRadioDetection(); return;
  }
  // Both the flag and the timer are cleared before the next step opens; otherwise the timer would
  // also bring up the manual choice.
  m_bWaitingForRadio = false;
  KillTimer(RADIO_DETECTION_TIMER_ID);
  m_paneManager.ShowPane(IDP_NETWORK);
}

void CNewMessageViewWizard::OnSolution(const CTVXVeviROPacket& packet) {
  CKivoPVT1B pvt;
  if (pvt.Decode(packet.GetDataPtr(), packet.GetLength()) && pvt.IsNavValid()) {
    // Turns the figure of merit into a percentage that falls as the figure rises: 0 gives 100, 128
    // gives 100 - 50 = 50, and 255 gives 0. Truncating the subtracted part rounds the quality up,
    // so a figure of 1 still gives 100.
    const int quality = 100 - static_cast<int>(std::trunc(pvt.GetFom() / 255.0 * 100.0));
    m_wndWizard3.ShowCurrentPosition(QString::fromStdString(FormatString("%1.6f", pvt.GetLatitude())),
                                     QString::fromStdString(FormatString("%1.6f", pvt.GetLongitude())),
                                     QString::fromStdString(FormatString("%1.6f", static_cast<double>(pvt.GetHeight()))),
                                     quality, true);
    return;
  }
  // Reached both by an undecodable message and by a solution without valid navigation, so an
  // earlier position does not stay on display.
  ShowNoPosition();
}

void CNewMessageViewWizard::StartRadioDetection() {
  m_paneManager.ClosePane(IDP_OPERATION_MODE);
  SendCommand(std::string(RADIO_STATUS_REQUEST));
  m_bWaitingForRadio = true;
  // The timer limits the wait to RADIO_DETECTION_MS, so a silent receiver cannot leave the user
  // with the first step closed and no other open.
  SetTimer(RADIO_DETECTION_TIMER_ID, RADIO_DETECTION_MS);
}

// No answer in time, or a radio the wizard does not know: the user chooses.
void CNewMessageViewWizard::EndRadioDetection() {
  m_bWaitingForRadio = false;
  KillTimer(RADIO_DETECTION_TIMER_ID);
  m_paneManager.ShowPane(IDP_SELECT_RADIO);
}

void CNewMessageViewWizard::OnTimer(UINT_PTR id) {
  // The flag is tested as well as the id, so a tick that arrives after the radio has answered does
  // nothing.
  if (id == RADIO_DETECTION_TIMER_ID && m_bWaitingForRadio) EndRadioDetection();
}

void CNewMessageViewWizard::ShowNoPosition() { m_wndWizard3.ShowCurrentPosition("XXX.XXXXXX", "XXX.XXXXXX", "XXX.XXXX", 0, false); }

// Blanks only the displayed receiver settings. The channel and network id the user chose are held
// in separate members and are not touched.
void CNewMessageViewWizard::ShowNoRadioStatus() {
  m_wndWizard1.SetDlgItemText(CWizardPaneWizard1::IDC_STATIC_CURRENT_MODE, QString());
  m_wndWizard2.SetDlgItemText(CWizardPaneWizard2::IDC_STATIC_CURRENT_CHANNEL, QString());
  m_wndWizard2.SetDlgItemText(CWizardPaneWizard2::IDC_STATIC_CURRENT_NETWORK, QString());
}

// The receiver's current settings and position were those of that moment; the user's own
// choices in the steps stay.
void CNewMessageViewWizard::OnNoLiveData(const QString&) {
  // A running detection is not cancelled here; its timer still leads to the manual choice.
  ShowNoRadioStatus();
  ShowNoPosition();
}

void CNewMessageViewWizard::OnStreamStale(const std::string& keyword, const QString&) {
  // Every keyword other than "[PVT1B]" takes the second branch, including "[RADIOVERSION]", which
  // the constructor also registers.
  if (keyword == "[PVT1B]") ShowNoPosition();
  else ShowNoRadioStatus();
}
