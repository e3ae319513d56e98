#include "app/MainFrame.h"

#include <QEventLoop>
#include <QCoreApplication>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <utility>

#include "app/KitThemes.h"
#include "app/ReceiverLink.h"
#include "app/Resource.h"
#include "app/StatusPaneLook.h"
#include "app/ZelviorApp.h"
#include "shell/ShellIds.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "dialogs/ConfigureLoggingDlg.h"
#include "dialogs/ConfigureUserProfileDlg.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "io/TVXVeviROConfigurator.h"
#include "platform/MessageBox.h"
#include "toolkit/Resources.h"
#include "toolkit/WindowFrame.h"
#include "views/base/MessageViewBase.h"

namespace {

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr const char* FRAME_SKIN = "NormalTalvex.INI";
constexpr int TOOLTIP_MARGIN = 2;
constexpr int TOOLTIP_MAX_WIDTH = 180;

// The images of the status-pane strip, in order.
constexpr UINT kStatusIcons[] = {173, 176, 178, 180, 182, 187, 186, 184};

QPixmap StatusIcon(UINT paneId) {
  static const CImageList icons(static_cast<UINT>(IDB_STATUS_ICONS), 16, 16, 0xC0C0C0);
  for (std::size_t i = 0; i < std::size(kStatusIcons); ++i) {
    if (kStatusIcons[i] == paneId) return icons.GetImage(static_cast<int>(i));
  }
  return QPixmap();
}

}  // namespace

CMainFrame::CMainFrame(std::vector<CatalogueRow> catalogue, int mode) : m_catalogue(std::move(catalogue)) {
  SetMode(mode == FRAME_MODE_RTK_WIZARD ? FRAME_MODE_RTK_WIZARD : FRAME_MODE_ADVANCED);
  // The skin is loaded before anything of the window exists, so every part is made in its look.
  ApplySkin(FRAME_SKIN);
  SetFirmwareLoadActive(false);

  OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) {
    OnClose();
    return 0;
  });
  OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
    // The views are told first, while their windows still exist, so each unsubscribes and gives
    // up its tab; then the main window going ends the program's event loop. (Ended, not asked to
    // end: a quit is refused while another window, a loader's dialog, is still open.)
    CloseAllViews();
    m_pPaneManager.reset();
    if (theApp.m_pMainWnd == this) QCoreApplication::exit(0);
    return 0;
  });
  OnMessage(WM_SHOWWINDOW, [this](WPARAM shown, LPARAM) {
    // The splash comes once the frame stands where the window manager framed (and maximised) it:
    // centred over it then, as a dialog is, it is placed once and never seen to move.
    if (shown && std::exchange(m_bSplashDue, false)) {
      toolkit::WhenOnDisplay(GetWidget(), GetWidget(), [this] {
        if (m_nSplashTicks > 0) m_dlgSplash.ShowWindow(SW_SHOW);
      });
    }
    return 0;
  });
  OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) {
    OnTimer(id);
    return 0;
  });
  OnMessage(WM_FRAME_RECEIVER_HEARD, [this](WPARAM, LPARAM) {
    WatchReceiverLink();
    return 0;
  });
  OnMessage(WM_TVX_CONNECTION_CHANGED, [this](WPARAM w, LPARAM code) { return OnConnectionChanged(w, code); });
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM code, LPARAM pane) { return OnDockingPaneNotify(code, pane); });
  OnMessage(WM_TASKPANEL_NOTIFY, [this](WPARAM code, LPARAM item) {
    const auto* panelItem = reinterpret_cast<const CTaskPanelItem*>(item);
    return OnTaskPanelNotify(code, panelItem ? static_cast<LPARAM>(panelItem->GetID()) : 0);
  });

  OnCommand(ID_APP_EXIT, [this] { PostMessage(WM_CLOSE); });
  for (const CatalogueRow& row : m_catalogue) {
    if (!row.command || !row.InMode(m_nMode)) continue;
    if (row.IsView()) {
      OnCommand(row.command, [this, id = row.id] { ShowView(id); });
    } else {
      OnCommand(row.command, [this, id = row.id] { ShowToolDialog(id); });
    }
  }
  OnCommand(ID_HELP_USER_GUIDE, [] { theApp.OnHelpUserGuide(); });
  OnCommand(ID_HELP_TECH_REFERENCE, [] { theApp.OnHelpTechReference(); });
  OnCommand(ID_APP_ABOUT, [] { theApp.OnAppAbout(); });
  OnCommand(ID_TOOLBAR_INPUT_TERMINAL, [this] { ShowInputTerminal(); });
  OnCommand(ID_TOOLBAR_PROFILE, [this] {
    if (auto* profile = m_wndDockBarTools.GetProfileDialog()) profile->ShowWindow(SW_SHOW);
  });
  OnCommand(ID_TOOLBAR_DATA_LOGGING, [this] {
    if (auto* logging = m_wndDockBarTools.GetLoggingDialog()) logging->ShowWindow(SW_SHOW);
  });
  OnCommand(ID_TOOLBAR_CONNECTIONS, [this] { OnConnections(); });
  OnCommand(ID_TOOLBAR_PREFERENCES, [this] { m_wndDockBarTools.OnPreferences(); });
  OnCommand(ID_VIEW_STATUS_BAR, [this] {
    ShowStatusBar(!IsStatusBarVisible());
    if (QAction* item = FindMenuItem(ID_VIEW_STATUS_BAR)) item->setChecked(IsStatusBarVisible());
  });
  OnCommand(ID_WINDOWS_CLOSE_ALL, [this] { CloseAllViews(); });
}

