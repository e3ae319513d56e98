/*
 * Edits the settings of the receiver's radio, sends them as one command and fills the same
 * controls from the radio report. Seven flags record which settings are given; the handlers update
 * them and call IsSettingComplete, which enables Send only when all seven are set. Send and
 * Retrieve both end in a report request and start the response timer. Either ProcRxMessage stops
 * it when a report arrives, or OnTimer notes in the status text that none came.
 */
#include "dialogs/ConfigurePentrelRadio.h"

#include "shell/ShellIds.h"
#include "dialogs/PentrelRadioSettings.h"
#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"
#include "platform/MessageBox.h"

namespace {

// Item 0 is a prompt, not a power; OnSelChangePower accepts later items only. The item texts
// themselves go into the command and are matched against the report.
const char* const kPowerItems[] = {"Select...", "100", "200", "500", "1000"};
constexpr char kStandBy[] = "Stand By for the Radio To Respond with Status";

}  // namespace

// The window is created last, when the handlers and the response tag are already registered.
CConfigurePentrelRadio::CConfigurePentrelRadio(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnCommand(IDC_BTN_RETRIEVE, [this] { OnBtnRetrieve(); });
  OnCommand(IDC_BTN_SEND, [this] { OnBtnSend(); });
  OnControl(EN_CHANGE, IDC_FREQUENCY, [this] { OnChangeFrequency(); });
  OnControl(EN_CHANGE, IDC_THRESHOLD, [this] { OnChangeThreshold(); });
  OnControl(EN_CHANGE, IDC_NETWORK_ID, [this] { OnChangeNetworkId(); });
  OnCommand(IDC_WIDTH_12K5, [this] { OnRadioWidth12k5(); });
  OnCommand(IDC_WIDTH_25K, [this] { OnRadioWidth25k(); });
  OnCommand(IDC_PROTOCOL_0, [this] { OnRadioProtocol(0); });
  OnCommand(IDC_PROTOCOL_1, [this] { OnRadioProtocol(1); });
  OnCommand(IDC_PROTOCOL_2, [this] { OnRadioProtocol(2); });
  OnCommand(IDC_PROTOCOL_3, [this] { OnRadioProtocol(3); });
  OnCommand(IDC_RADIO_ON, [this] { OnRadioOn(); });
  OnCommand(IDC_RADIO_OFF, [this] { OnRadioOff(); });
  OnControl(LBN_SELCHANGE, IDC_POWER, [this] { OnSelChangePower(); });
  AddResponseTag("[RADIOSTAT]");
  CreateModeless(IDD, parent);
}

BOOL CConfigurePentrelRadio::OnInitDialog() {
  m_bResponseTimeoutEnabled = false;
  CConfigureBaseDlg::OnInitDialog();
  if (CListBox* power = GetDlgItemAs<CListBox>(IDC_POWER)) {
    power->ResetContent();
    for (const char* item : kPowerItems) power->AddString(item);
    power->SetCurSel(0);
  }
  for (UINT id : {IDC_FREQUENCY, IDC_THRESHOLD, IDC_NETWORK_ID}) SetItemText(id, "");
  for (UINT id : {IDC_RADIO_ON, IDC_RADIO_OFF, IDC_WIDTH_12K5, IDC_WIDTH_25K, IDC_PROTOCOL_0, IDC_PROTOCOL_1,
                  IDC_PROTOCOL_2, IDC_PROTOCOL_3})
    CheckDlgButton(id, BST_UNCHECKED);
  // Called directly so that the flags and the hint texts agree with the emptied fields from the
  // start.
  OnChangeFrequency();
  OnChangeThreshold();
  OnChangeNetworkId();
  IsSettingComplete();
  return TRUE;
}

std::string CConfigurePentrelRadio::ItemText(UINT id) const { return GetDlgItemText(id).toStdString(); }

void CConfigurePentrelRadio::SetItemText(UINT id, const std::string& text) {
  SetDlgItemText(id, QString::fromStdString(text));
}

