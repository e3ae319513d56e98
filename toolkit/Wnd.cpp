#include "toolkit/Wnd.h"

#include "toolkit/Draw.h"
#include "toolkit/WindowFrame.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <exception>
#include <unordered_map>

namespace {

std::unordered_map<HWND, CWnd*>& Handles() {
  static std::unordered_map<HWND, CWnd*> handles;
  return handles;
}

CWnd*& MainWnd() {
  static CWnd* main = nullptr;
  return main;
}

std::unordered_map<const QWidget*, CWnd*>& Widgets() {
  static std::unordered_map<const QWidget*, CWnd*> widgets;
  return widgets;
}

// The widget of windows made with CWnd::Create: it paints through the window's OnPaint.
class PaintWidget : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    try {
      if (CWnd* wnd = CWnd::FromWidget(this)) wnd->OnPaint(painter);
    } catch (const std::exception& e) {
      qWarning("painting: unhandled exception: %s", e.what());
    } catch (...) {
      qWarning("painting: unhandled exception");
    }
  }
};

}  // namespace

// Turns the widget's events into the window's messages.
class WndEventFilter : public QObject {
 public:
  explicit WndEventFilter(CWnd* owner) : m_owner(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_owner->m_widget) return false;
    return m_owner->TranslateEvent(event);
  }

 private:
  CWnd* m_owner;
};

// The two scroll bars of a window, kept along its right and bottom edges.
class ScrollBars : public QObject {
 public:
  explicit ScrollBars(CWnd* owner) : m_owner(owner) {
    QWidget* w = owner->GetWidget();
    for (int bar : {SB_HORZ, SB_VERT}) {
      auto* b = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, w);
      b->hide();
      b->setObjectName(bar == SB_VERT ? "vscroll" : "hscroll");
      // A dragged thumb follows the pointer, the window told of each move; where it is let go the
      // window scrolls to, and sets the bar there itself: the thumb is then put where the window
      // left the bar. (Tracking would make the drag an action the window answers at every move,
      // which put the thumb back under the pointer each time and reported the release at the start.)
      b->setTracking(false);
      QObject::connect(b, &QScrollBar::actionTriggered, b, [this, b, bar](int action) { Report(b, bar, action); });
      QObject::connect(b, &QScrollBar::sliderMoved, b, [this, bar](int position) { Send(bar, SB_THUMBTRACK, position); });
      QObject::connect(b, &QScrollBar::sliderReleased, b, [this, b, bar] {
        Send(bar, SB_THUMBPOSITION, b->sliderPosition());
        const QSignalBlocker quiet(b);
        b->setSliderPosition(b->value());
      });
      m_bars[bar] = b;
    }
    w->installEventFilter(this);
    Place();
  }
  QScrollBar* Bar(int bar) const { return m_bars[bar == SB_VERT ? SB_VERT : SB_HORZ]; }
  int Extent(int bar) const { return bar == SB_VERT ? m_bars[SB_VERT]->sizeHint().width() : m_bars[SB_HORZ]->sizeHint().height(); }
  void Place() {
    QWidget* w = m_owner->GetWidget();
    if (!w) return;
    const int v = Extent(SB_VERT), h = Extent(SB_HORZ);
    const bool showV = !m_bars[SB_VERT]->isHidden(), showH = !m_bars[SB_HORZ]->isHidden();
    m_bars[SB_VERT]->setGeometry(w->width() - v, 0, v, w->height() - (showH ? h : 0));
    m_bars[SB_HORZ]->setGeometry(0, w->height() - h, w->width() - (showV ? v : 0), h);
    m_bars[SB_VERT]->raise();
    m_bars[SB_HORZ]->raise();
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) Place();
    return false;
  }

 private:
  void Report(QScrollBar* b, int bar, int action) {
    UINT code = SB_ENDSCROLL;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      default: return;
    }
    // The window decides where the bar goes: it sets the position itself when it handles the code.
    const int position = b->sliderPosition();
    b->blockSignals(true);
    b->setSliderPosition(b->value());
    b->blockSignals(false);
    Send(bar, code, position);
  }
  void Send(int bar, UINT code, int position) {
    m_owner->SendMessage(bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<UINT>(position)), 0);
  }
  CWnd* m_owner;
  QScrollBar* m_bars[2];
};

