/*
 * Provides the common window behaviour of a running load: log, status, progress, reply
 * subscriptions and the watch on the receiver link. Ticks of the response timer go to the derived
 * class through OnLoaderTick, unless the link was lost, in which case OnReceiverLost is called
 * instead. The derived class starts the timer and reports through the protected helpers.
 */
#include "loaders/LoaderProgressDlg.h"

#include <QDateTime>

#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"

namespace {

constexpr int kLogLines = 100;

}  // namespace

CLoaderProgressDlg::CLoaderProgressDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {}

CLoaderProgressDlg::~CLoaderProgressDlg() { DestroyWindow(); }

BOOL CLoaderProgressDlg::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  // The baseline is taken as the dialog opens, so a link lost before the first tick is still
  // noticed.
  m_loss.Start();
  m_logWindow.SubclassDlgItem(IDC_LOG, this);
  m_logWindow.SetMaxLines(kLogLines);
  m_logWindow.SetDesktopFixedFont();
  if (auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS)) {
    progress->SetRange(0, 100);
    progress->SetPos(0);
  }
  return TRUE;
}

QString CLoaderProgressDlg::GetLogText() const { return m_logWindow.IsWindow() ? m_logWindow.GetWindowText() : QString(); }

QString CLoaderProgressDlg::GetStatusText() const { return GetDlgItemText(IDC_STATUS); }

int CLoaderProgressDlg::GetProgressPos() const {
  const auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS);
  return progress ? progress->GetPos() : 0;
}

void CLoaderProgressDlg::OnTimer(UINT_PTR id) {
  if (id == GetTemplateId()) {
    if (!EndIfReceiverLost()) OnLoaderTick();
  } else {
    CConfigureBaseDlg::OnTimer(id);
  }
}

// The base handles the notice first, and its result is what the caller gets, whether or not a loss
// was found.
LRESULT CLoaderProgressDlg::OnConnectionChanged(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CConfigureBaseDlg::OnConnectionChanged(wParam, lParam);
  EndIfReceiverLost();
  return result;
}

bool CLoaderProgressDlg::EndIfReceiverLost() {
  if (m_bLossTold || !m_loss.Lost()) return false;
  // Set before the call, so that a tick or notice arriving while OnReceiverLost runs does not
  // report the loss again. Later calls return false, so ticks reach OnLoaderTick again if the
  // timer is still running.
  m_bLossTold = true;
  OnReceiverLost();
  return true;
}

void CLoaderProgressDlg::AppendLog(const QString& text) {
  if (m_logWindow.IsWindow()) m_logWindow.AppendText(text + "\r\n", true);
}

void CLoaderProgressDlg::AppendStampedLog(const QString& text) {
  AppendLog(QDateTime::currentDateTime().toString("HH:mm:ss") + ": " + text);
}

void CLoaderProgressDlg::SetStatusLine(const QString& text) { SetDlgItemText(IDC_STATUS, text); }

void CLoaderProgressDlg::SetProgressPos(int percent) {
  if (auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS)) progress->SetPos(percent);
}

// A link that is closed at the time of the call is skipped, so names must be dropped before their
// link is closed and requested again after it is reopened.
void CLoaderProgressDlg::SubscribeReplies(const std::vector<std::string>& names, bool subscribe) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager || !IsWindow()) return;
  const HWND window = GetSafeHwnd();
  const bool port = manager->IsPortOpen(RECEIVER_PORT_INDEX);
  const bool ethernet = manager->IsEthernetOpen();
  for (const std::string& name : names) {
    if (subscribe) {
      if (port) manager->SubscribePort(name, window, RECEIVER_PORT_INDEX);
      if (ethernet) manager->SubscribeEthernet(name, window);
    } else {
      if (port) manager->UnsubscribePort(name, window, RECEIVER_PORT_INDEX);
      if (ethernet) manager->UnsubscribeEthernet(name, window);
    }
  }
}
