/*
 * Turns the controls of two dialogs into command lines for the receiver and fills the templates of
 * two markup panes. A button's handler reads the controls, checks the numbers, builds text ending
 * in CR LF and passes it through its dialog's Send to SendToReceiver. A value out of range brings
 * a message box and nothing is sent. The handlers do not wait for an answer: those that ask for
 * data empty the controls, send the request and return.
 */
#include "views/RTKPanes.h"

#include "shell/ShellIds.h"
#include "dialogs/ConfigureBasetableDlg.h"
#include "dialogs/ReferenceLocation.h"
#include "io/TVXVeviROConfigurator.h"
#include "messages/ByteCodec.h"
#include "platform/MessageBox.h"

namespace {

// The operating modes of the Radio Config pane, in list order, and the line each sets.
struct OperatingMode {
  const char* text;
  const char* command;
};
// The combo box selection is the index into this table: OnInitDialog adds the texts in this order
// and OnApply reads kModes[mode], so selection 3 sends "[RTKMODE]RELATIVEBASE,NORMAL". The list
// must therefore keep the order of adding, and a new row also needs the 0 to 4 check in OnApply
// widened.
constexpr OperatingMode kModes[] = {
    {"RTK OFF", "[RTKMODE]OFF,NORADIO"},
    {"Rover (Linear/Corner)", "[RTKMODE]ROVER,NORMAL"},
    {"Rover Repeater", "[RTKMODE]ROVER,ROVERREPEATER"},
    {"Quick Survey Base", "[RTKMODE]RELATIVEBASE,NORMAL"},
    {"Absolute Base", "[RTKMODE]ABSOLUTEBASE,NORMAL"},
};

// To the receiver port and the Ethernet link, each when open; nothing when neither is.
void SendToReceiver(const std::string& text, HWND window) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return;
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->SendCommand(text, window, RECEIVER_PORT_INDEX);
  if (manager->IsEthernetOpen()) manager->SendEthernetCommand(text, window);
}

void Warn(HWND owner, const QString& text) { MessageBox(owner, text.toStdString(), MESSAGE_BOX_CAPTION, MB_OK); }

// The leading whole number of a text, 0 when it has none.
int LeadingInt(const QString& text) { return StringToInt(text.toStdString()); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Radio Config

CRTKPaneConfig::CRTKPaneConfig() {
  OnCommand(IDC_BTN_RETRIEVE, [this] { OnRetrieve(); });
}

BOOL CRTKPaneConfig::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CComboBox* modes = GetDlgItemAs<CComboBox>(IDC_COMBO_MODE)) {
    for (const OperatingMode& mode : kModes) modes->AddString(mode.text);
    // No mode is chosen until the user picks one or Retrieve fills it.
    modes->SetCurSel(-1);
  }
  return TRUE;
}

void CRTKPaneConfig::Send(const std::string& text) { SendToReceiver(text, GetSafeHwnd()); }

void CRTKPaneConfig::OnApply() {
  // A blank field reads as 0, which lies below the lowest channel and the lowest network id, so it
  // ends in the range warnings further down.
  const int channel = LeadingInt(GetDlgItemText(IDC_EDIT_CHANNEL));
  const int networkId = LeadingInt(GetDlgItemText(IDC_EDIT_NETWORK_ID));
  const CComboBox* modes = GetDlgItemAs<CComboBox>(IDC_COMBO_MODE);
  // A missing combo box and one without a selection both give -1 and so get the mode warning. The
  // checks run in the order mode, channel, network id, and the first that fails ends the method.
  const int mode = modes ? modes->GetCurSel() : -1;
  if (mode < 0 || mode > 4) {
    Warn(GetSafeHwnd(), QString::asprintf("Please select a receiver mode as a value from %d to %d.", 0, 4));
    return;
  }
  if (channel < 1 || channel > 14) {
    Warn(GetSafeHwnd(), QString::asprintf("Please select a channel as a value from %d to %d.", 1, 14));
    return;
  }
  if (networkId < 1 || networkId > 4090) {
    Warn(GetSafeHwnd(), QString::asprintf("Please select a network Id as a value from %d to %d.", 1, 4090));
    return;
  }
  // The network id goes before the channel, though the channel is checked first. Network id 12,
  // channel 3 and mode 0 give "[FREEWAVECONFIG]12,3" and "[RTKMODE]OFF,NORADIO", two lines in one
  // send.
  Send(FormatString("[FREEWAVECONFIG]%d,%d\r\n%s\r\n", networkId, channel, kModes[mode].command));
}

