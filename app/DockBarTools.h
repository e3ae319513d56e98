#pragma once
// The strip across the top of the frame: a row of six tool buttons over the information panel.
// It creates and owns the user-profile, logging and port dialogs (in the RTK wizard mode, the
// wizard's serial-only port dialog).

#include <memory>

#include "app/InfoPanel.h"
#include "shell/ShellIds.h"
#include "toolkit/FrameWnd.h"
#include "toolkit/Wnd.h"

class CConfigureCOMPortDlg;
class CConfigureCOMPortRtkWizardDlg;
class CConfigureLoggingDlg;
class CConfigureUserProfileDlg;

inline constexpr int DOCKBAR_TOOLS_HEIGHT = 112;

class CDockBarTools : public CWnd {
 public:
  CDockBarTools();
  ~CDockBarTools() override;

  // Creates the strip, its children and the three dialogs (owned by the frame window); the port
  // dialog is the one of the frame's mode.
  BOOL Create(CWnd* frame, UINT id, int mode = FRAME_MODE_ADVANCED);

  CInfoPanel& GetInfoPanel() { return m_wndInfoPanel; }
  CToolBar* GetToolBar() const { return m_pToolBar.get(); }
  CConfigureUserProfileDlg* GetProfileDialog() const { return m_pProfileDlg.get(); }
  CConfigureLoggingDlg* GetLoggingDialog() const { return m_pLoggingDlg.get(); }
  // The port dialog the user connects with, whichever the mode's.
  CConfigureCOMPortDlg* GetPortDialog() const { return m_pPortDlg.get(); }
  // The wizard mode's port dialog; null in the advanced mode.
  CConfigureCOMPortRtkWizardDlg* GetWizardPortDialog() const;


  void OnPreferences();
  void RepositionChildren(int width, int height);

 private:
  void CreateToolBar();

  CInfoPanel m_wndInfoPanel;
  std::unique_ptr<CToolBar> m_pToolBar;
  std::unique_ptr<CConfigureUserProfileDlg> m_pProfileDlg;
  std::unique_ptr<CConfigureLoggingDlg> m_pLoggingDlg;
  std::unique_ptr<CConfigureCOMPortDlg> m_pPortDlg;
};