CWnd::CWnd() = default;

CWnd::~CWnd() {
  DestroyWindow();
  if (MainWnd() == this) MainWnd() = nullptr;
}

void CWnd::SetBackgroundColor(const QColor& color) {
  m_background = color;
  ApplyBackground();
}

namespace {

// The background's colours given to one widget: its window colour, its texts' and its links'.
void GiveColours(QWidget* w, const QPalette& colours) {
  QPalette palette = w->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Link})
      palette.setColor(group, role, colours.color(group, role));
  if (!w->testAttribute(Qt::WA_SetPalette) || palette != w->palette()) w->setPalette(palette);
}

// Gives the background's colours to each control lying on it, down to those that choose colours
// of their own (and what lies on them), and to each control that comes onto it later: under a
// style sheet, as the frame has, a palette is not handed down to children (a style sheet's polish
// even fixes a child's palette as it was).
class InkKeeper : public QObject {
 public:
  explicit InkKeeper(QWidget* root) : QObject(root) { root->installEventFilter(this); }
  void Give(QWidget* root, const QPalette& colours) {
    m_colours = colours;
    GiveColours(root, colours);
    GiveBelow(root);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildPolished)
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()); child && watched == child->parentWidget())
        GiveTo(child);
    return false;
  }

 private:
  void GiveBelow(QWidget* parent) {
    for (QObject* child : parent->children())
      if (auto* w = qobject_cast<QWidget*>(child)) GiveTo(w);
  }
  void GiveTo(QWidget* w) {
    if (w->isWindow() || w->property(CWnd::OWN_INK_PROPERTY).toBool()) return;
    if (!w->property(kKept).isValid()) {
      w->setProperty(kKept, true);
      w->installEventFilter(this);
    }
    GiveColours(w, m_colours);
    GiveBelow(w);
  }
  static constexpr const char* kKept = "inkKept";
  QPalette m_colours;
};

}  // namespace

// The desktop's text colours are made for the desktop's windows: on a background of the window's
// own (a white page under a dark desktop) its texts take the desktop's colour where it reads there,
// else black or white, and its links a shade of the desktop's link colour that reads.
void CWnd::ApplyBackground() {
  QWidget* w = GetWidget();
  if (!w || !m_background) return;
  const QColor back = *m_background;
  const QPalette desktop = QApplication::palette(w);
  QPalette colours;
  colours.setColor(QPalette::Window, back);
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    const QColor text = desktop.color(group, QPalette::WindowText);
    colours.setColor(group, QPalette::WindowText, ContrastRatio(text, back) >= kReadableContrast ? text : InkOn(back));
    colours.setColor(group, QPalette::Link, ReadableOn(desktop.color(group, QPalette::Link), back));
  }
  // A text that is off stays fainter than one that is on, yet legible.
  colours.setColor(QPalette::Disabled, QPalette::WindowText,
                   ReadableOn(desktop.color(QPalette::Disabled, QPalette::WindowText), back, kReadableContrast / 1.5));
  colours.setColor(QPalette::Disabled, QPalette::Link, colours.color(QPalette::Active, QPalette::Link));
  w->setProperty(OWN_INK_PROPERTY, true);
  if (!m_inkKeeper || m_inkKeeper->parent() != w) m_inkKeeper = new InkKeeper(w);
  static_cast<InkKeeper*>(m_inkKeeper.data())->Give(w, colours);
  w->setAutoFillBackground(true);
}

