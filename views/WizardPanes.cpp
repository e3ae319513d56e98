/*
 * Runs the wizard's step dialogs: a Next handler reads its controls with UpdateData, checks typed
 * values and stores the result in the owning view, which carries the choices from step to step.
 * The route depends on the operation mode: the network step leads to the coordinates only for a
 * GPS reference, and otherwise straight to the overview. The overview shows copies of the view's
 * values, so UpdateSummary has to run after they are stored and before that pane appears. Until
 * SetView has supplied a view, the steps neither store anything nor move.
 */
#include "views/WizardPanes.h"

#include "shell/ShellIds.h"
#include "dialogs/ReferenceLocation.h"
#include "messages/ByteCodec.h"
#include "platform/MessageBox.h"
#include "views/NewMessageViewWizard.h"

namespace {

constexpr int kMaxNetworkId = 4090;
// A network id the radios reserve.
constexpr int kReservedNetworkId = 255;
// Both altitude limits are exclusive: -1000 itself is refused and -999.9 is accepted.
constexpr double kMinAltitude = -1000.0;
constexpr double kMaxAltitude = 100000.0;

void Warn(CWnd* owner, const QString& text) { MessageBox(owner->GetSafeHwnd(), text.toStdString(), MESSAGE_BOX_CAPTION, MB_OK); }

}  // namespace

// The next step's pane is shown before the current one closes, so the wizard has a pane up
// throughout the change.
void CWizardPane::MoveTo(UINT show, UINT close) {
  if (!m_pView) return;
  m_pView->GetPaneManager().ShowPane(show);
  m_pView->GetPaneManager().ClosePane(close);
}

// ---------------------------------------------------------------------------------------------
// Step 1: the operation mode

CWizardPaneWizard1::CWizardPaneWizard1() = default;

void CWizardPaneWizard1::DoDataExchange(CDataExchange* pDX) { DDX_Radio(pDX, IDC_RADIO_LINEAR, m_nMode); }

// The mode is stored, and the receiver is asked which radio it has: its answer leads to the
// network step, its silence to the radio choice.
void CWizardPaneWizard1::OnNext() {
  UpdateData(TRUE);
  if (!m_pView) return;
  // The index follows the order of the radio group: 1 is the repeater, 2 the GPS reference. Any
  // other value, such as the -1 that stands for no checked button, counts as linear.
  m_pView->SetOperationMode(m_nMode == 1 ? WIZARD_MODE_REPEATER
                            : m_nMode == 2 ? WIZARD_MODE_GPS_REFERENCE
                                           : WIZARD_MODE_LINEAR_CORNER);
  // A default type is stored before detection starts, so a choice from an earlier pass through the
  // wizard does not linger. This step makes no MoveTo of its own.
  m_pView->SetRadioType(WIZARD_RADIO_FREEWAVE_900);
  m_pView->StartRadioDetection();
}

// ---------------------------------------------------------------------------------------------
// Step 2: the radio network

void CWizardPaneWizard2::DoDataExchange(CDataExchange* pDX) {
  DDX_CBIndex(pDX, IDC_COMBO_CHANNEL, m_nChannelIndex);
  DDX_Text(pDX, IDC_EDIT_NETWORK_ID, m_strNetworkId);
}

BOOL CWizardPaneWizard2::OnInitDialog() {
  if (CComboBox* channels = GetDlgItemAs<CComboBox>(IDC_COMBO_CHANNEL)) {
    for (int channel = 1; channel <= 14; ++channel) channels->AddString(QString::number(channel));
  }
  // The channel list is filled and the starting values are set before the base call, whose data
  // exchange then finds an entry at index 0 to select.
  m_nChannelIndex = 0;
  m_strNetworkId = "1";
  CDialog::OnInitDialog();
  return TRUE;
}

void CWizardPaneWizard2::OnNext() {
  UpdateData(TRUE);
  if (!m_pView) return;
  const int id = StringToInt(m_strNetworkId.toStdString());
  // The limits are inclusive, but 255 is refused inside them: 254, 256 and 4090 pass. A refused id
  // returns before the channel or the id is stored.
  if (id < 0 || id > kMaxNetworkId || id == kReservedNetworkId) {
    Warn(this, "The Network ID must be between 0 and 4090.  Please recheck the Network ID and try again.");
    return;
  }
  // The list index counts from 0 and channels from 1, so index 0 is channel 1 and index 13 is
  // channel 14.
  m_pView->SetRadioChannel(m_nChannelIndex + 1);
  m_pView->SetNetworkId(id);
  if (m_pView->GetOperationMode() == WIZARD_MODE_GPS_REFERENCE) {
    MoveTo(CNewMessageViewWizard::IDP_REFERENCE, CNewMessageViewWizard::IDP_NETWORK);
  } else {
    // The overview pane does not fetch the values by itself when it is shown, so its summary is
    // refreshed first.
    m_pView->UpdateSummary();
    MoveTo(CNewMessageViewWizard::IDP_OVERVIEW, CNewMessageViewWizard::IDP_NETWORK);
  }
}

