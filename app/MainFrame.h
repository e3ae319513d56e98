#pragma once
// The program's only top-level window. It builds the whole layout (main view with the message
// tab, status bar, menu bar, tool strip, docking panes with the views navigator, splash), creates
// and owns every data view and tool dialog, routes the menu and navigator commands, runs the
// one-second clock, and decides whether the program may close. Its views and tool dialogs are the
// rows of its catalogue. Its services (status panes, connection state, information-panel
// messages, hand-offs between views) are what the views and dialogs reach through
// GetMainFrameServices(); its lookups and flags are for the shell itself.

#include <QIcon>
#include <QString>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/Catalogue.h"
#include "app/CommunicationWnd.h"
#include "app/DockBarTools.h"
#include "controls/DockingPaneWnd.h"
#include "app/MainView.h"
#include "app/ShortcutBarWnd.h"
#include "app/TaskPanelWnd.h"
#include "app/TerminalWnd.h"
#include "io/LinkWatch.h"
#include "shell/MainFrameServices.h"
#include "shell/ShellIds.h"
#include "toolkit/FrameWnd.h"
#include "views/InfoPanelFeed.h"

class CConfigureBaseDlg;
class CMessageViewBase;
class QEventLoop;

// One entry of the frame's registries of views and tool dialogs.
struct CDynamicToolbarItem {
  QString title;
  CWnd* window = nullptr;
  int id = 0;
  int image = -1;
  bool shown = false;
};

class CMainFrame : public CFrameWnd, public IMainFrameServices {
 public:
  // The frame makes the catalogue's views and tool dialogs (tests may pass one with more rows).
  explicit CMainFrame(std::vector<CatalogueRow> catalogue = Catalogue(), int mode = FRAME_MODE_ADVANCED);
  // A frame of that mode (FRAME_MODE_ADVANCED or FRAME_MODE_RTK_WIZARD) with the program's catalogue.
  explicit CMainFrame(int mode) : CMainFrame(Catalogue(), mode) {}
  ~CMainFrame() override;

  // Creates the window and everything in it; FALSE when a required part could not be made.
  BOOL LoadFrame(UINT resourceId);

 private:
  // The mode is the constructor's: everything the frame makes depends on it.
  void SetMode(int mode) { m_nMode = mode; }

 public:

  int GetMode() const override { return m_nMode; }

  // Views and tool dialogs.
  BOOL AddView(int viewId, CMessageViewBase* view);
  void AddToolDialog(int toolId, CConfigureBaseDlg* dialog, int image);
  void ShowView(int viewId) override;
  void ShowToolDialog(int toolId);
  CConfigureBaseDlg* FindToolDialog(int toolId) const;
  CMessageViewBase* FindView(int viewId) const;
  void CloseAllViews();
  void ShowInputTerminal();
  // Shows the port dialog; refused (false) while a log file plays back or is paused.
  bool OnConnections();
  const std::vector<CDynamicToolbarItem>& GetViewItems() const { return m_arrViewItems; }
  const std::vector<CDynamicToolbarItem>& GetToolItems() const { return m_arrToolItems; }
  const std::vector<std::unique_ptr<CMessageViewBase>>& GetViews() const { return m_arrViews; }
  const std::vector<CatalogueRow>& GetCatalogue() const { return m_catalogue; }

  // Status panes and title.
  void SetBattery1Status(int state) override;
  void SetBattery2Status(int state) override;
  void SetLogFile(const std::string& path) override;
  void SetLogFileNote(const std::string& note) override;
  void SetConnectedPort(const std::string& port) override;
  void UpdateLocalTimePane();
  // Writes a status pane's text (the port dialog's connection pane); nothing without that pane.
  void SetStatusPaneText(int paneId, const QString& text) override;
  QString GetStatusPaneText(int paneId);
  // In the control-port pane (the port is closed while a file plays), which gets its text back.
  void SetPlayback(const std::string& path, bool paused) override;