void CWnd::SetScrollInfo(int bar, int minimum, int maximum, int page, int position) {
  if (!GetWidget()) return;
  if (!m_scrollBars) m_scrollBars = std::make_unique<ScrollBars>(this);
  QScrollBar* b = m_scrollBars->Bar(bar);
  b->setRange(minimum, std::max(minimum, maximum));
  b->setPageStep(std::max(1, page));
  b->setSingleStep(std::max(1, page / 10));
  b->setValue(position);
  b->setVisible(maximum > minimum);
  m_scrollBars->Place();
}

void CWnd::SetScrollPos(int bar, int position) {
  if (m_scrollBars) m_scrollBars->Bar(bar)->setValue(position);
}

int CWnd::GetScrollPos(int bar) const { return m_scrollBars ? m_scrollBars->Bar(bar)->value() : 0; }

int CWnd::GetScrollBarExtent(int bar) {
  if (!GetWidget()) return 0;
  if (!m_scrollBars) m_scrollBars = std::make_unique<ScrollBars>(this);
  return m_scrollBars->Extent(bar);
}

void CWnd::ScrollWindow(int dx, int dy) {
  QWidget* w = GetWidget();
  if (!w) return;
  for (QObject* child : w->children()) {
    auto* c = qobject_cast<QWidget*>(child);
    if (!c || c->isWindow() || (m_scrollBars && (c == m_scrollBars->Bar(SB_HORZ) || c == m_scrollBars->Bar(SB_VERT)))) continue;
    c->move(c->pos() + QPoint(dx, dy));
  }
  w->update();
}

BOOL CWnd::Create(CWnd* parent, UINT id, const QRect& rect, bool visible) {
  auto* widget = new PaintWidget(parent ? parent->GetWidget() : nullptr);
  if (!rect.isNull()) widget->setGeometry(rect);
  if (!Attach(widget, id)) return FALSE;
  // A child not hidden in so many words shows with its parent: a window made hidden must stay
  // hidden, or it takes its place (a bare 100x30 at the parent's corner) and the clicks there.
  if (visible) ShowWindow(SW_SHOW);
  else widget->hide();
  return TRUE;
}

BOOL CWnd::Attach(QWidget* widget, UINT id) {
  if (!widget || m_hWnd) return FALSE;
  m_ownsWidget = true;
  return AttachShared(widget, id);
}

BOOL CWnd::AttachShared(QWidget* widget, UINT id) {
  m_widget = widget;
  m_id = id;
  m_hWnd = CreateWindowHandle([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // An exception must not unwind through Qt's event loop (that ends the program): a handler
    // that lets one escape loses its message, and the window and the queue go on.
    try {
      return WindowProc(message, wParam, lParam);
    } catch (const std::exception& e) {
      qWarning("window message 0x%04x: unhandled exception: %s", message, e.what());
    } catch (...) {
      qWarning("window message 0x%04x: unhandled exception", message);
    }
    return 0;
  });
  Handles()[m_hWnd] = this;
  Widgets()[widget] = this;
  auto filter = std::make_unique<WndEventFilter>(this);
  widget->installEventFilter(filter.get());
  QObject::connect(widget, &QObject::destroyed, filter.get(), [this] { WidgetGone(); });
  m_filter = std::move(filter);
  if (id != 0 && id != IDC_STATIC) {
    if (CWnd* parent = GetParent()) parent->RegisterChild(id, this);
  }
  SendMessage(WM_CREATE, 0, 0);
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  CWnd* control = parent ? parent->GetDlgItem(id) : nullptr;
  if (!control || !control->GetWidget() || m_hWnd) return FALSE;
  m_ownsWidget = false;
  m_subclassedFrom = control;
  if (!AttachShared(control->GetWidget(), id)) return FALSE;
  parent->RegisterChild(id, this);
  return TRUE;
}

void CWnd::RegisterChild(UINT id, CWnd* child) { m_children[id] = child; }

