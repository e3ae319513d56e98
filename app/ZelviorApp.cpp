/*
 * Carries the program from start-up to shutdown around one global object. InitInstance prepares
 * sockets, number format and settings, gets the licence accepted and creates the main frame; Run
 * loops and then deletes that frame, and ExitInstance shuts the connection manager down. The
 * handlers share m_pMainWnd, which is null before the frame is created and after Run, so they test
 * it before use.
 */
#include "app/ZelviorApp.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>

#include "app/AboutDlg.h"
#include "app/EulaDlg.h"
#include "app/MainFrame.h"
#include "app/ReceiverLink.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "shell/ShellIds.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/SettingsStore.h"
#include "platform/Socket.h"
#include "toolkit/Desktop.h"
#include "toolkit/Resources.h"

CZelviorApp theApp;

CMainFrame* GetMainFrame() { return theApp.m_pMainWnd; }

namespace {

QPixmap ProgramIcon() {
  return QPixmap::fromImage(toolkit::LoadImageResource(QString::number(IDR_MAINFRAME_ICON)));
}

}  // namespace

CZelviorApp::CZelviorApp() = default;

CZelviorApp::~CZelviorApp() = default;

BOOL CZelviorApp::InitInstance() {
  m_hIcon = QIcon(ProgramIcon());
  // A write to a connection the receiver closed must answer an error, not end the program.
  IgnoreSigpipe();
  RegisterReceiverDevices();
  // Numbers in files, commands and settings never follow the user's decimal comma.
  ForceClassicNumericLocale();
  SetRegistryKey(SETTINGS_APP_KEY);

  // Acceptance is recorded only after IDOK, so declining leaves nothing recorded and ends start-up
  // before a frame exists.
  if (EulaPromptNeeded(GetSettingsStore())) {
    CEulaDlg eula;
    if (eula.DoModal() != IDOK) return FALSE;
    RecordEulaAccepted(GetSettingsStore());
  }

  auto* frame = new CMainFrame;
  // Set before LoadFrame so that GetMainFrame() already answers while the window is being built; a
  // failed load clears it again before the frame is deleted.
  m_pMainWnd = frame;
  if (!frame->LoadFrame(IDR_MAINFRAME_ADVANCED)) {
    m_pMainWnd = nullptr;
    delete frame;
    return FALSE;
  }
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  // A settings file found damaged or unreadable at start-up is said once the window is there.
  ReportSettingsTrouble();
  return TRUE;
}

int CZelviorApp::Run() {
  const int code = m_pMainWnd ? QApplication::exec() : 0;
  delete m_pMainWnd;
  m_pMainWnd = nullptr;
  return code;
}

int CZelviorApp::ExitInstance() {
  // An exception leaving here would pass through main and terminate the program, so it is
  // swallowed and the exit code stays 0.
  try {
    ShutDownConnectionManager();
  } catch (...) {
    return 0;
  }
  return 0;
}

void CZelviorApp::OnHelpUserGuide() { OpenManual(MANUAL_USER_GUIDE); }

void CZelviorApp::OnHelpTechReference() { OpenManual(MANUAL_TECH_REFERENCE); }

void CZelviorApp::OpenManual(const std::string& partNumber) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return;
  const std::filesystem::path manual = FindManual(folder, partNumber);
  const HWND owner = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : NULL_HWND;
  if (manual.empty()) {
    MessageBox(owner, "Unable to find PDF file starting with " + partNumber, MESSAGE_BOX_CAPTION, MB_ICONWARNING | MB_OK);
    return;
  }
  // An empty answer means the manual can be read; any other text is the reason shown to the user.
  if (const std::string problem = ManualProblem(manual); !problem.empty()) {
    MessageBox(owner, "Unable to open the manual " + manual.string() + "\nThe file cannot be read (" + problem + ").",
               MESSAGE_BOX_CAPTION, MB_ICONWARNING | MB_OK);
    return;
  }
  if (!toolkit::StartProgram(QString::fromStdString(m_strDocumentViewer), {QString::fromStdString(manual.string())})) {
    MessageBox(owner,
               "Unable to start the PDF viewer (" + m_strDocumentViewer + ") to open the manual " + manual.string(),
               MESSAGE_BOX_CAPTION, MB_ICONWARNING | MB_OK);
  }
}

void CZelviorApp::OnAppAbout() {
  CAboutDlg about(m_pMainWnd);
  // With no main frame to ask for its mode, the links are shown.
  about.SetShowLinks(!m_pMainWnd || m_pMainWnd->GetMode() == FRAME_MODE_ADVANCED);
  about.DoModal();
}

void CZelviorApp::SetRegistryKey(const std::string& key) {
  m_strRegistryKey = key;
  // Replacing the store destroys the previous one, so a reference from GetSettingsStore() must not
  // be kept across this call.
  m_pSettings = std::make_unique<CSettingsStore>(key + "\\" + APPLICATION_NAME);
}

void CZelviorApp::ReportSettingsTrouble() {
  const std::string trouble = CSettingsStore::TakeTrouble();
  if (trouble.empty()) return;
  MessageBox(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : NULL_HWND, trouble, MESSAGE_BOX_CAPTION, MB_ICONWARNING | MB_OK);
}

CSettingsStore& CZelviorApp::GetSettingsStore() {
  // The first caller creates the store, so settings work even before InitInstance has set the key.
  if (!m_pSettings) SetRegistryKey(SETTINGS_APP_KEY);
  return *m_pSettings;
}