void CWizardPaneWizard2::OnPrev() { MoveTo(CNewMessageViewWizard::IDP_OPERATION_MODE, CNewMessageViewWizard::IDP_NETWORK); }

// ---------------------------------------------------------------------------------------------
// Step 3: the reference station's coordinates

CWizardPaneWizard3::CWizardPaneWizard3() {
  OnCommand(IDC_BTN_USE_CURRENT, [this] { OnUseCurrentPosition(); });
}

void CWizardPaneWizard3::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_EDIT_LATITUDE, m_strReferenceLatitude);
  DDX_Text(pDX, IDC_EDIT_LONGITUDE, m_strReferenceLongitude);
  DDX_Text(pDX, IDC_EDIT_ALTITUDE, m_strReferenceAltitude);
  DDX_Text(pDX, IDC_STATIC_LATITUDE, m_strCurrentLatitude);
  DDX_Text(pDX, IDC_STATIC_LONGITUDE, m_strCurrentLongitude);
  DDX_Text(pDX, IDC_STATIC_ALTITUDE, m_strCurrentAltitude);
}

BOOL CWizardPaneWizard3::OnInitDialog() {
  CDialog::OnInitDialog();
  // Nothing to copy before the receiver reported a valid position.
  if (CWnd* button = GetDlgItem(IDC_BTN_USE_CURRENT)) button->EnableWindow(FALSE);
  return TRUE;
}

void CWizardPaneWizard3::ShowCurrentPosition(const QString& latitude, const QString& longitude, const QString& altitude,
                                             int quality, bool valid) {
  // The user's reference texts are kept as they are typed.
  UpdateData(TRUE);
  // The exchange above also read the old position back from the labels into these members. The new
  // texts must therefore be assigned after it, or they would be overwritten before they are shown.
  m_strCurrentLatitude = latitude;
  m_strCurrentLongitude = longitude;
  m_strCurrentAltitude = altitude;
  UpdateData(FALSE);
  SetDlgItemText(IDC_STATIC_QUALITY, valid ? QString::number(quality) : QString("XX"));
  if (auto* bar = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS_QUALITY)) {
    bar->SetRange(0, 100);
    bar->SetPos(quality);
  }
  // The button follows every report, so it is disabled again when a valid position is lost.
  if (CWnd* button = GetDlgItem(IDC_BTN_USE_CURRENT)) button->EnableWindow(valid);
}

void CWizardPaneWizard3::OnUseCurrentPosition() {
  // The button's state is checked here as well, so the command copies nothing while no valid
  // position is shown.
  if (CWnd* button = GetDlgItem(IDC_BTN_USE_CURRENT); !button || !button->IsWindowEnabled()) return;
  // The position labels take part in the exchange, so this reads both them and the edits. The copy
  // then replaces whatever the user had typed in the three reference fields.
  UpdateData(TRUE);
  m_strReferenceLatitude = m_strCurrentLatitude;
  m_strReferenceLongitude = m_strCurrentLongitude;
  m_strReferenceAltitude = m_strCurrentAltitude;
  UpdateData(FALSE);
}

// The reference position becomes the base's: each coordinate must be a number in its range.
void CWizardPaneWizard3::OnNext() {
  UpdateData(TRUE);
  if (!m_pView) return;
  const std::optional<double> latitude = ParseDecimalText(m_strReferenceLatitude.toStdString());
  const std::optional<double> longitude = ParseDecimalText(m_strReferenceLongitude.toStdString());
  const std::optional<double> altitude = ParseDecimalText(m_strReferenceAltitude.toStdString());
  // An empty optional is tested before it is dereferenced. The limits themselves are accepted, so
  // a latitude of exactly 90 passes.
  if (!latitude || *latitude < -REFERENCE_MAX_LATITUDE || *latitude > REFERENCE_MAX_LATITUDE) {
    Warn(this, "Please enter the reference latitude in degrees, between -90 and 90.");
    return;
  }
  if (!longitude || *longitude < -REFERENCE_MAX_LONGITUDE || *longitude > REFERENCE_MAX_LONGITUDE) {
    Warn(this, "Please enter the reference longitude in degrees, between -180 and 180.");
    return;
  }
  if (!altitude || *altitude <= kMinAltitude || *altitude >= kMaxAltitude) {
    Warn(this, "Please enter the reference altitude in metres, above -1000 and below 100000.");
    return;
  }
  // Nothing is stored until all three coordinates have passed, so a refused entry leaves the
  // view's earlier reference position whole.
  m_pView->SetReferenceLatitude(*latitude);
  m_pView->SetReferenceLongitude(*longitude);
  m_pView->SetReferenceAltitude(*altitude);
  m_pView->UpdateSummary();
  MoveTo(CNewMessageViewWizard::IDP_OVERVIEW, CNewMessageViewWizard::IDP_REFERENCE);
}