CMainFrame::~CMainFrame() {
  // The window goes first, as it does when the user closes the frame; its WM_DESTROY handler
  // deactivates the views while they still have windows, and still finds every member.
  DestroyWindow();
  DeleteViewsAndTools();
  if (theApp.m_pMainWnd == this) theApp.m_pMainWnd = nullptr;
  if (GetMainFrameServices() == this) SetMainFrameServices(nullptr);
}

BOOL CMainFrame::LoadFrame(UINT resourceId) {
  if (!theApp.m_pMainWnd) theApp.m_pMainWnd = this;
  // The program's one frame serves the dialogs and views.
  if (theApp.m_pMainWnd == this) {
    SetMainFrameServices(this);
    // Dialogs asked for while no window of the program is active belong over it.
    AfxSetMainWnd(this);
  }
  if (resourceId != static_cast<UINT>(IDR_MAINFRAME_ADVANCED)) return FALSE;
  return OnCreate() == 0;
}

int CMainFrame::OnCreate() {
  if (!CreateFrame(QString(), QSize(FRAME_WIDTH, FRAME_HEIGHT))) return -1;
  SetMinTrackSize(QSize(FRAME_MIN_WIDTH, FRAME_MIN_HEIGHT));
  if (!m_wndView.Create(this, AFX_IDW_PANE_FIRST)) return -1;
  SetClientWindow(&m_wndView);
  if (!CreateStatusBar()) return -1;
  // The command bars' theme before the tool strip, the panes and the menus, which it draws.
  SetCommandBarsTheme(std::make_unique<CCommandBarsTheme>());
  CreateDockBarTools();
  CreateDockingPanes();
  if (!CreateMenuBar()) return -1;

  m_nSplashTicks = FRAME_SPLASH_TICKS;
  m_bSplashDue = m_dlgSplash.Create(IDD_ABOUTBOX, this);

  m_hIcon = QIcon(QPixmap::fromImage(toolkit::LoadImageResource(QString::number(IDR_MAINFRAME_ICON))));
  SetIcon(QPixmap::fromImage(toolkit::LoadImageResource(QString::number(IDR_MAINFRAME_ICON))));
  SetToolTipLook(TOOLTIP_MARGIN, TOOLTIP_MAX_WIDTH, QApplication::font("QMenu"));
  LoadAccelerators(IDR_ACCELERATORS);

  m_infoFeed.Create(this);
  CreateViewsAndTools();
  ListenToConnections(GetSafeHwnd());
  SetTimer(TIMER_FRAME_CLOCK, FRAME_CLOCK_PERIOD_MS);
  UpdateLocalTimePane();
  return 0;
}

