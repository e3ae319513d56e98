#pragma once
// The main window's pieces: the frame (menu bar from a menu resource, accelerators, tool bars,
// a status bar with panes addressed by id, a client window, bands along the top, docking panes
// through CDockingPaneManager) and the look (a stylesheet in place of the skin).

#include "toolkit/Draw.h"
#include "toolkit/Menu.h"
#include "toolkit/Resources.h"
#include "toolkit/Wnd.h"

#include <QPixmap>

#include <map>
#include <memory>

class QAction;
class QFont;
class QLabel;
class QMainWindow;
class QStatusBar;
class QToolBar;

// Status-bar panes by id, left to right in the order added, in one row. A pane shows its whole text
// while the row has room for it; where the row has not, the longest texts are cut, each to the
// same width and ending in "...", so that the short ones stay whole and no room stands free beside
// a cut text. A cut text is whole in its pane's tool tip.
class CStatusBar {
 public:
  explicit CStatusBar(QStatusBar* bar) : m_bar(bar) {}
  // A stretching pane takes the room the others leave.
  void AddPane(UINT id, const QString& text, const QPixmap& icon = QPixmap(), bool stretch = false);
  bool HasPane(UINT id) const { return m_panes.count(id) != 0; }
  void SetPaneText(UINT id, const QString& text);
  QString GetPaneText(UINT id) const;
  void SetPaneColors(UINT id, COLORREF text, COLORREF back);
  void SetPaneIcon(UINT id, const QPixmap& icon);
  // Sizes the pane to its current text.
  void SetPaneWidthToText(UINT id);
  QStatusBar* Bar() const { return m_bar; }
  QWidget* Pane(UINT id) const;

 private:
  struct PaneParts {
    QWidget* box;
    QLabel* icon;
    QLabel* text;
  };
  QStatusBar* m_bar;
  // The row the panes stand in, made with the first.
  QWidget* m_row = nullptr;
  std::map<UINT, PaneParts> m_panes;
};

// A tool bar whose buttons send WM_COMMAND with their id to the owner.
class CToolBar {
 public:
  CToolBar(QToolBar* bar, CWnd* owner) : m_bar(bar), m_owner(owner) {}
  QAction* AddButton(UINT id, const QPixmap& icon, const QString& text, const QString& toolTip = QString());
  void AddSeparator();
  // Puts a window (a control, a label) on the bar.
  void AddWindow(CWnd* window);
  QAction* FindButton(UINT id) const;
  QToolBar* Bar() const { return m_bar; }

 private:
  QToolBar* m_bar;
  CWnd* m_owner;
};

// What colours the text of the controls on the menu bar, in popup menus and on tool bars, and the
// face behind it, given the colours the plain style would use. A theme that changes a control's
// text from the palette's changes its face as well, so the two always come from one source.
class CCommandBarsPaintTheme {
 public:
  virtual ~CCommandBarsPaintTheme() = default;
  virtual COLORREF GetControlTextColor(bool popupBar, bool selected, bool pressed, COLORREF baseColor) const = 0;
  virtual COLORREF GetControlFaceColor(bool popupBar, bool selected, bool pressed, COLORREF baseColor) const = 0;
};

class CFrameWnd : public CWnd {
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // Makes the top-level window, hidden, of that size, or maximised where the screen has not room
  // for it. Shown or restored, the window stays inside that room with the window manager's frame.
  BOOL CreateFrame(const QString& title, const QSize& size);
  QMainWindow* MainWindow() const;

  // The window that fills the client area.
  void SetClientWindow(CWnd* window);
  // A window laid along the top, above the client area and the docking panes (a tool strip).
  void AddTopBand(CWnd* window, int height);

  BOOL LoadMenuBar(UINT menuId);
  BOOL LoadAccelerators(UINT tableId);
  // The menu bar's item of a command id (for checking or disabling it), or null.
  QAction* FindMenuItem(UINT id) const;

  CToolBar* AddToolBar(const QString& title);
  // Installs the theme of the menu bar, menus and tool bars (for the whole application, as
  // there is one main frame).
  static void SetCommandBarsTheme(std::unique_ptr<CCommandBarsPaintTheme> theme);
  // The status bar, or null once the frame's window is gone (its panes went with it).
  CStatusBar* GetStatusBar();
  void ShowStatusBar(bool show);
  bool IsStatusBarVisible() const;

  void SetMinTrackSize(const QSize& size);
  void SetIcon(const QPixmap& icon);

  // The application's main frame: destroying it ends the application's event loop.
  void SetQuitOnDestroy(bool quit) { m_quitOnDestroy = quit; }
  BOOL DestroyWindow() override;

 private:
  bool m_quitOnDestroy = false;
  std::unique_ptr<CStatusBar> m_statusBar;
  std::vector<std::unique_ptr<CToolBar>> m_toolBars;
};

// The application's look: a stylesheet kept as the text resource of that name (res/text/<name>).
// Answers false when there is no such resource.
bool ApplySkin(const QString& name);

// Tool tips of the whole program: the margin on every side, the widest a tip may grow before its
// text wraps (at a blank or a path's separator where it can, anywhere where it must: a tip is
// never cut), and the font. Adds to the skin's stylesheet, so it follows ApplySkin.
void SetToolTipLook(int margin, int maxWidth, const QFont& font);