void CWnd::UnregisterChild(UINT id, CWnd* child) {
  auto it = m_children.find(id);
  if (it != m_children.end() && it->second == child) m_children.erase(it);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  const HWND handle = m_hWnd;
  CWnd* parent = GetParent();
  ::DestroyWindowHandle(handle);  // WM_DESTROY reaches WindowProc now
  Handles().erase(handle);
  m_hWnd = NULL_HWND;
  QWidget* widget = m_widget.data();
  m_widget = nullptr;
  m_filter.reset();  // no more events or destruction callbacks for this object
  m_scrollBars.reset();
  if (parent && m_id != 0) {
    parent->UnregisterChild(m_id, this);
    // A control taken over by a member wrapper goes back to the dialog's own wrapper.
    if (m_subclassedFrom && m_subclassedFrom->IsWindow()) parent->RegisterChild(m_id, m_subclassedFrom);
  }
  if (widget) {
    auto it = Widgets().find(widget);
    if (it != Widgets().end() && it->second == this) {
      if (m_subclassedFrom && m_subclassedFrom->IsWindow()) it->second = m_subclassedFrom;
      else Widgets().erase(it);
    }
    if (m_ownsWidget) delete widget;
  }
  m_subclassedFrom = nullptr;
  return TRUE;
}

void CWnd::WidgetGone() {
  if (!m_hWnd) return;
  const HWND handle = m_hWnd;
  ::DestroyWindowHandle(handle);
  Handles().erase(handle);
  m_hWnd = NULL_HWND;
  m_scrollBars.reset();
  for (auto it = Widgets().begin(); it != Widgets().end();) {
    it = it->second == this ? Widgets().erase(it) : std::next(it);
  }
  m_widget = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  auto it = Handles().find(hWnd);
  return it == Handles().end() ? nullptr : it->second;
}

CWnd* CWnd::FromWidget(const QWidget* widget) {
  auto it = Widgets().find(widget);
  return it == Widgets().end() ? nullptr : it->second;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? ::SendMessage(m_hWnd, message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hWnd && ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::OnMessage(UINT message, MessageHandler handler) { m_messages[message] = std::move(handler); }

void CWnd::OnCommand(UINT id, std::function<void()> handler) {
  m_controls[{1, id}] = handler;  // the same command from an accelerator
  m_controls[{0, id}] = std::move(handler);
}

void CWnd::OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler) {
  m_commandRanges.emplace_back(first, last, std::move(handler));
}

void CWnd::OnControl(UINT code, UINT id, std::function<void()> handler) { m_controls[{code, id}] = std::move(handler); }

void CWnd::OnNotify(UINT code, UINT id, std::function<LRESULT(NMHDR*)> handler) {
  m_notifies[{code, id}] = std::move(handler);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (auto it = m_controls.find({code, id}); it != m_controls.end()) {
      const auto handler = it->second;  // a copy: the handler may change the map
      handler();
      return 0;
    }
    if (code <= 1) {
      for (auto it = m_commandRanges.rbegin(); it != m_commandRanges.rend(); ++it) {
        if (id >= std::get<0>(*it) && id <= std::get<1>(*it)) {
          const auto handler = std::get<2>(*it);
          handler(id);
          return 0;
        }
      }
    }
  } else if (message == WM_NOTIFY && lParam) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (auto it = m_notifies.find({header->code, static_cast<UINT>(header->idFrom)}); it != m_notifies.end()) {
      const auto handler = it->second;
      return handler(header);
    }
  }
  if (auto it = m_messages.find(message); it != m_messages.end()) {
    const auto handler = it->second;
    return handler(wParam, lParam);
  }
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow();
  return 0;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) { return m_hWnd ? ::SetTimer(m_hWnd, id, elapseMs) : 0; }

BOOL CWnd::KillTimer(UINT_PTR id) { return m_hWnd && ::KillTimer(m_hWnd, id); }

