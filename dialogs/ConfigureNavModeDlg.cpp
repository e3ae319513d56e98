/*
 * Turns three pairs of ON/OFF buttons into commands for the receiver and sets them again from its
 * replies. A mode is known by its index in g_astrNavModes: mode n owns buttons 2n and 2n+1, so the
 * table, the id list in OnInitDialog and both directions of traffic must keep one order.
 */
#include "dialogs/ConfigureNavModeDlg.h"

#include <algorithm>
#include <cctype>

#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"

const std::array<std::string, 3> g_astrNavModes = {"RTCM1", "WAASEGNOS", "CVQRX"};

CConfigureNavModeDlg::CConfigureNavModeDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnCommand(IDC_BTN_APPLY, [this] { OnBtnApply(); });
  OnCommand(IDC_BTN_RETRIEVE, [this] { OnBtnRetrieve(); });
  AddResponseTag("[PRDGPSMODE]");
  CreateModeless(IDD, parent);
}

BOOL CConfigureNavModeDlg::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  // Listed as ON, OFF per mode in table order; CVQRX, mode 2, gets entries 4 and 5.
  const UINT ids[] = {IDC_RTCM1_ON, IDC_RTCM1_OFF, IDC_WAASEGNOS_ON, IDC_WAASEGNOS_OFF, IDC_CVQRX_ON, IDC_CVQRX_OFF};
  for (std::size_t i = 0; i < m_apButtons.size(); ++i) m_apButtons[i] = GetDlgItemAs<CButton>(ids[i]);
  return TRUE;
}

int CConfigureNavModeDlg::FindNavMode(const std::string& mode) {
  const auto found = std::find(g_astrNavModes.begin(), g_astrNavModes.end(), mode);
  return found == g_astrNavModes.end() ? -1 : static_cast<int>(found - g_astrNavModes.begin());
}

void CConfigureNavModeDlg::OnBtnApply() {
  for (std::size_t mode = 0; mode < g_astrNavModes.size(); ++mode) {
    const CButton* on = m_apButtons[mode * 2];
    // A mode with neither button selected, as after OnBtnRetrieve until its reply comes, goes out
    // as OFF.
    const bool selected = on && on->GetCheck() == BST_CHECKED;
    SendCommand(QString::fromStdString(
        FormatString("[PRDGPSMODE]%s,%s\r\n", g_astrNavModes[mode].c_str(), selected ? "ON" : "OFF")));
  }
}

void CConfigureNavModeDlg::OnBtnRetrieve() {
  for (CButton* button : m_apButtons)
    if (button) button->SetCheck(BST_UNCHECKED);
  SendCommand("[PRDGPSMODE]\r\n");
}

void CConfigureNavModeDlg::OnOK() {
  OnBtnApply();
  CConfigureBaseDlg::OnOK();
}

void CConfigureNavModeDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet || packet->GetMessageName() != "[PRDGPSMODE]") return;
  std::string text(packet->GetText(), packet->GetLength());
  // Upper-casing lets replies match the table in either case; the unsigned char parameter keeps
  // toupper defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const int index = FindNavMode(GetAsciiField(text, 0));
  if (index < 0) return;
  // Only an exact "ON" selects the ON button; other text shows as OFF.
  const bool on = GetAsciiField(text, 1) == "ON";
  CButton* onButton = m_apButtons[static_cast<std::size_t>(index) * 2];
  CButton* offButton = m_apButtons[static_cast<std::size_t>(index) * 2 + 1];
  if (onButton) onButton->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
  if (offButton) offButton->SetCheck(on ? BST_UNCHECKED : BST_CHECKED);
}
