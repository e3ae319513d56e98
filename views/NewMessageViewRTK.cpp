/*
 * Shows the state of an RTK base and its radio link in four docked panes, two of them dialogs and
 * two plain text panes. Received messages enter at ProcRxMessage, which picks a handler by message
 * name; the handler turns the packet into pane texts or dialog controls and has the result
 * redrawn. The binary radio status feeds both text panes and, while a retrieve is pending, the
 * radio dialog too. The two text replies feed the base dialog alone. When data stops, the status
 * texts are emptied, but the dialogs keep their contents.
 */
#include "views/NewMessageViewRTK.h"

#include <QRegularExpression>
#include <QStringList>

#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"
#include "messages/KivoRTKRADIOSTATUS1B.h"

namespace {

// The code is the index into the table, so the order of the texts must not change: 5 gives "Base
// Moved". A code outside 0 to 8 gives an empty text instead of reading past the table.
const char* BaseStatusText(int code) {
  static constexpr const char* kTexts[] = {"No Status",
                                           "OK",
                                           "No Signal",
                                           "No Radio",
                                           "Self Survey in Progress",
                                           "Base Moved",
                                           "RTK Baseline Too Long",
                                           "No Table Entry",
                                           "Waiting for Nav Solution"};
  return code >= 0 && code < static_cast<int>(std::size(kTexts)) ? kTexts[code] : "";
}

// The text up to its first CR or LF.
QString FirstLine(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  // Without a line end the whole text is taken. Latin-1 maps each byte to one character, so no
  // byte can make the conversion fail.
  return QString::fromLatin1(text.substr(0, end == std::string::npos ? text.size() : end));
}

}  // namespace

// The docking handler is registered before the panes are created, because it is what attaches the
// pane windows when a pane is shown. CreatePanes comes last, as it docks into this view and reads
// the sizes of the dialogs.
CNewMessageViewRTK::CNewMessageViewRTK(CWnd* parent) : CMessageViewBase(IDD, parent) {
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM w, LPARAM l) { return OnDockingPaneNotify(w, l); });
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
  for (const char* keyword : {"[RTKRADIOSTATUS1B]", "[BASETABLE]", "[SELFSURVEY]"}) AddMessage(keyword);
  CreatePanes();
}

// The pane windows die before the manager that shows them, and both before the view's window.
CNewMessageViewRTK::~CNewMessageViewRTK() { DestroyWindow(); }

void CNewMessageViewRTK::CreatePanes() {
  m_paneManager.InstallDockingPanes(this);
  auto* leftOver = new QWidget;
  // A centre widget limited to zero size leaves the whole area to the docked panes.
  leftOver->setMaximumSize(0, 0);
  m_paneManager.Host()->setCentralWidget(leftOver);
  // A row of Radio Config, Base Status and Radio Data over the base pane. Each row docks along its
  // own edge and grows to the right, as the docking layer cannot put a pane beside one that
  // already sits in a nested split.
  CDockingPane* baseConfig = m_paneManager.CreatePane(IDP_BASE_CONFIG, QRect(0, 0, 600, 300), DOCK_BOTTOM);
  CDockingPane* radioConfig = m_paneManager.CreatePane(IDP_RADIO_CONFIG, QRect(0, 0, 300, 150), DOCK_TOP);
  // Each pane of the row names its left neighbour, so the creation order here sets the order on
  // screen.
  CDockingPane* baseStatus = m_paneManager.CreatePane(IDP_BASE_STATUS, QRect(0, 0, 300, 150), DOCK_RIGHT, radioConfig);
  CDockingPane* radioData = m_paneManager.CreatePane(IDP_RADIO_DATA, QRect(0, 0, 300, 150), DOCK_RIGHT, baseStatus);
  for (CDockingPane* pane : {baseConfig, radioData, baseStatus, radioConfig}) {
    if (pane) pane->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  }
  // The two dialog panes never cut their buttons off.
  for (const auto& [pane, dialog] : {std::pair<CDockingPane*, CDialog*>{radioConfig, &m_wndRadioConfig},
                                     std::pair<CDockingPane*, CDialog*>{baseConfig, &m_wndBaseConfig}}) {
    if (pane && dialog->GetWidget()) {
      const QSize size = dialog->GetWidget()->size();
      // The full dialog height is kept, but the width asked for is at most 300: a dialog of 420 by
      // 180 gives a minimum of 300 by 180, one of 250 by 180 keeps its 250.
      pane->SetMinTrackSize(QSize(std::min(size.width(), 300), size.height()));
    }
  }
  m_paneManager.AllowDragTabbing(false);
  m_paneManager.SetCustomTheme(new CDockingPaneWndTheme(TRUE));
  m_paneManager.SetDefaultPaneOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE | PANE_OPTION_NO_FLOAT);
}

BOOL CNewMessageViewRTK::OnInitDialog() {
  CMessageViewBase::OnInitDialog();
  m_wndRadioConfig.Create(CRTKPaneConfig::IDD, this);
  m_wndRadioData.CreatePaneWindow(this);
  m_wndBaseStatus.CreatePaneWindow(this);
  m_wndBaseConfig.Create(CRTKPaneConfigBase::IDD, this);
  return TRUE;
}

