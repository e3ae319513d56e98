/*
 * Takes a reference position as text, checks it and turns it into one command for the receiver.
 * Each field has a change handler that pulls the texts into the members with UpdateData, sets that
 * field's flag in m_abValid and calls UpdateOkButton. OnClickedOk does not look at the flags: it
 * parses the texts again, since it needs the numbers, then checks the link, sends and ends the
 * dialog. The limits live in members, so labels, checks and messages follow the same ranges.
 */
#include "dialogs/ConfigureBasetableDlg.h"

#include "shell/ShellIds.h"
#include "dialogs/ReferenceLocation.h"
#include "io/TVXVeviROConfigurator.h"
#include "platform/MessageBox.h"

namespace {

// Indexes into m_abValid; m_astrRangeLabel keeps the same order under the plain numbers 0 to 3.
enum { kLocation, kLatitude, kLongitude, kAltitude };

std::optional<double> Number(const QString& text) { return ParseDecimalText(text.toStdString()); }

// Both ends count as inside, so 90 passes as a latitude and 90.5 does not. A text that did not
// parse arrives as an empty optional, which must be tested before the dereference.
bool Within(const std::optional<double>& value, int low, int high) {
  return value && *value >= low && *value <= high;
}

}  // namespace

CConfigureBasetableDlg::CConfigureBasetableDlg(CWnd* parent, const QString& location, const QString& latitude,
                                               const QString& longitude, const QString& altitude)
    : CConfigureBaseDlg(IDD, parent),
      m_strLocation(location),
      m_strLatitude(latitude),
      m_strLongitude(longitude),
      m_strAltitude(altitude) {
  OnControl(EN_CHANGE, IDC_EDIT_LOCATION, [this] { OnChangeLocation(); });
  OnControl(EN_CHANGE, IDC_EDIT_LATITUDE, [this] { OnChangeLatitude(); });
  OnControl(EN_CHANGE, IDC_EDIT_LONGITUDE, [this] { OnChangeLongitude(); });
  OnControl(EN_CHANGE, IDC_EDIT_ALTITUDE, [this] { OnChangeAltitude(); });
}

void CConfigureBasetableDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_EDIT_LOCATION, m_strLocation);
  DDX_Text(pDX, IDC_EDIT_LATITUDE, m_strLatitude);
  DDX_Text(pDX, IDC_EDIT_LONGITUDE, m_strLongitude);
  DDX_Text(pDX, IDC_EDIT_ALTITUDE, m_strAltitude);
  DDX_Text(pDX, IDC_STATIC_LOCATION, m_astrRangeLabel[0]);
  DDX_Text(pDX, IDC_STATIC_LATITUDE, m_astrRangeLabel[1]);
  DDX_Text(pDX, IDC_STATIC_LONGITUDE, m_astrRangeLabel[2]);
  DDX_Text(pDX, IDC_STATIC_ALTITUDE, m_astrRangeLabel[3]);
}

// The editor neither listens to the receiver nor subscribes anything: it only sends one line.
BOOL CConfigureBasetableDlg::OnInitDialog() {
  // The labels are built before CDialog::OnInitDialog because that call runs DoDataExchange, which
  // copies them and the preset texts into the controls.
  m_astrRangeLabel[0] = QString::asprintf("Location: (%d to %d)", m_nMinLocation, m_nMaxLocation);
  m_astrRangeLabel[1] = QString::asprintf("Latitude: (%d to %d)", m_nMinLatitude, m_nMaxLatitude);
  m_astrRangeLabel[2] = QString::asprintf("Longitude: (%d to %d)", m_nMinLongitude, m_nMaxLongitude);
  m_astrRangeLabel[3] = QString::asprintf("Altitude: (%d to %d digits)", m_nMinAltitudeDigits, m_nMaxAltitudeDigits);
  m_bInitialising = true;
  CDialog::OnInitDialog();
  m_bInitialising = false;
  // m_abValid is still all false here, since the change handlers return early while the edits are
  // being filled, so OK starts disabled even with presets.
  UpdateOkButton();
  return FALSE;
}