BOOL CWnd::ShowWindow(int command) {
  QWidget* w = GetWidget();
  if (!w) return FALSE;
  const BOOL wasVisible = !w->isHidden();
  switch (command) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED: w->showMinimized(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: w->showNormal(); break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      w->setAttribute(Qt::WA_ShowWithoutActivating, true);
      w->show();
      w->setAttribute(Qt::WA_ShowWithoutActivating, false);
      break;
    default:
      w->show();
      if (w->isWindow()) {
        w->raise();
        // A window already open and asked for again comes to the front as a new one does, the
        // active one with the keyboard: the window manager activates a window as it maps it, but
        // leaves one already mapped behind whichever the operator last clicked.
        if (wasVisible) w->activateWindow();
      }
  }
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return GetWidget() && GetWidget()->isVisible(); }

BOOL CWnd::EnableWindow(BOOL enable) {
  QWidget* w = GetWidget();
  if (!w) return FALSE;
  const BOOL wasDisabled = !w->isEnabled();
  // A control disabled while it has the focus keeps it, as a desktop's dialog keeps it there: Qt
  // would hand it to the next control, and a scrolling dialog would scroll to that.
  CWnd* top = FromWidget(w->window());
  QWidget* focus = w->window()->focusWidget();
  if (!enable && top && focus && (focus == w || w->isAncestorOf(focus))) {
    top->m_parkedFocus = focus;
    focus->clearFocus();
  }
  w->setEnabled(enable != FALSE);
  QWidget* parked = top ? top->m_parkedFocus.data() : nullptr;
  if (enable && parked && (parked == w || w->isAncestorOf(parked))) {
    top->m_parkedFocus = nullptr;
    if (!w->window()->focusWidget()) parked->setFocus(Qt::OtherFocusReason);
  }
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return GetWidget() && GetWidget()->isEnabled(); }

void CWnd::SetWindowText(const QString& text) {
  if (GetWidget()) GetWidget()->setWindowTitle(text);
}

QString CWnd::GetWindowText() const { return GetWidget() ? GetWidget()->windowTitle() : QString(); }

void CWnd::SetFocus() {
  if (GetWidget()) GetWidget()->setFocus(Qt::OtherFocusReason);
}

void CWnd::SetFont(const QFont& font) {
  if (GetWidget()) GetWidget()->setFont(font);
}

CWnd* CWnd::GetParent() const {
  if (!GetWidget()) return nullptr;
  for (QWidget* p = GetWidget()->parentWidget(); p; p = p->parentWidget()) {
    if (CWnd* wnd = FromWidget(p)) return wnd;
  }
  return nullptr;
}

CWnd* CWnd::SetParent(CWnd* parent) {
  QWidget* w = GetWidget();
  if (!w) return nullptr;
  CWnd* old = GetParent();
  const bool visible = !w->isHidden();
  const QRect geometry = w->geometry();
  if (old && m_id) old->UnregisterChild(m_id, this);
  w->setParent(parent ? parent->GetWidget() : nullptr, parent ? Qt::Widget : Qt::Window);
  w->setGeometry(geometry);
  if (parent && m_id && m_id != IDC_STATIC) parent->RegisterChild(m_id, this);
  if (visible) w->show();
  return old;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  QWidget* w = GetWidget();
  if (!w) return;
  w->setGeometry(x, y, std::max(0, width), std::max(0, height));
  if (repaint) w->update();
}

QRect CWnd::GetClientRect() const { return GetWidget() ? GetWidget()->rect() : QRect(); }

QRect CWnd::GetWindowRect() const {
  QWidget* w = GetWidget();
  if (!w) return QRect();
  if (w->isWindow()) return w->frameGeometry();
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QPoint CWnd::ClientToScreen(const QPoint& point) const { return GetWidget() ? GetWidget()->mapToGlobal(point) : point; }

QPoint CWnd::ScreenToClient(const QPoint& point) const { return GetWidget() ? GetWidget()->mapFromGlobal(point) : point; }

CWnd* CWnd::GetFocus() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    if (CWnd* wnd = FromWidget(w)) return wnd;
  }
  return nullptr;
}