LRESULT CNewMessageViewRTK::OnDockingPaneNotify(WPARAM code, LPARAM record) {
  switch (code) {
    case DOCKPANE_NOTIFY_SHOWWINDOW: {
      auto* pane = reinterpret_cast<CDockingPane*>(record);
      // A pane can be shown more than once; one that already has its child is left as it is.
      if (pane->GetChild()) return TRUE;
      switch (pane->GetID()) {
        case IDP_RADIO_CONFIG:
          // Attached only once the dialog window exists; otherwise the pane stays without a child,
          // and a later show notification tries again.
          if (m_wndRadioConfig.IsWindow()) pane->Attach(&m_wndRadioConfig);
          break;
        case IDP_RADIO_DATA: pane->Attach(&m_wndRadioData); break;
        case IDP_BASE_STATUS: pane->Attach(&m_wndBaseStatus); break;
        case IDP_BASE_CONFIG:
          if (m_wndBaseConfig.IsWindow()) pane->Attach(&m_wndBaseConfig);
          break;
        default: break;
      }
      return TRUE;
    }
    case DOCKPANE_NOTIFY_REFRESH: AskReceiver(REFRESH_REQUESTS); return TRUE;
    case DOCKPANE_NOTIFY_ACTION: return TRUE;
    default: return FALSE;
  }
}

void CNewMessageViewRTK::ProcRxMessage(CTVXVeviROPacket* packet) {
  const std::string name = packet->GetMessageName();
  if (name == "[RTKRADIOSTATUS1B]") OnRadioStatus(*packet);
  else if (name == "[BASETABLE]") OnBaseTable(PacketText(*packet));
  else if (name == "[SELFSURVEY]") OnSelfSurvey(PacketText(*packet));
}

void CNewMessageViewRTK::OnRadioStatus(const CTVXVeviROPacket& packet) {
  CKivoRTKRADIOSTATUS1B status;
  // A status that does not decode says nothing new: the panes keep what they show.
  if (!status.Decode(packet.GetDataPtr(), packet.GetLength())) {
    return;
  }
  CRTKPaneBaseInfo& base = m_wndBaseStatus;
  base.m_strBaseStatus = BaseStatusText(status.GetBaseStatus());
  // The status carries the corrections in two counts, and the pane shows their sum.
  base.m_strSatCorrections = QString::number(status.GetSatCorrections() + status.GetSatCorrectionsExtra());
  base.m_strLocationNumber = QString::number(status.GetLocationNumber());
  // Converts metres to feet: 100 becomes "328.08".
  base.m_strDistance = QString::fromStdString(FormatString("%1.2f", static_cast<double>(status.GetBaseDistance() * 3.28084f)));
  base.m_strDirection = QString::fromStdString(FormatString("%1.2f", static_cast<double>(status.GetBaseDirection())));
  CRTKPaneInfo& radio = m_wndRadioData;
  radio.m_strDataReceived = QString::number(status.GetDataReceivedPercent());
  // The kind of connection counts only while the valid field is exactly 1. Valid 1 with kind 2
  // reads "Connected to Repeater", valid 1 with kind 0 reads "Unknown", and valid 0 reads "N/A"
  // whatever the kind.
  if (status.GetConnectionValid() != 1) {
    radio.m_strRadioConnection = "N/A";
  } else if (status.GetConnectionKind() == 1) {
    radio.m_strRadioConnection = "Connected to Base";
  } else if (status.GetConnectionKind() == 2) {
    radio.m_strRadioConnection = "Connected to Repeater";
  } else {
    radio.m_strRadioConnection = "Unknown";
  }
  if (base.IsWindow()) base.Invalidate(FALSE);
  if (radio.IsWindow()) radio.Invalidate(FALSE);
  // The dialog's fields can be edited, so a status fills them only when a retrieve is pending;
  // otherwise each new status would overwrite what the user is typing.
  if (m_wndRadioConfig.m_bRetrievePending) FillRadioConfig(status);
}

// The base's status and the radio link were the receiver's of that moment. (The base table and the
// survey are what the receiver answered when asked; they stay until asked again.)
void CNewMessageViewRTK::OnNoLiveData(const QString&) {
  CRTKPaneBaseInfo& base = m_wndBaseStatus;
  // A pending retrieve is not cancelled here, so the next status that decodes still fills the
  // radio dialog.
  for (QString* text : {&base.m_strBaseStatus, &base.m_strSatCorrections, &base.m_strLocationNumber, &base.m_strDistance,
                        &base.m_strDirection, &m_wndRadioData.m_strDataReceived, &m_wndRadioData.m_strRadioConnection})
    text->clear();
  if (base.IsWindow()) base.Invalidate(FALSE);
  if (m_wndRadioData.IsWindow()) m_wndRadioData.Invalidate(FALSE);
}

void CNewMessageViewRTK::OnStreamStale(const std::string&, const QString& reason) { OnNoLiveData(reason); }