  // A connected receiver link that brought no receiver message for this long (the link watch
  // judges, by the state clock, at each second of the frame's clock) is shown silent, and its
  // data stale.
  static constexpr int SILENCE_NOTICE_SECONDS = static_cast<int>(CLinkWatch::QUIET_LIMIT_MS / 1000);
  // What the views and the information panel show in place of the fix of a receiver no longer
  // heard: after a lost or closed link or a playback's end, and after that silence.
  static constexpr const char* NO_RECEIVER_TEXT = "No receiver";
  static constexpr const char* STALE_TEXT = "Stale: no data from the receiver";

  // Connection state the dialogs leave with the frame.
  bool IsLogging() const { return m_bLogging; }
  bool IsPortActive() const { return m_bPortActive; }
  void SetEthernetConnection(const std::string& settings) override { m_strEthernetConnection = settings; }
  std::string GetEthernetConnection() const override { return m_strEthernetConnection; }
  void SetEthernetTcp(bool tcp) override { m_bEthernetTcp = tcp; }
  bool IsEthernetTcp() const override { return m_bEthernetTcp; }
  void SetConnectionBaudRate(int baud) override;
  void StartAutoBaud() override;
  int GetConnectionBaudRate() const;

  // Connection settings (the process-wide table, kept in the settings store).
  void LoadConnectionSettings();
  void SaveConnectionSettings() override;
  std::string GetConnectionSetting(int index) override;
  void SetConnectionSetting(int index, const std::string& value) override;

  void ForwardToPvtView(int index, const QString& text);
  void ForwardToDashboardMap(int satelliteId) override;
  bool LoadProfileFile(const std::string& path);

  // Information panel.
  void SetInfoCorrectionTimeout(const QString* text) override;
  void SetInfoRoverCorrections(const QString& text) override;
  void SetInfoRtkRole(bool base, const QString& text) override;
  void SetInfoNavSummary(const SInfoNavSummary& summary) override;
  void SetInfoRadioMode(const QString& text) override;
  void SetInfoRadioChannel(const QString& text) override;
  void SetInfoRadioNetId(const QString& text) override;

  // Parts the tests and the services reach.
  CMainView& GetMainView() { return m_wndView; }
  CDockBarTools& GetDockBarTools() { return m_wndDockBarTools; }
  // The window that hears the receiver for the information panel.
  CInfoPanelFeed& GetInfoFeed() { return m_infoFeed; }
  // Null once the window is gone.
  CDockingPaneWnd* GetPaneManager() { return m_pPaneManager.get(); }
  CAboutDlg& GetSplash() { return m_dlgSplash; }
  int GetSplashTicks() const { return m_nSplashTicks; }
  CShortcutBarWnd& GetShortcutBar() { return m_wndShortcutBar; }
  CTaskPanelWnd& GetTaskPanel() { return m_wndTaskPanel; }
  CCommunicationWnd& GetCommunicationWnd() { return m_wndCommunication; }
  CTerminalWnd& GetTerminalWnd() { return m_wndTerminal; }
  const QString& GetTitle() const { return m_strTitle; }