CWnd* AfxGetMainWnd() {
  CWnd* main = MainWnd();
  return main && main->IsWindow() ? main : nullptr;
}

void AfxSetMainWnd(CWnd* window) { MainWnd() = window; }

void CWnd::CenterWindow(CWnd* over) {
  QWidget* w = GetWidget();
  if (!w) return;
  QRect area;
  if (over && over->GetWidget()) area = over->GetWindowRect();
  else if (CWnd* p = GetParent()) area = p->GetWindowRect();
  else if (QScreen* screen = w->screen()) area = screen->availableGeometry();
  if (area.isNull()) return;
  // A window is centred with its frame, which one not framed yet is given as likely: the first
  // place a window asks for is where a window manager may put it back after framing it.
  const QMargins edges = w->isWindow() ? toolkit::FrameEdges(w) : QMargins();
  const QSize size = w->size().grownBy(edges);
  QPoint topLeft(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2);
  if (w->isWindow()) {
    // Over its parent, but never beyond the room the screen leaves to windows: a window centred
    // over a parent near the screen's edge, or larger than the screen, would lose its title bar
    // and its buttons there.
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen) screen = w->screen();
    if (screen) topLeft = toolkit::PlaceInside(topLeft, size, screen->availableGeometry());
    toolkit::MoveFrameTo(w, topLeft);
    return;
  }
  if (w->parentWidget()) {
    topLeft = w->parentWidget()->mapFromGlobal(topLeft);
  }
  w->move(topLeft);
}

void CWnd::Invalidate(BOOL) {
  if (GetWidget()) GetWidget()->update();
}

void CWnd::UpdateWindow() {
  if (GetWidget()) GetWidget()->repaint();
}

CWnd* CWnd::GetDlgItem(UINT id) const {
  auto it = m_children.find(id);
  return it == m_children.end() ? nullptr : it->second;
}

void CWnd::OnPaint(QPainter&) {}

bool CWnd::TranslateEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize: {
      const QSize s = static_cast<QResizeEvent*>(event)->size();
      SendMessage(WM_SIZE, 0, MAKELPARAM(s.width(), s.height()));
      return false;
    }
    case QEvent::ShowToParent:
      SendMessage(WM_SHOWWINDOW, TRUE, 0);
      return false;
    case QEvent::HideToParent:
      SendMessage(WM_SHOWWINDOW, FALSE, 0);
      return false;
    case QEvent::Close:
      // The window decides: its WM_CLOSE handling destroys, hides or refuses.
      event->ignore();
      SendMessage(WM_CLOSE, 0, 0);
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      const QPoint p = m->position().toPoint();
      UINT message = WM_MOUSEMOVE;
      const bool right = m->button() == Qt::RightButton;
      if (event->type() == QEvent::MouseButtonPress) message = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
      else if (event->type() == QEvent::MouseButtonRelease) message = right ? WM_RBUTTONUP : WM_LBUTTONUP;
      else if (event->type() == QEvent::MouseButtonDblClick) message = WM_LBUTTONDBLCLK;
      SendMessage(message, 0, MAKELPARAM(p.x(), p.y()));
      return false;
    }
    case QEvent::ContextMenu: {
      const QPoint p = static_cast<QContextMenuEvent*>(event)->globalPos();
      SendMessage(WM_CONTEXTMENU, static_cast<WPARAM>(m_hWnd.value), MAKELPARAM(p.x(), p.y()));
      return false;
    }
    // The desktop's palette changed, or a style sheet's polish gave the window back the palette
    // it had before: its background and inks are its own again.
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
      ApplyBackground();
      return false;
    case QEvent::FocusIn:
      SendMessage(WM_SETFOCUS, 0, 0);
      return false;
    case QEvent::FocusOut:
      SendMessage(WM_KILLFOCUS, 0, 0);
      return false;
    default:
      return false;
  }
}
