#pragma once
// CWnd: a window of the program. It owns a Qt widget and a window handle of the platform layer;
// messages posted or sent to the handle (from any thread) reach WindowProc on the GUI thread, in
// order, where the window's message map dispatches them:
//
//   OnMessage(WM_TVX_RX_PACKET, [this](WPARAM w, LPARAM l) { return OnRxPacket(w, l); });
//   OnCommand(IDOK, [this] { OnOK(); });                 // menu item, accelerator, button click
//   OnControl(EN_CHANGE, 1001, [this] { OnEditChanged(); });  // WM_COMMAND notification
//   OnNotify(NM_DBLCLK, 1002, [this](NMHDR* n) { return OnListDblClk(n); });  // WM_NOTIFY
//
// A later registration for the same key replaces the earlier one, so a derived class's
// constructor overrides what its base registered (and calls the base's function when it wants
// the base's behaviour too). Messages without a handler go to DefWindowProc.
//
// The widget's own events arrive as messages too: WM_SIZE, WM_SHOWWINDOW (shown or hidden by
// ShowWindow or by the user), WM_CLOSE (the title bar's close button), mouse buttons and
// WM_CONTEXTMENU. Painting goes to the virtual OnPaint of windows made with CWnd::Create.
//
// Destroying the window (DestroyWindow, or deleting the object) delivers WM_DESTROY first, then
// the handle dies and the widget is deleted. A class whose WM_DESTROY handler uses members of its
// own should call DestroyWindow() in its own destructor, while those members still exist.

#include "platform/Window.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QPainter;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

// Window messages beyond the platform's core set.
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// Control notification codes carried in the high word of WM_COMMAND's wParam.
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT BN_DOUBLECLICKED = 5;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_DBLCLK = 2;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
inline constexpr UINT STN_CLICKED = 0;

// WM_NOTIFY codes (negative numbers carried as UINT, as the system does).
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
inline constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
inline constexpr UINT NM_RELEASEDCAPTURE = static_cast<UINT>(-16);
inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
inline constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);
inline constexpr UINT TVN_SELCHANGED = static_cast<UINT>(-451);
inline constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
inline constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);
// A tab's close button was pressed (our tab control's own code).
inline constexpr UINT TCN_CLOSE = static_cast<UINT>(-560);

// Scroll codes of WM_HSCROLL / WM_VSCROLL (low word of wParam; the position in the high word).
inline constexpr UINT SB_LINEUP = 0;
inline constexpr UINT SB_LINEDOWN = 1;
inline constexpr UINT SB_PAGEUP = 2;
inline constexpr UINT SB_PAGEDOWN = 3;
inline constexpr UINT SB_THUMBPOSITION = 4;
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_ENDSCROLL = 8;

inline constexpr UINT IDC_STATIC = static_cast<UINT>(-1);

constexpr WPARAM MAKEWPARAM(UINT low, UINT high) { return static_cast<WPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16)); }
constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr UINT LOWORD(std::uintptr_t v) { return static_cast<UINT>(v & 0xFFFF); }
constexpr UINT HIWORD(std::uintptr_t v) { return static_cast<UINT>((v >> 16) & 0xFFFF); }
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<std::int16_t>(l & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }

// The header of every WM_NOTIFY record.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

// WM_NOTIFY record of list and report controls.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
};

// A handle travels in an LPARAM as its number.
inline LPARAM HandleToLParam(HWND h) { return static_cast<LPARAM>(h.value); }
inline HWND LParamToHandle(LPARAM l) { return HWND{static_cast<std::uint64_t>(l)}; }

class CWnd {
 public:
  using MessageHandler = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;

  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // A plain child (or, without a parent, top-level) window that paints through OnPaint.
  BOOL Create(CWnd* parent, UINT id = 0, const QRect& rect = QRect(), bool visible = true);
  // Makes a widget this window: the window owns it from now on (a widget with a Qt parent is
  // deleted by that parent, and this window then dies with it). Sends WM_CREATE.
  BOOL Attach(QWidget* widget, UINT id = 0);
  // Takes over a control that a dialog created from its template: this object then receives
  // what reaches that control and the dialog hands this object out for its id.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);

  virtual BOOL DestroyWindow();

  HWND GetSafeHwnd() const { return m_hWnd; }
  QWidget* GetWidget() const { return m_widget.data(); }
  bool IsWindow() const { return static_cast<bool>(m_hWnd); }
  UINT GetDlgCtrlID() const { return m_id; }
  void SetDlgCtrlID(UINT id) { m_id = id; }