void CRTKPaneConfig::OnRetrieve() {
  // Raised before the request goes out, so the flag is already set whenever the reply is handled.
  m_bRetrievePending = true;
  // With the controls emptied, no old value can pass for the receiver's answer, and Apply pressed
  // before the reply stops at the mode warning.
  if (CComboBox* modes = GetDlgItemAs<CComboBox>(IDC_COMBO_MODE)) modes->SetCurSel(-1);
  SetDlgItemText(IDC_EDIT_CHANNEL, QString());
  SetDlgItemText(IDC_EDIT_NETWORK_ID, QString());
  Send("[OUTPUT]RTKRADIOSTATUS1B,ONCE\r\n");
}

// ---------------------------------------------------------------------------------------------
// RTK Absolute Base Config

CRTKPaneConfigBase::CRTKPaneConfigBase() {
  OnCommand(IDC_BTN_PICK, [this] { OnPickToUse(); });
  OnCommand(IDC_BTN_RETRIEVE_LIST, [this] { OnRetrieveList(); });
  OnCommand(IDC_BTN_DELETE, [this] { OnDelete(); });
  OnCommand(IDC_BTN_ADD, [this] { OnAdd(); });
  OnControl(LBN_DBLCLK, IDC_LIST_BASE_TABLE, [this] { OnDblclkBaseTable(); });
  OnCommand(IDC_BTN_START_SURVEY, [this] { OnStartSurvey(); });
  OnCommand(IDC_BTN_CANCEL_SURVEY, [this] { OnCancelSurvey(); });
}

void CRTKPaneConfigBase::DoDataExchange(CDataExchange* pDX) {
  // UpdateData(TRUE) in OnStartSurvey brings both texts from the controls into the members;
  // UpdateData(FALSE) in OnDelete writes them the other way.
  DDX_Text(pDX, IDC_STATIC_SURVEY_TIME, m_strSurveyTimeLeft);
  DDX_Text(pDX, IDC_EDIT_SURVEY_LOCATION, m_strSurveyLocation);
}

void CRTKPaneConfigBase::Send(const std::string& text) { SendToReceiver(text, GetSafeHwnd()); }

std::optional<int> CRTKPaneConfigBase::SelectedLocation() {
  const CListBox* list = BaseTable();
  const int selected = list ? list->GetCurSel() : LB_ERR;
  // LB_ERR is negative, so a missing list and a missing selection both end here, without a
  // message.
  if (selected < 0) return std::nullopt;
  // The entry's text came from the receiver: only a plain number of the table's range goes back.
  const QString entry = list->GetText(selected);
  // "12: 40.1,-75.2,30" gives 12; an entry with no colon is taken whole. With the default limits
  // "205: ..." is turned away by the check below.
  const std::optional<int> location = ParseWholeText(entry.section(':', 0, 0).toStdString());
  if (!location || *location < m_nMinLocation || *location > m_nMaxLocation) {
    Warn(GetSafeHwnd(), QString::asprintf("This entry names no storage location between %d and %d.", m_nMinLocation,
                                          m_nMaxLocation));
    return std::nullopt;
  }
  return location;
}

void CRTKPaneConfigBase::OnPickToUse() {
  if (const std::optional<int> location = SelectedLocation()) Send(FormatString("[BASETABLE]SET,%d\r\n", *location));
}