// Both answers the question and sets the Send button, so whatever changes one of the flags has to
// call it afterwards.
bool CConfigurePentrelRadio::IsSettingComplete() {
  const bool complete = m_bOnOffGiven && m_bFrequencyGiven && m_bPowerGiven && m_bThresholdGiven &&
                        m_bNetworkIdGiven && m_bWidthGiven && m_bProtocolGiven;
  if (CWnd* send = GetDlgItem(IDC_BTN_SEND)) send->EnableWindow(complete ? TRUE : FALSE);
  return complete;
}

// The flag and both hint lines come from one check of the text as it stands, so they follow the
// typing. The threshold and network ID handlers work the same way.
void CConfigurePentrelRadio::OnChangeFrequency() {
  const RadioRangeCheck check = CheckRadioFrequency(ItemText(IDC_FREQUENCY));
  m_bFrequencyGiven = check.bValid;
  SetItemText(IDC_FREQUENCY_TEXT1, check.strFirst);
  SetItemText(IDC_FREQUENCY_TEXT2, check.strSecond);
  IsSettingComplete();
}

void CConfigurePentrelRadio::OnChangeThreshold() {
  const RadioRangeCheck check = CheckRadioThreshold(ItemText(IDC_THRESHOLD));
  m_bThresholdGiven = check.bValid;
  SetItemText(IDC_THRESHOLD_TEXT1, check.strFirst);
  SetItemText(IDC_THRESHOLD_TEXT2, check.strSecond);
  IsSettingComplete();
}

void CConfigurePentrelRadio::OnChangeNetworkId() {
  const RadioRangeCheck check = CheckRadioNetworkId(ItemText(IDC_NETWORK_ID));
  m_bNetworkIdGiven = check.bValid;
  SetItemText(IDC_NETWORK_ID_TEXT, check.strFirst);
  IsSettingComplete();
}

// Walks every id from first to last, so a group's buttons must lie in that range, and another
// button with an id between them would be cleared too. Ids without a control are passed over.
void CConfigurePentrelRadio::SelectOnly(UINT first, UINT last, UINT selected) {
  for (UINT id = first; id <= last; ++id)
    if (GetDlgItem(id)) CheckDlgButton(id, id == selected ? BST_CHECKED : BST_UNCHECKED);
}

void CConfigurePentrelRadio::OnRadioOn() {
  SelectOnly(IDC_RADIO_ON, IDC_RADIO_OFF, IDC_RADIO_ON);
  m_bOnOffGiven = true;
  IsSettingComplete();
}

void CConfigurePentrelRadio::OnRadioOff() {
  SelectOnly(IDC_RADIO_ON, IDC_RADIO_OFF, IDC_RADIO_OFF);
  m_bOnOffGiven = true;
  IsSettingComplete();
}

void CConfigurePentrelRadio::OnRadioWidth12k5() {
  SelectOnly(IDC_WIDTH_12K5, IDC_WIDTH_25K, IDC_WIDTH_12K5);
  m_bWidthGiven = true;
  IsSettingComplete();
}

void CConfigurePentrelRadio::OnRadioWidth25k() {
  SelectOnly(IDC_WIDTH_12K5, IDC_WIDTH_25K, IDC_WIDTH_25K);
  m_bWidthGiven = true;
  IsSettingComplete();
}

// The option is the index into this list, which is why the ids need not be consecutive here. An
// option outside 0 to 3 would clear all four buttons and still count as given.
void CConfigurePentrelRadio::OnRadioProtocol(int option) {
  const UINT ids[] = {IDC_PROTOCOL_0, IDC_PROTOCOL_1, IDC_PROTOCOL_2, IDC_PROTOCOL_3};
  for (int i = 0; i < 4; ++i) CheckDlgButton(ids[i], i == option ? BST_CHECKED : BST_UNCHECKED);
  m_bProtocolGiven = true;
  IsSettingComplete();
}

void CConfigurePentrelRadio::OnSelChangePower() {
  const CListBox* power = GetDlgItemAs<CListBox>(IDC_POWER);
  const int selected = power ? power->GetCurSel() : LB_ERR;
  // With the five items of kPowerItems, 1 to 4 count as given. No selection (LB_ERR) and the
  // prompt at 0 both fail the first test, which also keeps a missing list box from being
  // dereferenced.
  m_bPowerGiven = selected > 0 && selected < power->GetCount();
  IsSettingComplete();
}