void CWizardPaneWizard3::OnPrev() { MoveTo(CNewMessageViewWizard::IDP_NETWORK, CNewMessageViewWizard::IDP_REFERENCE); }

// ---------------------------------------------------------------------------------------------
// Step 4: the overview

void CWizardPaneWizard4::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_STATIC_MODE, m_strMode);
  DDX_Text(pDX, IDC_STATIC_CHANNEL, m_strChannel);
  DDX_Text(pDX, IDC_STATIC_NETWORK, m_strNetworkId);
  DDX_Text(pDX, IDC_STATIC_LATITUDE, m_strLatitude);
  DDX_Text(pDX, IDC_STATIC_LONGITUDE, m_strLongitude);
  DDX_Text(pDX, IDC_STATIC_ALTITUDE, m_strAltitude);
}

void CWizardPaneWizard4::UpdateSummary() {
  if (!m_pView) return;
  const int mode = m_pView->GetOperationMode();
  m_strMode = mode == WIZARD_MODE_REPEATER         ? "Repeater"
              : mode == WIZARD_MODE_GPS_REFERENCE ? "GPS Reference"
                                                   : "Linear/Corner";
  const bool reference = mode == WIZARD_MODE_GPS_REFERENCE;
  // This relies on the reference group and its controls having consecutive ids, 4041 to 4047; ids
  // without a control are skipped. A control given an id in that range is shown and hidden with
  // the group, while the mode text at 4048 stays visible.
  for (UINT id = IDC_GROUP_REFERENCE; id <= IDC_STATIC_ALTITUDE; ++id) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(reference ? SW_SHOW : SW_HIDE);
  }
  if (reference) {
    // Five decimals are for display only: 41.5 shows as "41.50000", and the view keeps the
    // unrounded number. In the other modes the old texts stay in the members, but their controls
    // are hidden.
    m_strLatitude = QString::fromStdString(FormatString("%1.5f", m_pView->GetReferenceLatitude()));
    m_strLongitude = QString::fromStdString(FormatString("%1.5f", m_pView->GetReferenceLongitude()));
    m_strAltitude = QString::fromStdString(FormatString("%1.5f", m_pView->GetReferenceAltitude()));
  }
  m_strChannel = QString::number(m_pView->GetRadioChannel());
  m_strNetworkId = QString::number(m_pView->GetNetworkId());
  UpdateData(FALSE);
}

void CWizardPaneWizard4::OnApply() {
  if (!m_pView) return;
  // A zero last argument is the deactivating form of this message. It is sent, not posted, so it
  // has been handled before the profile dialog is shown and loaded.
  m_pView->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
  if (CConfigureWizardProfileDlg* profile = m_pView->GetProfileDialog()) {
    profile->ShowWindow(SW_SHOW);
    profile->LoadWizardProfile();
  }
}

void CWizardPaneWizard4::OnPrev() {
  // Going back mirrors the route taken forward: only a GPS reference passed through the
  // coordinates step, so the other modes return to the network step.
  const bool reference = m_pView && m_pView->GetOperationMode() == WIZARD_MODE_GPS_REFERENCE;
  MoveTo(reference ? CNewMessageViewWizard::IDP_REFERENCE : CNewMessageViewWizard::IDP_NETWORK,
         CNewMessageViewWizard::IDP_OVERVIEW);
}

// ---------------------------------------------------------------------------------------------
// The radio choice

void CWizardPaneSelectRadio::DoDataExchange(CDataExchange* pDX) { DDX_Radio(pDX, IDC_RADIO_FREEWAVE, m_nRadio); }

void CWizardPaneSelectRadio::OnNext() {
  UpdateData(TRUE);
  // Only index 1 selects the Satel radio; any other index falls back to FreeWave, the same default
  // the first step stores.
  if (m_pView) m_pView->SetRadioType(m_nRadio == 1 ? WIZARD_RADIO_SATEL_869 : WIZARD_RADIO_FREEWAVE_900);
  MoveTo(CNewMessageViewWizard::IDP_NETWORK, CNewMessageViewWizard::IDP_SELECT_RADIO);
}

void CWizardPaneSelectRadio::OnPrev() {
  MoveTo(CNewMessageViewWizard::IDP_OPERATION_MODE, CNewMessageViewWizard::IDP_SELECT_RADIO);
}
