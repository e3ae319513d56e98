/*
 * Starts the upload of the built-in geoid table. Pressing Start builds a progress dialog on the
 * stack, copies the restart check box into it and runs it, unless a log file is playing back. The
 * run goes through one shared runner, set by SetGeoidProgressRunner and used by whichever dialog
 * calls RunGeoidProgress.
 */
#include "loaders/ConfigureLoadGGM02Dlg.h"

#include "loaders/ConfigureLoadGGM02ProgressDlg.h"
#include "loaders/LoaderGuards.h"
#include "loaders/protocol/BulkLoad.h"

namespace {

GeoidProgressRunner& GeoidRunner() {
  static GeoidProgressRunner runner;
  return runner;
}

}  // namespace

void SetGeoidProgressRunner(GeoidProgressRunner runner) { GeoidRunner() = std::move(runner); }

int RunGeoidProgress(CConfigureLoadGGM02ProgressDlg& progress) {
  return GeoidRunner() ? GeoidRunner()(progress) : progress.DoModal();
}

CConfigureLoadGGM02Dlg::CConfigureLoadGGM02Dlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnCommand(IDC_BTN_START_LOADING, [this] { OnBtnStartLoading(); });
  OnCommand(IDCANCEL, [this] { OnBtnClose(); });
  CreateModeless(IDD, parent);
}

CConfigureLoadGGM02Dlg::~CConfigureLoadGGM02Dlg() { DestroyWindow(); }

void CConfigureLoadGGM02Dlg::DoDataExchange(CDataExchange* pDX) {
  CConfigureBaseDlg::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_STATIC_VERSION, m_strVersion);
}

BOOL CConfigureLoadGGM02Dlg::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  m_strVersion = QString::fromStdString(GetBuiltInDescription());
  // Copies m_strVersion into the control through DoDataExchange, so the text has to be set first.
  UpdateData(FALSE);
  CheckDlgButton(IDC_CHECK_RESTART, BST_CHECKED);
  return TRUE;
}

void CConfigureLoadGGM02Dlg::OnBtnStartLoading() {
  if (RefuseLoadWhilePlayingBack(*this)) return;
  CConfigureLoadGGM02ProgressDlg progress(this);
  progress.m_bRestartReceiver = IsDlgButtonChecked(IDC_CHECK_RESTART) != 0;
  // Any result but IDOK keeps this dialog shown, so the user can start again.
  if (RunGeoidProgress(progress) == IDOK) ShowWindow(SW_HIDE);
}