  // Message handlers (public so the message map and the tests reach them alike).
  int OnCreate();
  void OnClose();
  // How long the close waits for logging to end before it ends it itself (a last resort, for a
  // logging dialog whose ticks never come); CLOSE_WAIT_LIMIT_MS unless set.
  void SetCloseWaitLimit(int ms) { m_nCloseWaitLimitMs = ms; }
  static constexpr int CLOSE_WAIT_LIMIT_MS = 30000;
  void OnTimer(UINT_PTR id);
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM pane);
  LRESULT OnTaskPanelNotify(WPARAM code, LPARAM item);

 private:
  BOOL CreateStatusBar();
  void CreateDockBarTools();
  void CreateDockingPanes();
  BOOL CreateMenuBar();
  void CreateViewsAndTools();
  void CreateViews();
  void CreateTools();
  void SetPaneLook(int paneId, const struct StatusPaneLook& look);
  // The log-file pane: the file logged to, and whether the receiver link was lost under it.
  void UpdateLogFilePane();
  // Each clock tick, and at once when the receiver is heard after a silence: whether the connected
  // receiver link still brings receiver messages, and whether each view's still come.
  void WatchReceiverLink();
  void ShowDroppedBytes(std::uint64_t dropped);
  // The views, the information panel and the status bar's receiver panes show the reason in
  // place of the receiver's values.
  void ShowNoLiveData(const QString& reason);
  // The receiver is heard (connected, or messages came while watched): after an ending the open
  // views ask again for what they had asked it for.
  void ReceiverHeard();
  LRESULT OnConnectionChanged(WPARAM device, LPARAM code);
  void DeleteViewsAndTools();
  // Runs the event loop until neither logging nor the port is active (the logging dialog's end
  // and the disconnect tell the frame), or the limit passed; true when both ended.
  bool WaitForShutdown(int limitMs);
  // The wait is over when both ended.
  void NoteShutdownProgress();

  // Posted by the link watch when the receiver is heard again after a silence.
  static constexpr UINT WM_FRAME_RECEIVER_HEARD = WM_APP + 2;

  const std::vector<CatalogueRow> m_catalogue;
  int m_nMode = 0;
  bool m_bLogging = false;
  bool m_bPortActive = false;
  std::string m_strLogFile;
  // What the log-file pane tells of the file beside its name; empty for nothing.
  std::string m_strLogFileNote;
  // While logging: the gap a lost receiver link left in the file being written (seconds; -1 for
  // none). The link watch keeps when the link went and came back.
  int m_nLogGapSeconds = -1;
  // The seconds of silence shown (0 while receiver messages come), the bytes of the link dropped
  // on their way to the views that are shown (counted from the live drops' total when it
  // connected), and the control-port pane's text before either.
  int m_nSilentSeconds = 0;
  std::uint64_t m_nDroppedShown = 0;
  std::uint64_t m_nDroppedBefore = 0;
  QString m_strConnectedText;
  // A playback is shown in the control-port pane, whose text before it was this.
  bool m_bPlaybackShown = false;
  QString m_strBeforePlayback;
  // An ending (or the start) left no answer the views had asked for: they ask again once the
  // receiver is heard.
  bool m_bAskAgain = true;
  // The devices whose opening notices came and whose closing ones did not yet: the links in use.
  std::set<int> m_setOpenLinks;
  // The information panel's facts, from the frame's own hearing of the receiver.
  CInfoPanelFeed m_infoFeed;
  std::string m_strEthernetConnection;
  bool m_bEthernetTcp = false;
  // Released with the window, while the panes it made still exist.
  std::unique_ptr<CDockingPaneWnd> m_pPaneManager = std::make_unique<CDockingPaneWnd>();
  CAboutDlg m_dlgSplash;
  int m_nSplashTicks = 0;
  bool m_bSplashDue = false;  // made, and to come with the frame's first showing
  CMainView m_wndView;
  CCommunicationWnd m_wndCommunication;
  CTerminalWnd m_wndTerminal;
  QIcon m_hIcon;
  std::vector<std::unique_ptr<CConfigureBaseDlg>> m_arrToolDialogs;
  std::vector<std::unique_ptr<CMessageViewBase>> m_arrViews;
  std::vector<CDynamicToolbarItem> m_arrToolItems;
  std::vector<CDynamicToolbarItem> m_arrViewItems;
  QString m_strTitle;
  CShortcutBarWnd m_wndShortcutBar;
  CTaskPanelWnd m_wndTaskPanel;
  CDockBarTools m_wndDockBarTools;
  bool m_bClosing = false;
  int m_nCloseWaitLimitMs = CLOSE_WAIT_LIMIT_MS;
  // The loop the close waits in, while it waits.
  QEventLoop* m_pShutdownLoop = nullptr;
};
