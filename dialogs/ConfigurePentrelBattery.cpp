/*
 * Shows the receiver's battery and alarm threshold reports and hands the battery states on to the
 * main frame. OnBtnRequestStatus asks for both reports; ProcRxMessage takes them one at a time, in
 * either order, and stores their fields in the text members. DoDataExchange ties those members to
 * the controls, so new text appears only after UpdateData(FALSE), while the thermometer bars are
 * set directly.
 */
#include "dialogs/ConfigurePentrelBattery.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "shell/BatteryStatus.h"
#include "shell/MainFrameServices.h"
#include "shell/ShellIds.h"
#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"
#include "platform/MessageBox.h"

namespace {

// Drops CR and LF wherever they stand, so that a raw message fits on one line of its text control.
std::string WithoutLineEnds(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CConfigurePentrelBattery::CConfigurePentrelBattery(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnCommand(IDC_BTN_REQUEST_STATUS, [this] { OnBtnRequestStatus(); });
  AddResponseTag("[BATSTAT]");
  AddResponseTag("[PWALARMLVL]");
  CreateModeless(IDD, parent);
}

BOOL CConfigurePentrelBattery::OnInitDialog() {
  // Cleared ahead of the base class's initialisation, which therefore already runs with the flag
  // off.
  m_bResponseTimeoutEnabled = false;
  CConfigureBaseDlg::OnInitDialog();
  UpdateData(FALSE);
  for (UINT id : {IDC_BATTERY1_THERMOMETER, IDC_BATTERY2_THERMOMETER}) {
    if (CProgressCtrl* bar = GetDlgItemAs<CProgressCtrl>(id)) {
      // A provisional empty scale; the first "[BATSTAT]" replaces it with 0 to 120, the span from
      // -45 to 75.
      bar->SetRange(0, 100);
      bar->SetPos(0);
    }
  }
  return TRUE;
}

void CConfigurePentrelBattery::DoDataExchange(CDataExchange* pDX) {
  CConfigureBaseDlg::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_POWER_SOURCE, m_strPowerSource);
  DDX_Text(pDX, IDC_SOURCE_VOLTAGE, m_strSourceVoltage);
  DDX_Text(pDX, IDC_BATSTAT_TEXT, m_strBatstatText);
  DDX_Text(pDX, IDC_BATTERY1_VOLTAGE, m_strBattery1Voltage);
  DDX_Text(pDX, IDC_BATTERY1_STATE, m_strBattery1State);
  DDX_Text(pDX, IDC_BATTERY1_TEMPERATURE, m_strBattery1Temperature);
  DDX_Text(pDX, IDC_BATTERY2_VOLTAGE, m_strBattery2Voltage);
  DDX_Text(pDX, IDC_BATTERY2_STATE, m_strBattery2State);
  DDX_Text(pDX, IDC_BATTERY2_TEMPERATURE, m_strBattery2Temperature);
  DDX_Text(pDX, IDC_THRESHOLD_LOW, m_strThresholdLow);
  DDX_Text(pDX, IDC_THRESHOLD_NORMAL, m_strThresholdNormal);
  DDX_Text(pDX, IDC_THRESHOLD_HIGH, m_strThresholdHigh);
  DDX_Text(pDX, IDC_PWALARMLVL_TEXT, m_strPwAlarmText);
}

void CConfigurePentrelBattery::OnBtnRequestStatus() {
  if (!SendCommand("[OUTPUT]BATSTAT,ONCE\r\n[PWALARMLVL]\r\n"))
    MessageBox(GetSafeHwnd(),
               "Unable to Retrieve Battery Status data from the receiver. Please check the cables and power to make "
               "sure the receiver is powered-on and connected, and try again.",
               MESSAGE_BOX_CAPTION, MB_OK | MB_ICONERROR);
}

// Reads "+23.5" as 23 degrees and returns 23 + 45 = 68; "-60" is held at -45 and returns 0, "90"
// is held at 75 and returns 120. Leading plus signs are skipped by hand because from_chars does
// not accept them. Text without a number counts as 0 C and so returns 45, not an empty bar.
int CConfigurePentrelBattery::ThermometerPosition(const std::string& temperature) {
  std::size_t start = 0;
  while (start < temperature.size() && temperature[start] == '+') ++start;
  double value = 0;
  // A reading that is no number, "NAN" and "INF" among them, is an unknown temperature: 0 C.
  if (std::from_chars(temperature.data() + start, temperature.data() + temperature.size(), value).ec != std::errc() ||
      !std::isfinite(value))
    value = 0;
  const double whole = std::trunc(value);
  // Limited while still a double: converting a value outside the int range would be undefined.
  const int degrees = static_cast<int>(std::clamp(whole, double{THERMOMETER_MIN}, double{THERMOMETER_MAX}));
  return degrees - THERMOMETER_MIN;
}

// Fills the caller's text, which waits for the caller's UpdateData(FALSE), but tells the frame at
// once. Any battery number other than 1 is taken as battery 2.
void CConfigurePentrelBattery::ShowBatteryState(const std::string& field, QString& text, int battery) {
  const BatteryState state = BatteryStateOfText(field);
  text = Text(field + state.strDescription);
  if (IMainFrameServices* frame = GetMainFrameServices()) {
    if (battery == 1)
      frame->SetBattery1Status(state.nStatus);
    else
      frame->SetBattery2Status(state.nStatus);
  }
}

void CConfigurePentrelBattery::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet) return;
  const std::string name = packet->GetMessageName();
  const std::string text(packet->GetText(), packet->GetLength());
  // The thresholds are fields 1 to 3; the whole message goes to its own text line as well.
  if (name == "[PWALARMLVL]") {
    m_strThresholdLow = Text(GetAsciiField(text, 1));
    m_strThresholdNormal = Text(GetAsciiField(text, 2));
    m_strThresholdHigh = Text(GetAsciiField(text, 3));
    m_strPwAlarmText = Text(WithoutLineEnds(text));
    UpdateData(FALSE);
    return;
  }
  if (name != "[BATSTAT]") return;
  // Field 0 is the power source, 2 the source voltage, 3 to 5 battery 1's voltage, temperature and
  // state, 6 to 8 the same for battery 2. Field 1 is seen only in the raw text line.
  m_strSourceVoltage = Text(GetAsciiField(text, 2));
  m_strBattery1Voltage = Text(GetAsciiField(text, 3));
  m_strBattery1Temperature = Text(GetAsciiField(text, 4));
  m_strBattery2Voltage = Text(GetAsciiField(text, 6));
  m_strBattery2Temperature = Text(GetAsciiField(text, 7));
  ShowBatteryState(GetAsciiField(text, 5), m_strBattery1State, 1);
  ShowBatteryState(GetAsciiField(text, 8), m_strBattery2State, 2);
  m_strBatstatText = Text(WithoutLineEnds(text));
  // A source other than these three leaves the previous power source line standing.
  const std::string source = GetAsciiField(text, 0);
  if (source == "EXT")
    m_strPowerSource = "Power Source : Using External Power";
  else if (source == "BAT1")
    m_strPowerSource = "Power Source : Using Battery 1";
  else if (source == "BAT2")
    m_strPowerSource = "Power Source : Using Battery 2";
  // Pairs a bar with the index of its battery's temperature field.
  const std::pair<UINT, int> bars[] = {{IDC_BATTERY1_THERMOMETER, 4}, {IDC_BATTERY2_THERMOMETER, 7}};
  for (const auto& [id, field] : bars) {
    if (CProgressCtrl* bar = GetDlgItemAs<CProgressCtrl>(id)) {
      // The range must match ThermometerPosition, which counts from THERMOMETER_MIN.
      bar->SetRange(0, THERMOMETER_MAX - THERMOMETER_MIN);
      bar->SetPos(ThermometerPosition(GetAsciiField(text, field)));
      bar->SetBarColor(THERMOMETER_COLOR);
    }
  }
  UpdateData(FALSE);
}