void CConfigureBasetableDlg::OnChangeLocation() {
  if (m_bInitialising) return;
  UpdateData(TRUE);
  const std::optional<int> location = ParseWholeText(m_strLocation.toStdString());
  m_abValid[kLocation] = location && *location >= m_nMinLocation && *location <= m_nMaxLocation;
  UpdateOkButton();
}

void CConfigureBasetableDlg::OnChangeLatitude() {
  if (m_bInitialising) return;
  UpdateData(TRUE);
  m_abValid[kLatitude] = Within(Number(m_strLatitude), m_nMinLatitude, m_nMaxLatitude);
  UpdateOkButton();
}

void CConfigureBasetableDlg::OnChangeLongitude() {
  if (m_bInitialising) return;
  UpdateData(TRUE);
  m_abValid[kLongitude] = Within(Number(m_strLongitude), m_nMinLongitude, m_nMaxLongitude);
  UpdateOkButton();
}

void CConfigureBasetableDlg::OnChangeAltitude() {
  if (m_bInitialising) return;
  UpdateData(TRUE);
  const int length = static_cast<int>(m_strAltitude.size());
  // The length counts characters, sign and decimal point included: "-1234.56" has 8 and is
  // accepted, "-1234.567" has 9 and is not.
  m_abValid[kAltitude] = length >= m_nMinAltitudeDigits && length <= m_nMaxAltitudeDigits && Number(m_strAltitude);
  UpdateOkButton();
}

void CConfigureBasetableDlg::UpdateOkButton() {
  const bool all = m_abValid[kLocation] && m_abValid[kLatitude] && m_abValid[kLongitude] && m_abValid[kAltitude];
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(all);
}

void CConfigureBasetableDlg::Refuse(const QString& text) {
  MessageBox(GetSafeHwnd(), text.toStdString(), MESSAGE_BOX_CAPTION, MB_OK);
}

void CConfigureBasetableDlg::OnClickedOk() {
  UpdateData(TRUE);
  const std::optional<int> location = ParseWholeText(m_strLocation.toStdString());
  if (!location || *location < m_nMinLocation || *location > m_nMaxLocation) {
    Refuse(QString::asprintf("Please enter a storage location between %d and %d.", m_nMinLocation, m_nMaxLocation));
    return;
  }
  const std::optional<double> latitude = Number(m_strLatitude);
  if (!Within(latitude, m_nMinLatitude, m_nMaxLatitude)) {
    Refuse(QString::asprintf("Please enter a latitude between %d and %d.", m_nMinLatitude, m_nMaxLatitude));
    return;
  }
  const std::optional<double> longitude = Number(m_strLongitude);
  if (!Within(longitude, m_nMinLongitude, m_nMaxLongitude)) {
    Refuse(QString::asprintf("Please enter a longitude between %d and %d.", m_nMinLongitude, m_nMaxLongitude));
    return;
  }
  const int length = static_cast<int>(m_strAltitude.size());
  const std::optional<double> altitude = Number(m_strAltitude);
  if (length < m_nMinAltitudeDigits || length > m_nMaxAltitudeDigits || !altitude) {
    Refuse("Please enter a value for Altitude.");
    return;
  }
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  // An open serial port or an open Ethernet link is enough; the command needs just one of them.
  if (!manager || (!manager->IsPortOpen(RECEIVER_PORT_INDEX) && !manager->IsEthernetOpen())) {
    Refuse("The receiver is not connected, so the reference location was not stored.\r\n"
           "Please connect the receiver and press OK again.");
    return;
  }
  // The optionals can be dereferenced because an empty one has already led to a return above.
  const std::string command = FormatBaseTableAdd(*location, *latitude, *longitude, *altitude, 4, 4);
  SendCommand(QString::fromStdString(command));
  // Stored before the dialog ends, so the caller can read it through GetSentCommand once DoModal
  // returns.
  m_strSent = command;
  EndDialog(IDOK);
}
