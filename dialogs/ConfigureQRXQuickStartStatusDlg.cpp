/*
 * Drives one quick start from command to closing. The START command goes out as the dialog opens,
 * the receiver's acceptance starts a repeating poll timer, and each usable status reply updates
 * the text, the bar and the Close button. Every way of ending passes through BeginClose, after
 * which the same timer's next tick starts the shutdown instead of polling.
 */
#include "dialogs/ConfigureQRXQuickStartStatusDlg.h"

#include "dialogs/QuickStartPosition.h"
#include "dialogs/ReplyText.h"
#include "io/TVXVeviROPacket.h"

CConfigureQRXQuickStartStatusDlg::CConfigureQRXQuickStartStatusDlg(double dLatitude, double dLongitude, double dHeight,
                                                                   CWnd* pParent)
    : CConfigureBaseDlg(IDD, pParent), m_dLatitude(dLatitude), m_dLongitude(dLongitude), m_dHeight(dHeight) {
  OnCommand(IDC_BTN_CANCEL, [this] { OnBtnCancel(); });
  OnCommand(IDC_BTN_RESET, [this] { OnBtnReset(); });
  OnCommand(IDC_BTN_CLOSE_STATUS, [this] { OnBtnClose(); });
  AddResponseTag("[QRXQUICKSTART]");
  AddResponseTag("[OK]");
  AddResponseTag("[??]");
}

BOOL CConfigureQRXQuickStartStatusDlg::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  // Listening before the command goes out, so that the receiver's answer cannot come back before
  // the window is shown and subscribed.
  SubscribeAll();
  SendCommand(QString::fromStdString(FormatQuickStartCommand(m_dLatitude, m_dLongitude, m_dHeight)));
  return TRUE;
}

// Once closing has begun replies are dropped, so a late acceptance can neither restart the timer,
// which would postpone the end, nor overwrite the last status.
void CConfigureQRXQuickStartStatusDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (m_bClosing || !packet) return;
  const std::string received(packet->GetText(), packet->GetLength());
  const std::string text = CompactReplyText(received);
  if (text.starts_with("[OK]QRXQUICKSTART")) {
    m_nPollTimer = SetTimer(QUICKSTART_POLL_TIMER, QUICKSTART_POLL_MS);
    m_nPollCount = 0;
    return;
  }
  // A refusal starts no polling and does not close the dialog: the message stays until the user
  // presses a button.
  if (text.starts_with("[??]QRXQUICKSTART")) {
    m_strStatus = "Quick start failed!";
    ShowStatus();
    return;
  }
  if (packet->GetMessageName() != "[QRXQUICKSTART]") return;
  const QuickStartStatusReply reply = ParseQuickStartStatus(received);
  if (!reply.bUsable) return;
  m_nLastStatus = static_cast<int>(reply.nStatus);
  // The count goes in and comes back changed, so the evaluation keeps no state of its own between
  // replies.
  const QuickStartStep step = EvaluateQuickStartStatus(reply, m_nPollCount);
  m_nPollCount = step.nPollCount;
  m_strStatus = QString::fromStdString(step.strStatus);
  if (CWnd* close = GetDlgItem(IDC_BTN_CLOSE_STATUS)) close->EnableWindow(step.bCloseEnabled ? TRUE : FALSE);
  // A negative progress means the bar stays where it is.
  if (step.nProgress >= 0) {
    if (auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS)) progress->SetPos(step.nProgress);
  }
  if (step.bBeginClose) BeginClose();
  ShowStatus();
}

void CConfigureQRXQuickStartStatusDlg::ShowStatus() { SetDlgItemText(IDC_STATUS, m_strStatus); }

void CConfigureQRXQuickStartStatusDlg::OnTimer(UINT_PTR id) {
  if (id == QUICKSTART_END_TIMER) {
    KillTimer(QUICKSTART_END_TIMER);
    EndDialog(IDCANCEL);
    return;
  }
  if (id != QUICKSTART_POLL_TIMER) {
    CConfigureBaseDlg::OnTimer(id);
    return;
  }
  // While open, a tick asks for the status; the first tick after BeginClose unsubscribes and arms
  // the end timer, so the window goes about 1000 + 500 ms after closing began.
  if (!m_bClosing) {
    SendCommand("[QRXQUICKSTART]\r\n");
    return;
  }
  KillTimer(QUICKSTART_POLL_TIMER);
  m_nPollTimer = 0;
  UnsubscribeAll();
  m_nPollCount = 0;
  // The pause lets the last replies drain without holding the window still.
  SetTimer(QUICKSTART_END_TIMER, QUICKSTART_END_MS);
}

void CConfigureQRXQuickStartStatusDlg::BeginClose() {
  m_bClosing = true;
  if (auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS)) progress->SetPos(100);
  // Setting the timer again under the same id restarts its interval, and also covers closing
  // before any polling had started.
  m_nPollTimer = SetTimer(QUICKSTART_POLL_TIMER, QUICKSTART_POLL_MS);
}

void CConfigureQRXQuickStartStatusDlg::OnCancel() {
  SendCommand("[QRXQUICKSTART]CANCEL\r\n");
  BeginClose();
}

void CConfigureQRXQuickStartStatusDlg::OnBtnReset() {
  SendCommand("[QRXQUICKSTART]RESET\r\n");
  BeginClose();
}

void CConfigureQRXQuickStartStatusDlg::OnBtnClose() { BeginClose(); }
