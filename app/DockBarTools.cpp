/*
 * Builds the tool strip and routes its buttons. The constructor only registers handlers; Create
 * then makes the window, the information panel, the button row and the dialogs, and lays the
 * children out once. Button commands go to the application, the main frame, or this object's own
 * dialogs and handler. Later size changes repeat the same layout through WM_SIZE.
 */
#include "app/DockBarTools.h"

#include <QToolBar>

#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/ZelviorApp.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "dialogs/ConfigureCOMPortRtkWizardDlg.h"
#include "dialogs/ConfigureLoggingDlg.h"
#include "dialogs/ConfigureUserProfileDlg.h"
#include "platform/MessageBox.h"
#include "toolkit/Resources.h"

namespace {

// Position matters: CreateToolBar gives the button at index i the i-th image of the icon strip, so
// reordering here must be matched there.
constexpr UINT kButtonIds[] = {ID_TOOLBTN_USER_GUIDE,   ID_TOOLBTN_INPUT_TERMINAL, ID_TOOLBTN_PROFILE,
                               ID_TOOLBTN_DATA_LOGGING, ID_TOOLBTN_CONNECTIONS,    ID_TOOLBTN_PREFERENCES};

}  // namespace

CDockBarTools::CDockBarTools() {
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    const QRect client = GetClientRect();
    RepositionChildren(client.width(), client.height());
    return 0;
  });
  OnCommand(ID_TOOLBTN_USER_GUIDE, [] { theApp.OnHelpUserGuide(); });
  OnCommand(ID_TOOLBTN_INPUT_TERMINAL, [] {
    if (CMainFrame* frame = GetMainFrame()) frame->ShowInputTerminal();
  });
  OnCommand(ID_TOOLBTN_PROFILE, [this] {
    // Handlers are registered before Create makes the dialogs, so a command whose dialog is still
    // null does nothing.
    if (m_pProfileDlg) m_pProfileDlg->ShowWindow(SW_SHOW);
  });
  OnCommand(ID_TOOLBTN_DATA_LOGGING, [this] {
    if (m_pLoggingDlg) m_pLoggingDlg->ShowWindow(SW_SHOW);
  });
  OnCommand(ID_TOOLBTN_CONNECTIONS, [] {
    if (CMainFrame* frame = GetMainFrame()) frame->OnConnections();
  });
  OnCommand(ID_TOOLBTN_PREFERENCES, [this] { OnPreferences(); });
}

// The dialogs go first and the window last, all while the members that the registered handlers use
// still exist.
CDockBarTools::~CDockBarTools() {
  m_pProfileDlg.reset();
  m_pLoggingDlg.reset();
  m_pPortDlg.reset();
  DestroyWindow();
}

BOOL CDockBarTools::Create(CWnd* frame, UINT id, int mode) {
  if (!CWnd::Create(frame, id)) return FALSE;
  // The strip spans the frame's whole width at a fixed height.
  GetWidget()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  GetWidget()->setFixedHeight(DOCKBAR_TOOLS_HEIGHT);
  m_wndInfoPanel.Create(this, 0);
  CreateToolBar();
  m_pProfileDlg = std::make_unique<CConfigureUserProfileDlg>(frame);
  m_pLoggingDlg = std::make_unique<CConfigureLoggingDlg>(frame);
  if (mode == FRAME_MODE_RTK_WIZARD) {
    m_pPortDlg = std::make_unique<CConfigureCOMPortRtkWizardDlg>(frame);
  } else {
    m_pPortDlg = std::make_unique<CConfigureCOMPortDlg>(frame);
  }
  const QRect client = GetClientRect();
  RepositionChildren(client.width(), client.height());
  return TRUE;
}

// The cast yields null when the port dialog is of the plain type, and also before Create.
CConfigureCOMPortRtkWizardDlg* CDockBarTools::GetWizardPortDialog() const {
  return dynamic_cast<CConfigureCOMPortRtkWizardDlg*>(m_pPortDlg.get());
}

void CDockBarTools::CreateToolBar() {
  auto* bar = new QToolBar(GetWidget());
  // Icon and caption side by side, so the buttons stay one icon high and the panel below keeps its room.
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setIconSize(QSize(24, 24));
  bar->setMovable(false);
  bar->setFloatable(false);
  m_pToolBar = std::make_unique<CToolBar>(bar, this);
  const CImageList icons(static_cast<UINT>(IDB_TOOLSTRIP_ICONS), 24, 24, 0xC0C0C0);
  for (std::size_t i = 0; i < std::size(kButtonIds); ++i) {
    if (i > 0) m_pToolBar->AddSeparator();
    const QString caption = toolkit::LoadString(kButtonIds[i]);
    m_pToolBar->AddButton(kButtonIds[i], icons.GetImage(static_cast<int>(i)), caption, caption);
  }
  // Qt leaves a child hidden when it is added to an already visible parent, so the bar is shown
  // explicitly.
  bar->show();
}

// The bar takes its preferred height and the panel the rest: with height 112 and a bar of 36, the
// panel starts at 36 and gets 76. A height below the bar's clips the bar and leaves the panel 0,
// never a negative size. Children not yet created are skipped.
void CDockBarTools::RepositionChildren(int width, int height) {
  int barHeight = 0;
  if (m_pToolBar) {
    QToolBar* bar = m_pToolBar->Bar();
    barHeight = std::min(height, bar->sizeHint().height());
    bar->setGeometry(0, 0, width, barHeight);
  }
  if (m_wndInfoPanel.IsWindow()) m_wndInfoPanel.MoveWindow(0, barHeight, width, std::max(0, height - barHeight));
}

void CDockBarTools::OnPreferences() {
  MessageBox(GetSafeHwnd(), "This dialog box is under construction.\r\nPlease be patient while we work on it. :)",
             "Zelvior", MB_ICONINFORMATION | MB_OK);
}
