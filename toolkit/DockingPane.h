#pragma once
// Docking panes by id, in a frame or inside any window (each view has its own pane layout).
// Panes dock left, right, top or bottom (beside a neighbour pane or along the site's edge), are
// tabbed together, floated, hidden and shown. A pane's caption carries a close button (unless
// the pane may not close), the menu button (option PANE_OPTION_MENU_BUTTON) and the Refresh
// button (option PANE_OPTION_REFRESH_BUTTON).
//
// The manager tells its site window (the frame or the view) by sending WM_DOCKPANE_NOTIFY:
//   DOCKPANE_NOTIFY_SHOWWINDOW (1): lParam = the CDockingPane*; the pane was shown and has no
//                                   window yet: attach one now (CDockingPane::Attach).
//   DOCKPANE_NOTIFY_CONTEXTMENU (5): lParam = DOCKPANE_CLICK_RECORD* (pane, screen point).
//   DOCKPANE_NOTIFY_REFRESH (10):   lParam = DOCKPANE_NOTIFY_RECORD*, whose first field is the
//                                   pane; valid only during the call.
// Two themes: dark (the main frame's) and light (the views').

#include "toolkit/Wnd.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QDockWidget>
#include <QMainWindow>
#include <QScrollArea>

inline constexpr UINT WM_DOCKPANE_NOTIFY = WM_USER + 9901;  // 0x2AAD
inline constexpr WPARAM DOCKPANE_NOTIFY_SHOWWINDOW = 1;
inline constexpr WPARAM DOCKPANE_NOTIFY_ACTION = 4;
inline constexpr WPARAM DOCKPANE_NOTIFY_CONTEXTMENU = 5;
inline constexpr WPARAM DOCKPANE_NOTIFY_REFRESH = 10;

inline constexpr DWORD PANE_OPTION_NO_CLOSE = 0x0001;
inline constexpr DWORD PANE_OPTION_NO_AUTOHIDE = 0x0002;
inline constexpr DWORD PANE_OPTION_NO_FLOAT = 0x0004;
inline constexpr DWORD PANE_OPTION_NO_CAPTION = 0x0008;
inline constexpr DWORD PANE_OPTION_MENU_BUTTON = 0x0010;
inline constexpr DWORD PANE_OPTION_REFRESH_BUTTON = 0x1000;

// The height of a pane's caption, above its content (more where the desktop's font is larger
// than the title has room for).
inline constexpr int DOCKPANE_CAPTION_HEIGHT = 21;
// The least room a pane's content keeps unless it is given its own: enough to read a list's first
// rows or a plot, however the panes are dragged; a pane made with a smaller initial size keeps
// that size as its least.
inline constexpr int DOCKPANE_LEAST_WIDTH = 150;
inline constexpr int DOCKPANE_LEAST_HEIGHT = 120;

inline constexpr UINT DOCKPANE_BUTTON_REFRESH = 4001;
inline constexpr UINT DOCKPANE_BUTTON_CLOSE = 9457;
inline constexpr UINT DOCKPANE_BUTTON_MENU = 9460;

enum DockDirection { DOCK_LEFT = 0, DOCK_RIGHT = 1, DOCK_TOP = 2, DOCK_BOTTOM = 3 };

class CDockingPane;
class CDockingPaneManager;

namespace toolkit {

// The window docking panes are laid out in: the frame's main window, or a view's dock host. Its
// context menu (a right click on a pane's caption or on a bar) lists its own panes that the user
// may close, each by its caption, to hide and show them again; nothing else (a band the program
// lays along the top is not the user's to hide), and no menu when there is nothing to list.
class PaneSiteWindow : public QMainWindow {
 public:
  using QMainWindow::QMainWindow;
  QMenu* createPopupMenu() override;
  void setVisible(bool visible) override;
};

}  // namespace toolkit

struct DOCKPANE_NOTIFY_RECORD {
  CDockingPane* pPane;
  void* pReserved;
  QPoint pt;
  QRect rc;
};

struct DOCKPANE_CLICK_RECORD {
  CDockingPane* pPane;
  QPoint pt;  // screen coordinates
};