// m_strStatus is the master copy with CR LF line ends; the control gets a converted copy and is
// scrolled so that the newest lines show.
void CConfigurePentrelRadio::SetStatus(const QString& text) {
  m_strStatus = text;
  // The edit keeps lines by LF.
  QString shown = m_strStatus;
  shown.replace("\r\n", "\n");
  SetDlgItemText(IDC_STATUS, shown);
  if (CEdit* status = GetDlgItemAs<CEdit>(IDC_STATUS)) status->ScrollToEnd();
}

void CConfigurePentrelRadio::AppendStatus(const QString& text) {
  // The separator goes only between entries, so the first one does not start with a blank line.
  SetStatus(m_strStatus + (m_strStatus.isEmpty() ? "" : "\r\n") + text);
}

void CConfigurePentrelRadio::ShowSendFailure() {
  MessageBox(GetSafeHwnd(),
             "Unable to Retrieve Radio Status data from the receiver. Please check the cables and power to make sure "
             "the receiver is powered-on and connected, and try again.",
             MESSAGE_BOX_CAPTION, MB_OK | MB_ICONERROR);
}

// Stops the timer of an earlier request first, so that its deadline cannot be taken for that of
// the new one. The callers start it again once the request has gone out.
bool CConfigurePentrelRadio::RequestReport() {
  StopResponseTimer();
  return SendCommand("[OUTPUT]RADIOSTAT,ONCE\r\n");
}

// Sends the settings first and then asks for a report, so that the status text ends with what the
// radio answers. The values are read from the controls at this moment; the flags only govern the
// button.
void CConfigurePentrelRadio::OnBtnSend() {
  if (ItemText(IDC_FREQUENCY).empty()) {
    MessageBox(GetSafeHwnd(), "Please Enter a Value for Radio Frequency", MESSAGE_BOX_CAPTION, MB_OK | MB_ICONWARNING);
    return;
  }
  RadioCommand command;
  command.bOn = IsDlgButtonChecked(IDC_RADIO_ON) == BST_CHECKED;
  command.strFrequency = ItemText(IDC_FREQUENCY);
  // Without a selection GetCurSel gives LB_ERR, which is no valid index, so item 0 is read
  // instead.
  if (const CListBox* power = GetDlgItemAs<CListBox>(IDC_POWER))
    command.strPower = power->GetText(power->GetCurSel() > 0 ? power->GetCurSel() : 0).toStdString();
  command.strThreshold = ItemText(IDC_THRESHOLD);
  command.strNetworkId = ItemText(IDC_NETWORK_ID);
  command.bWidth12k5 = IsDlgButtonChecked(IDC_WIDTH_12K5) == BST_CHECKED;
  // Option 3 is the remainder: it is also sent when none of the four buttons is checked.
  command.nProtocol = IsDlgButtonChecked(IDC_PROTOCOL_0) == BST_CHECKED   ? 0
                      : IsDlgButtonChecked(IDC_PROTOCOL_1) == BST_CHECKED ? 1
                      : IsDlgButtonChecked(IDC_PROTOCOL_2) == BST_CHECKED ? 2
                                                                          : 3;
  const QString line = QString::fromStdString(BuildRadioCommand(command));
  // An empty line is BuildRadioCommand's sign that the entries make no command; nothing has been
  // sent yet.
  if (line.isEmpty()) {
    MessageBox(GetSafeHwnd(), "Please enter the frequency, the RX threshold and the network ID as numbers.", MESSAGE_BOX_CAPTION,
               MB_OK | MB_ICONWARNING);
    return;
  }
  if (!SendCommand(line)) {
    ShowSendFailure();
    return;
  }
  SetStatus(line);
  // The settings have already gone out here, so the status text keeps the command, but no timer
  // runs for a report that was not requested.
  if (!RequestReport()) {
    ShowSendFailure();
    return;
  }
  AppendStatus(kStandBy);
  StartResponseTimer(RESPONSE_TIMEOUT_MS);
}

void CConfigurePentrelRadio::OnBtnRetrieve() {
  if (!RequestReport()) {
    ShowSendFailure();
    return;
  }
  // Retrieve starts the status text afresh, whereas Send keeps its command line above the stand-by
  // line.
  SetStatus(kStandBy);
  StartResponseTimer(RESPONSE_TIMEOUT_MS);
}