BOOL CMainFrame::CreateStatusBar() {
  CStatusBar* status = GetStatusBar();
  if (!status) return FALSE;
  CStatusBar& bar = *status;
  bar.AddPane(ID_INDICATOR_CONTROL_PORT, "Control port: not connected", StatusIcon(ID_INDICATOR_CONTROL_PORT));
  bar.AddPane(ID_INDICATOR_LOG_FILE, "", StatusIcon(ID_INDICATOR_LOG_FILE));
  bar.AddPane(ID_INDICATOR_BATTERY1, "", StatusIcon(ID_INDICATOR_BATTERY1));
  bar.AddPane(ID_INDICATOR_BATTERY2, "", StatusIcon(ID_INDICATOR_BATTERY2));
  bar.AddPane(0, "", QPixmap(), true);
  bar.AddPane(ID_INDICATOR_LOCAL_TIME, "Local Time: ");
  bar.SetPaneWidthToText(ID_INDICATOR_LOCAL_TIME);
  return TRUE;
}

void CMainFrame::CreateDockBarTools() {
  if (m_wndDockBarTools.Create(this, AFX_IDW_DOCKBAR_TOP, m_nMode)) AddTopBand(&m_wndDockBarTools, DOCKBAR_TOOLS_HEIGHT);
}

void CMainFrame::CreateDockingPanes() {
  CDockingPaneWnd& panes = *m_pPaneManager;
  if (!panes.InstallDockingPanes(this)) return;
  CDockingPane* communication =
      panes.CreatePane(IDR_PANE_COMMUNICATION, QRect(0, 0, 200, 80), DOCK_BOTTOM);
  CDockingPane* terminal =
      panes.CreatePane(IDR_PANE_INPUT_TERMINAL, QRect(0, 0, 200, 80), DOCK_RIGHT, communication);
  CDockingPane* views = panes.CreatePane(IDR_PANE_VIEWS, QRect(0, 0, 200, 120), DOCK_LEFT);
  if (communication) communication->SetOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_FLOAT);
  if (terminal) terminal->SetOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_FLOAT);
  if (views) views->SetOptions(PANE_OPTION_NO_CAPTION);

  m_wndShortcutBar.Create(this, 0);
  m_wndShortcutBar.SetOwnTheme();
  m_wndTaskPanel.Create(&m_wndShortcutBar, 0);
  m_wndTaskPanel.SetNotifyWindow(this);
  m_wndShortcutBar.AddItem(ID_SHORTCUT_TASKPANEL, toolkit::LoadString(IDR_PANE_VIEWS), &m_wndTaskPanel);
  m_wndShortcutBar.SelectItem(ID_SHORTCUT_TASKPANEL);

  // The catalogue's rows, group by group; each image of the strip goes to the item that names it.
  std::vector<UINT> icons;
  for (UINT group : CatalogueGroups()) {
    m_wndTaskPanel.AddGroup(group, toolkit::LoadString(group));
    for (const CatalogueRow& row : m_catalogue) {
      if (row.group != group || !row.item || !row.InMode(m_nMode)) continue;
      m_wndTaskPanel.AddItem(group, row.item, toolkit::LoadString(row.item));
      if (row.image < 0) continue;
      if (icons.size() <= static_cast<std::size_t>(row.image)) icons.resize(static_cast<std::size_t>(row.image) + 1);
      icons[static_cast<std::size_t>(row.image)] = row.item;
    }
  }
  m_wndTaskPanel.SetIcons(CImageList(static_cast<UINT>(IDB_NAVIGATOR_ICONS), 24, 24, 0xC0C0C0), icons);

  // Panes already shown get their windows now; the others when they are first shown.
  for (CDockingPane* pane : {communication, terminal, views}) {
    if (pane && !pane->IsHidden() && !pane->GetChild()) {
      OnDockingPaneNotify(DOCKPANE_NOTIFY_SHOWWINDOW, reinterpret_cast<LPARAM>(pane));
    }
  }
}

BOOL CMainFrame::CreateMenuBar() {
  auto menu = LoadMenuResource(IDR_MAINFRAME_ADVANCED);
  if (!menu || !MainWindow()) return FALSE;
  // Each navigator group's popup (the one of the same caption) lists the group's rows.
  for (MenuNode& popup : *menu) {
    if (popup.kind != MenuNode::Popup) continue;
    for (UINT group : CatalogueGroups()) {
      if (QString(popup.text).remove('&') != toolkit::LoadString(group)) continue;
      for (const CatalogueRow& row : m_catalogue) {
        if (row.group != group || !row.command || !row.InMode(m_nMode)) continue;
        MenuNode item;
        item.id = row.command;
        item.text = toolkit::LoadString(row.item);
        popup.children.push_back(item);
      }
    }
  }
  FillMenuBar(MainWindow()->menuBar(), *menu, this);
  return TRUE;
}

