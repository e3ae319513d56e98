/*
 * Fills a position entry from the keyboard or from the receiver, and hands that position to a
 * modal status dialog that performs the quick start. The request for the current solution returns
 * at once; its reply arrives later through ProcRxMessage, which writes into the same control that
 * OnBtnStart reads.
 */
#include "dialogs/ConfigureQRXQuickStartDlg.h"

#include "shell/ShellIds.h"
#include "dialogs/ConfigureQRXQuickStartStatusDlg.h"
#include "dialogs/QuickStartPosition.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "platform/MessageBox.h"

CConfigureQRXQuickStartDlg::CConfigureQRXQuickStartDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnCommand(IDC_BTN_START, [this] { OnBtnStart(); });
  OnCommand(IDC_BTN_USE_CURRENT_SOLUTION, [this] { OnBtnUseCurrentSolution(); });
  AddResponseTag("[SETPOSITION]");
  CreateModeless(IDD, parent);
}

BOOL CConfigureQRXQuickStartDlg::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  // The control takes the placeholder's place and size and builds its edits inside it.
  const CWnd* placeholder = GetDlgItem(IDC_LAT_LON_CONTROL);
  // The geometry is read before subclassing, while the item is still the placeholder; a null
  // rectangle leaves the control where it is.
  const QRect place = placeholder && placeholder->GetWidget() ? placeholder->GetWidget()->geometry() : QRect();
  m_ctrlLatLon.SubclassDlgItem(IDC_LAT_LON_CONTROL, this);
  if (!place.isNull()) m_ctrlLatLon.MoveWindow(place);
  return TRUE;
}

void CConfigureQRXQuickStartDlg::OnBtnUseCurrentSolution() { SendCommand("[SETPOSITION]\r\n"); }

void CConfigureQRXQuickStartDlg::OnBtnStart() {
  const double latitude = m_ctrlLatLon.GetLatitude();
  const double longitude = m_ctrlLatLon.GetLongitude();
  const double height = m_ctrlLatLon.GetHeight();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  // One open link is enough: the start is refused only when both the receiver's port and Ethernet
  // are closed.
  if (!manager || (!manager->IsPortOpen(RECEIVER_PORT_INDEX) && !manager->IsEthernetOpen())) {
    MessageBox(GetSafeHwnd(), "Port is not open!", MESSAGE_BOX_CAPTION, MB_OK | MB_ICONERROR);
    return;
  }
  CConfigureQRXQuickStartStatusDlg status(latitude, longitude, height, this);
  if (status.DoModal() == IDOK) ShowWindow(SW_HIDE);
}

// Replaces all three entries at once, including anything the user has typed since asking.
void CConfigureQRXQuickStartDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet || packet->GetMessageName() != "[SETPOSITION]") return;
  const SetPositionReply reply = ParseSetPositionReply(std::string(packet->GetText(), packet->GetLength()));
  m_ctrlLatLon.SetLatitude(reply.dLatitude);
  m_ctrlLatLon.SetLongitude(reply.dLongitude);
  m_ctrlLatLon.SetHeight(reply.dHeight);
}