  // The window object of a handle or widget, or null.
  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromWidget(const QWidget* widget);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Sends WM_COMMAND as a menu item or accelerator would.
  void SendCommand(UINT id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  // The message map.
  void OnMessage(UINT message, MessageHandler handler);
  void OnCommand(UINT id, std::function<void()> handler);
  void OnCommandRange(UINT first, UINT last, std::function<void(UINT id)> handler);
  void OnControl(UINT code, UINT id, std::function<void()> handler);
  void OnNotify(UINT code, UINT id, std::function<LRESULT(NMHDR*)> handler);

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // What a window does with a message nobody handled: WM_CLOSE destroys it; everything else
  // answers 0.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Timers by id; WM_TIMER arrives through the queue with wParam = id.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  BOOL KillTimer(UINT_PTR id);

  // Answers whether the window was visible. A window shown (SW_SHOW) comes to the front; one
  // already shown also becomes the active window, as a new one would.
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  // A control disabled while it has the focus keeps it: its window gives the focus to no other
  // control meanwhile, and the control has it again once enabled (unless the operator put it
  // elsewhere meanwhile).
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  virtual void SetWindowText(const QString& text);
  virtual QString GetWindowText() const;
  void SetFocus();
  void SetFont(const QFont& font);

  CWnd* GetParent() const;
  // Re-parents the window (it keeps its visibility); null makes it top-level. Answers the old parent.
  CWnd* SetParent(CWnd* parent);
  // The owner: who gets this window's unhandled commands when it has no parent.
  CWnd* GetOwner() const { return m_owner; }
  void SetOwner(CWnd* owner) { m_owner = owner; }

  // Geometry in the parent's client coordinates (the screen's for top-level windows).
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const QRect& rect, BOOL repaint = TRUE) { MoveWindow(rect.x(), rect.y(), rect.width(), rect.height(), repaint); }
  QRect GetClientRect() const;
  QRect GetWindowRect() const;  // in screen coordinates
  QPoint ClientToScreen(const QPoint& point) const;
  QPoint ScreenToClient(const QPoint& point) const;
  // The window that has the keyboard focus (the innermost one that is a window of the program).
  static CWnd* GetFocus();
  // Centres the window over another's (its parent's, else the screen's room), kept inside the
  // room: the program's own ask for a place. A dialog that is not asked so is placed as it shows
  // (toolkit::DecideBeforeShowing).
  void CenterWindow(CWnd* over = nullptr);
  void Invalidate(BOOL erase = TRUE);
  void UpdateWindow();

  // The window's background colour (children without their own background show it too); the
  // texts drawn on it (labels, check boxes, group titles, links) take an ink that reads there.
  void SetBackgroundColor(const QColor& color);
  // Marks a control that chooses its own background or ink (a link, a window with a background of
  // its own): the window it lies on gives it none of its colours.
  static constexpr const char* OWN_INK_PROPERTY = "ownInk";

  // Scroll bars along the right and bottom edges (SB_VERT, SB_HORZ). A bar shows while its range
  // is not empty; the user's scrolling arrives as WM_VSCROLL / WM_HSCROLL with the scroll code in
  // the low word and, for SB_THUMBTRACK and SB_THUMBPOSITION, the position in the high word.
  void SetScrollInfo(int bar, int minimum, int maximum, int page, int position);
  void SetScrollPos(int bar, int position);
  int GetScrollPos(int bar) const;
  // How thick a bar of the window's own is: the bars lie over the window's edges, so what of the
  // window a shown bar leaves in view is that much narrower (SB_VERT) or lower (SB_HORZ).
  int GetScrollBarExtent(int bar);
  // Moves every child window by dx, dy pixels and repaints.
  void ScrollWindow(int dx, int dy);

  // A child window by control id (controls of a dialog, or any child created with an id).
  virtual CWnd* GetDlgItem(UINT id) const;
  template <typename T>
  T* GetDlgItemAs(UINT id) const { return dynamic_cast<T*>(GetDlgItem(id)); }

  // Painting of windows made with Create (and of any window that routes its paint here).
  virtual void OnPaint(QPainter& painter);

 protected:
  // Called when the widget was deleted by Qt (its parent went): the handle dies with it.
  void WidgetGone();
  // Registers this object as the window of a child control id (used by dialogs and SubclassDlgItem).
  void RegisterChild(UINT id, CWnd* child);
  void UnregisterChild(UINT id, CWnd* child);

  // Attaches to a widget someone else owns (SubclassDlgItem).
  BOOL AttachShared(QWidget* widget, UINT id);

 private:
  friend class WndEventFilter;
  bool TranslateEvent(QEvent* event);
  void ApplyBackground();

  HWND m_hWnd;
  QPointer<QWidget> m_widget;
  UINT m_id = 0;
  bool m_ownsWidget = true;
  CWnd* m_owner = nullptr;
  CWnd* m_subclassedFrom = nullptr;  // the dialog whose control this object took over
  std::unique_ptr<QObject> m_filter;
  std::map<UINT, MessageHandler> m_messages;
  std::map<std::pair<UINT, UINT>, std::function<void()>> m_controls;  // (code, id)
  std::map<std::pair<UINT, UINT>, std::function<LRESULT(NMHDR*)>> m_notifies;
  std::vector<std::tuple<UINT, UINT, std::function<void(UINT)>>> m_commandRanges;
  std::map<UINT, CWnd*> m_children;
  std::unique_ptr<class ScrollBars> m_scrollBars;
  std::optional<QColor> m_background;  // set by SetBackgroundColor
  QPointer<QWidget> m_parkedFocus;     // of a window: the control that had the focus as it was disabled
  QPointer<QObject> m_inkKeeper;       // gives its colours to the controls on it
};

// The application's main window, which every view, dialog and loader can reach.
CWnd* AfxGetMainWnd();
void AfxSetMainWnd(CWnd* window);

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