LRESULT CMainFrame::OnDockingPaneNotify(WPARAM code, LPARAM pane) {
  if (code != DOCKPANE_NOTIFY_SHOWWINDOW) return 0;
  auto* dockingPane = reinterpret_cast<CDockingPane*>(pane);
  if (!dockingPane) return 0;
  if (dockingPane->GetChild()) return 1;
  switch (dockingPane->GetID()) {
    case IDR_PANE_COMMUNICATION:
      if (!m_wndCommunication.IsWindow()) m_wndCommunication.Create(this, IDC_COMMUNICATION_WND, QRect(), false);
      dockingPane->Attach(&m_wndCommunication);
      break;
    case IDR_PANE_INPUT_TERMINAL:
      if (!m_wndTerminal.IsWindow()) m_wndTerminal.Create(this, IDC_TERMINAL_WND, QRect(), false);
      dockingPane->Attach(&m_wndTerminal);
      break;
    case IDR_PANE_VIEWS:
      dockingPane->Attach(&m_wndShortcutBar);
      break;
    default:
      break;
  }
  return 1;
}

void CMainFrame::ShowInputTerminal() {
  if (m_pPaneManager) m_pPaneManager->ShowPane(IDR_PANE_INPUT_TERMINAL);
  if (m_wndTerminal.IsWindow()) m_wndTerminal.FocusCommandEdit();
}

void CMainFrame::OnTimer(UINT_PTR id) {
  if (id == TIMER_FRAME_CLOCK) {
    UpdateLocalTimePane();
    m_infoFeed.ShowHeldSummary();
    WatchReceiverLink();
  }
  if (m_nSplashTicks > 0 && --m_nSplashTicks == 0) m_dlgSplash.EndDialog(IDOK);
}

void CMainFrame::OnClose() {
  if (m_bClosing) return;
  const HWND self = GetSafeHwnd();
  if (IsFirmwareLoadActive()) {
    MessageBox(self, "A Firmware Downline Load is in progress.\nPlease Stop It Before Exiting", MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  // Every question is asked before anything is stopped, so a No leaves everything as it was.
  const bool stopLogging = m_bLogging;
  const bool disconnect = m_bPortActive;
  if (stopLogging &&
      MessageBox(self, "Logging is in progress.\nAre you sure you want to exit?", MESSAGE_BOX_CAPTION, MB_YESNO) != IDYES) {
    return;
  }
  if (disconnect &&
      MessageBox(self, "The data communications port is active.\nAre you sure you want to exit?", MESSAGE_BOX_CAPTION,
                 MB_YESNO) != IDYES) {
    return;
  }
  m_bClosing = true;
  CConfigureLoggingDlg* logging = m_wndDockBarTools.GetLoggingDialog();
  if (stopLogging && logging) logging->StopLogging();
  if (disconnect) {
    if (CConfigureCOMPortDlg* port = m_wndDockBarTools.GetPortDialog()) port->Disconnect();
  }
  // Logging ends before the window goes, however late its ticks come on a loaded machine: the
  // frame waits for its end, and only a dialog that never ends is ended here.
  if (!WaitForShutdown(m_nCloseWaitLimitMs) && m_bLogging && logging) {
    const std::string path = logging->GetLogFilePath();
    logging->FinishLogging();
    MessageBox(self,
               "Logging did not finish in time while the program closed.\nThe log file " + path + " may be incomplete.",
               MESSAGE_BOX_CAPTION, MB_OK | MB_ICONWARNING);
  }
  if (IsWindow()) KillTimer(TIMER_FRAME_CLOCK);
  DestroyWindow();
}

bool CMainFrame::WaitForShutdown(int limitMs) {
  if (!m_bLogging && !m_bPortActive) return true;
  // The event loop keeps running, so the logging dialog's timer can finish its shutdown; its end
  // (SetLogFile with no path) and the disconnect (SetConnectedPort with none) end the wait.
  QEventLoop loop;
  m_pShutdownLoop = &loop;
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  loop.exec();
  m_pShutdownLoop = nullptr;
  return !m_bLogging && !m_bPortActive;
}

void CMainFrame::NoteShutdownProgress() {
  if (m_pShutdownLoop && !m_bLogging && !m_bPortActive) m_pShutdownLoop->quit();
}