void CRTKPaneConfigBase::OnRetrieveList() {
  // Emptied before the request, so the entries of the reply are not added behind the old ones.
  if (CListBox* list = BaseTable()) list->ResetContent();
  Send("[BASETABLE]LIST\r\n");
}

void CRTKPaneConfigBase::OnDelete() {
  const std::optional<int> location = SelectedLocation();
  // SelectedLocation has already shown its message if the entry was at fault.
  if (!location) return;
  Send(FormatString("[BASETABLE]DELETE,%d\r\n", *location));
  // The entry leaves the list at once, without waiting for the receiver to confirm the deletion.
  if (CListBox* list = BaseTable()) list->DeleteString(list->GetCurSel());
  UpdateData(FALSE);
}

void CRTKPaneConfigBase::OnAdd() { RunEditor(QString(), QString(), QString(), QString()); }

void CRTKPaneConfigBase::OnDblclkBaseTable() {
  const CListBox* list = BaseTable();
  const int selected = list ? list->GetCurSel() : LB_ERR;
  if (selected < 0) return;
  // "<location>: <latitude>,<longitude>,<altitude>"; each piece keeps its blanks.
  const QString entry = list->GetText(selected);
  const qsizetype colon = entry.indexOf(':');
  // "5: 40.1,-75.2,30.5" gives location "5", latitude " 40.1" with its blank, longitude "-75.2"
  // and altitude "30.5". Without a colon the whole entry becomes the location and the other texts
  // are empty; the altitude takes all that follows the second comma.
  const QString location = entry.left(colon < 0 ? entry.size() : colon);
  const QString rest = colon < 0 ? QString() : entry.mid(colon + 1);
  RunEditor(location, rest.section(',', 0, 0), rest.section(',', 1, 1), rest.section(',', 2));
}

void CRTKPaneConfigBase::RunEditor(const QString& location, const QString& latitude, const QString& longitude,
                                   const QString& altitude) {
  CConfigureBasetableDlg editor(this, location, latitude, longitude, altitude);
  if (editor.DoModal() == IDOK) OnRetrieveList();
}

void CRTKPaneConfigBase::OnStartSurvey() {
  // Fetches what is typed now; without it the check below would judge the text of an earlier
  // transfer.
  UpdateData(TRUE);
  const int location = LeadingInt(m_strSurveyLocation);
  // A blank field reads as 0 and is refused here, as the lowest location is 1 by default.
  if (location < m_nMinLocation || location > m_nMaxLocation) {
    Warn(GetSafeHwnd(),
         QString::asprintf("Please enter a storage location in the range %d to %d", m_nMinLocation, m_nMaxLocation));
    return;
  }
  // 86400 is the survey's 24 hours in seconds (24 x 3600); location 7 sends
  // "[SELFSURVEY]START,7,86400".
  Send(FormatString("[SELFSURVEY]START,%d,86400\r\n", location));
}

void CRTKPaneConfigBase::OnCancelSurvey() { Send("[SELFSURVEY]CANCEL\r\n"); }

// ---------------------------------------------------------------------------------------------
// Markup panes

CRTKPaneBaseInfo::CRTKPaneBaseInfo() : CMarkupPane("RTK_PANE_BASE_STATUS", QSize(260, 100)) {}

// These texts start empty, so the template gets empty values until the view writes them.
QString CRTKPaneBaseInfo::FormatMarkup() {
  return FillTemplate({m_strBaseStatus, m_strSatCorrections, m_strLocationNumber, m_strDistance, m_strDirection});
}

CRTKPaneInfo::CRTKPaneInfo() : CMarkupPane("RTK_PANE_RADIO_DATA", QSize(260, 100)) {}

QString CRTKPaneInfo::FormatMarkup() { return FillTemplate({m_strDataReceived, m_strRadioConnection}); }
