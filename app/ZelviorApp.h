#pragma once
// The application object: starts the program (licence prompt, main frame), owns the settings
// store under the application's key, opens the manuals and the About box, and tears the
// connection manager down at exit.

#include <QIcon>

#include <memory>
#include <string>

#include "platform/Types.h"

class CMainFrame;
class CSettingsStore;

class CZelviorApp {
 public:
  CZelviorApp();
  virtual ~CZelviorApp();
  CZelviorApp(const CZelviorApp&) = delete;
  CZelviorApp& operator=(const CZelviorApp&) = delete;

  // Start-up; FALSE ends the program. Needs the QApplication and the windowing layer.
  virtual BOOL InitInstance();
  // Runs the event loop until the main frame is gone, then deletes the frame object.
  int Run();
  // Closes every connection and stops the I/O threads; answers the exit code.
  virtual int ExitInstance();

  void OnHelpUserGuide();
  void OnHelpTechReference();
  // Finds the manual whose name holds the part number in the current folder and opens it in
  // the desktop's PDF viewer; every failure is told to the user.
  void OpenManual(const std::string& partNumber);
  void OnAppAbout();

  // Every setting of the program lives under this key ("Talvex Technology").
  void SetRegistryKey(const std::string& key);
  CSettingsStore& GetSettingsStore();
  // Shows the user, in one box, what went wrong with the settings file since it was last shown
  // (a damaged file and the defaults used, settings that could not be saved); nothing when all
  // went well.
  void ReportSettingsTrouble();

  // The program that opens documents, given the document's path as its one argument.
  void SetDocumentViewer(const std::string& program) { m_strDocumentViewer = program; }
  const std::string& GetDocumentViewer() const { return m_strDocumentViewer; }

  // The main window; set before the frame's window exists.
  CMainFrame* m_pMainWnd = nullptr;
  QIcon m_hIcon;

 private:
  std::string m_strRegistryKey;
  std::unique_ptr<CSettingsStore> m_pSettings;
  std::string m_strDocumentViewer = "xdg-open";
};

extern CZelviorApp theApp;

// The main frame, as the shell's own parts reach it (null before start-up); everything outside
// the shell reaches its services through GetMainFrameServices().
CMainFrame* GetMainFrame();

// The executable's name under the settings key.
inline constexpr const char* APPLICATION_NAME = "Zelvior";