class CDockingPane {
 public:
  UINT GetID() const { return m_id; }
  QString GetTitle() const;
  void SetTitle(const QString& title);
  DWORD GetOptions() const { return m_options; }
  void SetOptions(DWORD options);
  // The options in force: the pane's own ORed with the manager's defaults.
  DWORD GetEffectiveOptions() const;
  CWnd* GetChild() const { return m_child; }
  // Shows the window in the pane (the window stays owned by whoever made it). A dialog's pane
  // keeps at least the room its controls need.
  void Attach(CWnd* window);
  bool IsHidden() const;
  bool IsFloating() const;
  // The least and the most room the pane's content gets (its caption comes on top).
  void SetMinTrackSize(const QSize& size);
  void SetMaxTrackSize(const QSize& size);
  // Presses a caption button as the user would (DOCKPANE_BUTTON_*); false when it is not shown.
  bool PressCaptionButton(UINT button);
  bool IsCaptionButtonVisible(UINT button) const;
  QDockWidget* Dock() const { return m_dock; }

 private:
  friend class CDockingPaneManager;
  CDockingPane(CDockingPaneManager* manager, UINT id, QDockWidget* dock) : m_manager(manager), m_id(id), m_dock(dock) {}
  void UpdateCaption();
  void ApplyTrackSizes();

  CDockingPaneManager* m_manager;
  UINT m_id;
  // Guarded: Qt deletes the dock with its host window, which may die before the manager.
  QPointer<QDockWidget> m_dock;
  DWORD m_options = 0;
  CWnd* m_child = nullptr;
  QSize m_minTrack, m_maxTrack;  // of the content; invalid: none set
  QSize m_formRoom{0, 0};        // the least room of the dialog shown in the pane
  Qt::Orientation m_orientation = Qt::Vertical;  // of the split that made the pane
};

class CDockingPaneManager {
 public:
  CDockingPaneManager();
  ~CDockingPaneManager();
  CDockingPaneManager(const CDockingPaneManager&) = delete;
  CDockingPaneManager& operator=(const CDockingPaneManager&) = delete;

  // Puts the pane layout into the site: a frame's main window directly, any other window gets a
  // dock host that fills it, and scrolls where the site is smaller than the least room the panes
  // take. The site receives the notifications.
  BOOL InstallDockingPanes(CWnd* site);
  // In a dock host: from now on the panes share the host's room in proportion to their initial
  // sizes, none below its least room or above its most, whenever the host is resized or shown,
  // until the user drags a splitter between them.
  void ShareRoomByInitialSizes();
  CWnd* GetSite() const { return m_site; }

  // Creates a pane with its id, initial size, direction and the pane it docks beside (none: along
  // the site's edge). The caption is the string-table text of the id unless set later.
  CDockingPane* CreatePane(UINT id, const QRect& rect, DockDirection direction, CDockingPane* neighbour = nullptr);
  CDockingPane* FindPane(UINT id) const;
  // Shows the pane (brought to the front of its tab group) and gives it the focus.
  void ShowPane(UINT id);
  // Hides the pane, ready to be shown again.
  void ClosePane(UINT id);
  // Tabs the pane together with the neighbour.
  void AttachPane(CDockingPane* pane, CDockingPane* neighbour);
  void FloatPane(CDockingPane* pane, const QRect& screenRect);

  // Whether the user may tab panes together by dragging one onto another (views refuse it; the
  // program itself can still tab panes with AttachPane).
  void AllowDragTabbing(bool allow);

  void SetDefaultPaneOptions(DWORD options);
  DWORD GetDefaultPaneOptions() const { return m_defaultOptions; }
  // Dark (false) for the main frame, light (true) for views: pane face, captions and splitters.
  void SetTheme(bool light);
  bool IsLightTheme() const { return m_light; }
  QMainWindow* Host() const { return m_host; }

 private:
  friend class CDockingPane;
  friend class HostSizer;
  friend class HostFitter;
  void Notify(WPARAM code, LPARAM record);
  void GiveBackSqueezedPanes();
  void ApplyTheme();
  void ApplyInitialSizes();

  CWnd* m_site = nullptr;
  QPointer<QMainWindow> m_host;
  // Holds the host inside a site that is not a frame; null in a frame.
  QPointer<QScrollArea> m_scroller;
  bool m_bSharesRoom = false;
  std::map<UINT, std::unique_ptr<CDockingPane>> m_panes;
  std::vector<std::pair<UINT, QSize>> m_initialSizes;  // of the panes, in the order they were made
  DWORD m_defaultOptions = 0;
  bool m_light = false;
};