void CNewMessageViewRTK::FillRadioConfig(const CKivoRTKRADIOSTATUS1B& status) {
  // Several radio modes share one entry of the list: 2 and 3 both select entry 1, 4 and 5 entry 2.
  // A mode not listed leaves -1, which clears the selection.
  int entry = -1;
  switch (status.GetRadioMode()) {
    case 1: entry = 0; break;
    case 2: case 3: entry = 1; break;
    case 4: case 5: entry = 2; break;
    default: break;
  }
  if (CComboBox* modes = m_wndRadioConfig.GetDlgItemAs<CComboBox>(CRTKPaneConfig::IDC_COMBO_MODE)) modes->SetCurSel(entry);
  m_wndRadioConfig.SetDlgItemText(CRTKPaneConfig::IDC_EDIT_CHANNEL, QString::number(status.GetRadioChannel()));
  m_wndRadioConfig.SetDlgItemText(CRTKPaneConfig::IDC_EDIT_NETWORK_ID, QString::number(status.GetNetworkId()));
  // Ends the retrieve, so later statuses leave the dialog alone.
  m_wndRadioConfig.m_bRetrievePending = false;
}

// "[BASETABLE]<word> <location> <latitude> <longitude> <altitude>": one slot of the table. A slot
// whose position is all zeros is empty.
void CNewMessageViewRTK::OnBaseTable(const std::string& text) {
  constexpr std::size_t kNameLength = 11;  // "[BASETABLE]"
  // The length test matters because substr throws when its start lies past the end of the text.
  const QString rest = FirstLine(text.size() > kNameLength ? text.substr(kNameLength) : std::string());
  QStringList words = rest.split(' ', Qt::SkipEmptyParts);
  if (words.size() < 5) return;
  const QString& location = words[1];
  const QString& latitude = words[2];
  const QString& longitude = words[3];
  // Everything from the fifth word on belongs to the altitude, so an altitude followed by further
  // words is shown whole.
  const QString altitude = words.mid(4).join(' ');
  const auto number = [](const QString& word) {
    bool ok = false;
    const double value = word.toDouble(&ok);
    return ok ? value : 0.0;
  };
  // A word that is no number counts as zero. One value other than zero is enough to keep the slot,
  // so a base on the equator at longitude 10 is still listed.
  if (number(latitude) == 0 && number(longitude) == 0 && number(altitude) == 0) return;
  if (CListBox* list = m_wndBaseConfig.BaseTable()) {
    list->AddString(location + ": " + latitude + "," + longitude + "," + altitude);
  }
}

// "[SELFSURVEY]<state>[,<location>,<unused>,<seconds left>]".
void CNewMessageViewRTK::OnSelfSurvey(const std::string& text) {
  constexpr std::size_t kNameLength = 12;  // "[SELFSURVEY]"
  const QString rest = FirstLine(text.size() > kNameLength ? text.substr(kNameLength) : std::string());
  // Runs of commas and spaces count as one separator: "ON,2,0,3725" gives four fields, with the
  // seconds at index 3.
  const QStringList fields = rest.split(QRegularExpression("[, ]+"), Qt::SkipEmptyParts);
  if (fields.isEmpty()) return;
  const QString& state = fields[0];
  CRTKPaneConfigBase& pane = m_wndBaseConfig;
  const auto enable = [&pane](UINT id, bool on) {
    if (CWnd* control = pane.GetDlgItem(id)) control->EnableWindow(on);
  };
  // Start and cancel are enabled in opposition, following the state the receiver reports. A state
  // other than "OFF" or "ON" changes nothing.
  if (state == "OFF") {
    enable(CRTKPaneConfigBase::IDC_BTN_START_SURVEY, true);
    enable(CRTKPaneConfigBase::IDC_BTN_CANCEL_SURVEY, false);
    enable(CRTKPaneConfigBase::IDC_EDIT_SURVEY_LOCATION, true);
    pane.m_strSurveyTimeLeft.clear();
    pane.UpdateData(FALSE);
  } else if (state == "ON") {
    enable(CRTKPaneConfigBase::IDC_BTN_START_SURVEY, false);
    enable(CRTKPaneConfigBase::IDC_BTN_CANCEL_SURVEY, true);
    enable(CRTKPaneConfigBase::IDC_EDIT_SURVEY_LOCATION, false);
    if (fields.size() > 1) pane.m_strSurveyLocation = fields[1];
    // A reply without the time field counts as 0 seconds and shows "0:00:00".
    const int seconds = fields.size() > 3 ? StringToInt(fields[3].toStdString()) : 0;
    const int hours = seconds / 3600;
    // Takes the whole hours out of the total minutes: 3725 seconds are 62 minutes, less 60 for the
    // one hour, so 2 remain, then 5 seconds, shown as "1:02:05".
    const int minutes = seconds / 60 - hours * 60;
    const int secs = seconds - hours * 3600 - minutes * 60;
    pane.m_strSurveyTimeLeft = QString::asprintf("%d:%02d:%02d", hours, minutes, secs);
    // Copies the members into the controls, so it has to follow the assignments above.
    pane.UpdateData(FALSE);
  }
}