void CConfigurePentrelRadio::OnTimer(UINT_PTR id) {
  // Only the timer with the dialog's own id means a missing report; others belong to the base
  // class.
  if (id != IDD) {
    CConfigureBaseDlg::OnTimer(id);
    return;
  }
  AppendStatus(
      "There was no response received to the Radio Status command.\r\nThere might not be a radio installed.\r\nCheck "
      "the receiver.");
  // Stopped so that the notice is added once for a request, not at each further tick.
  StopResponseTimer();
}

void CConfigurePentrelRadio::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet || packet->GetMessageName() != "[RADIOSTAT]") return;
  const std::string raw(packet->GetText(), packet->GetLength());
  const QString rawText = QString::fromStdString(raw);
  // Any radio report ends the wait, even one saying that the radio is off or silent, since the
  // receiver has answered.
  StopResponseTimer();
  const RadioReport report = ParseRadioReport(raw);
  // Only the on/off choice changes; the other settings keep what they held.
  if (report.kind == RadioReportKind::Off) {
    OnRadioOff();
    AppendStatus("The radio is off.\r\nThe receiver reports the following:\r\n" + rawText);
    return;
  }
  if (report.kind == RadioReportKind::NoResponse) {
    AppendStatus("The radio does not respond.\r\nThe receiver reports the following:\r\n" + rawText);
    return;
  }
  // Entries 0 to 8 are read below without a size check, so ParseRadioReport must deliver at least
  // nine fields for a report of this kind. The reported values replace whatever the operator had
  // entered.
  const std::vector<std::string>& f = report.fields;
  OnRadioOn();
  // Each written value counts only when its range check passes.
  SetItemText(IDC_FREQUENCY, f[1]);
  OnChangeFrequency();
  if (CListBox* power = GetDlgItemAs<CListBox>(IDC_POWER)) {
    // Searching from -1 covers the list from its first item. A power that is not listed, such as
    // "250", leaves the selection and its flag unchanged.
    const int item = power->FindStringExact(-1, QString::fromStdString(f[2]));
    if (item != LB_ERR) {
      power->SetCurSel(item);
      OnSelChangePower();
    }
  }
  SetItemText(IDC_THRESHOLD, f[3]);
  OnChangeThreshold();
  SetItemText(IDC_NETWORK_ID, f[4]);
  OnChangeNetworkId();
  SetItemText(IDC_SOFTWARE_VERSION, f[5]);
  SetItemText(IDC_SERIAL_NUMBER, f[6]);
  std::string text = FormatString(
      "%sReceive Field Strength: %s dBm, Transmit frequency: %s MHz\r\nTransmit power: %s mW, RX Threshold: %s dBm, "
      "Network ID: %s\r\nSoftware Version Number: %s, Serial Number: %s",
      raw.c_str(), f[0].c_str(), f[1].c_str(), f[2].c_str(), f[3].c_str(), f[4].c_str(), f[5].c_str(), f[6].c_str());
  // A report without a protocol selects option 0, whether or not it carries a channel width.
  if (f[8].empty()) OnRadioProtocol(0);
  if (f[7].empty()) {
    // Without a width the 25 kHz button is selected, but the status text gets no width line.
    OnRadioWidth25k();
  } else {
    text += FormatString("\r\nChannel Width: %s kHz", f[7].c_str());
    // Only the exact text "12.5" selects the narrow channel; any other width selects 25 kHz.
    if (f[7] == "12.5")
      OnRadioWidth12k5();
    else
      OnRadioWidth25k();
    // The protocol is read only when a width came with it.
    if (!f[8].empty()) {
      const std::string name = RadioProtocolName(f[8]);
      text += ", Protocol option is " + (name.empty() ? std::string("Unknown") : name);
      // The digit's character becomes the option: '2' - '0' is 2. A protocol without a name is
      // shown as Unknown and leaves the buttons alone.
      if (!name.empty()) OnRadioProtocol(f[8][0] - '0');
    }
  }
  AppendStatus(QString::fromStdString(text));
  IsSettingComplete();
}
