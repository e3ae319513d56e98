#include "toolkit/WindowFrame.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <vector>

#include <cstring>
#include <xcb/xcb.h>

namespace toolkit {

namespace {

void WriteX11FrameHints(QWidget* window, const FrameHints& hints) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  static const char name[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  if (!atom) return;
  constexpr std::uint32_t kFunctionsAndDecorations = 1 | 2;
  const std::uint32_t data[5] = {kFunctionsAndDecorations, hints.functions, hints.decorations, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom->atom, atom->atom, 32, 5, data);
  xcb_flush(connection);
  std::free(atom);
}

// Rewrites the hints whenever the dialog is shown: showing may have made a new native window.
class FrameKeeper : public QObject {
 public:
  FrameKeeper(QWidget* dialog, FrameHints hints) : QObject(dialog), m_hints(hints) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent()) WriteX11FrameHints(static_cast<QWidget*>(watched), m_hints);
    return false;
  }

 private:
  FrameHints m_hints;
};

// A window's own frame edges as the window system last told them; none while it has not framed
// the window, and none while the frame it tells is smaller than the window (a manager that has
// only begun to make it).
QMargins OwnFrameEdges(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  const QMargins edges = handle ? handle->frameMargins() : QMargins();
  if (edges.left() < 0 || edges.top() < 0 || edges.right() < 0 || edges.bottom() < 0) return {};
  return edges;
}

class OnScreenKeeper;

// The keepers alive, for the window system's word that a window was framed or its frame's edges
// told: that moves neither the window nor its frame as the toolkit tells them, yet the frame may
// now stand out of the screen.
std::vector<OnScreenKeeper*>& Keepers() {
  static std::vector<OnScreenKeeper*> keepers;
  return keepers;
}

// KeepOnScreen's watch. The frame is the window manager's and is known only once it has framed
// the window (its size arrives after the window's own), so the window is fitted again as the
// window manager places it and whenever its frame comes or changes. Neither the frame's coming
// nor the window manager's last word on the window's place need move or resize the window as Qt
// sees it (a manager may frame a window where it stands, then put it back where it was first
// asked to stand), so for a while after the window shows it is also looked at a few times; then
// it is placed, and may be moved partly off the screen. Its title bar, though, is never left above
// the room, whoever put it there and however late: a busy machine's window manager may put a
// window back where it first asked to stand seconds after it was placed.
class OnScreenKeeper : public QObject {
 public:
  OnScreenKeeper(QWidget* window, std::function<void()> allowShrinking)
      : QObject(window), m_window(window), m_allowShrinking(std::move(allowShrinking)) {
    window->installEventFilter(this);
    Keepers().push_back(this);
    WatchFrames();
  }
  ~OnScreenKeeper() override { std::erase(Keepers(), this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_window) return false;
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::WindowStateChange:
        // Shown again while still being placed, it is looked at for the whole while again.
        m_nLooks = m_nWaits = 0;
        if (!m_bPlacing) {
          m_bPlacing = true;
          LookLater();
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
        break;
      default:
        return false;
    }
    FitLater();
    return false;
  }

  bool Keeps(xcb_window_t window) const { return m_window->internalWinId() == window; }

  // Once the window has taken what came: its new state, place, size and frame are then its own.
  void FitLater() {
    if (m_bQueued) return;
    m_bQueued = true;
    QTimer::singleShot(0, this, [this] {
      m_bQueued = false;
      Fit();
    });
  }

 private:
  void Fit() {
    QWidget* w = m_window;
    if (!w->isVisible() || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) return;
    QScreen* screen = w->screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QRect frame = w->frameGeometry();
    const QRect inner = w->geometry();
    const QSize edges = frame.size() - inner.size();
    // A window larger than the room is always brought back into it, as is one whose title bar
    // stands above it; one merely standing out of it otherwise only while it is being placed (the
    // user may move it partly off the screen).
    const bool tooLarge = frame.width() > room.width() || frame.height() > room.height();
    const bool titleAbove = frame.top() < room.top();
    if (!tooLarge && !titleAbove && !(m_bPlacing && !room.contains(frame))) return;
    // Allowed to shrink, the window may have taken another size (room for scroll bars).
    if (tooLarge && m_allowShrinking) m_allowShrinking();
    const QSize size = w->size().boundedTo(room.size() - edges).expandedTo(w->minimumSize());
    QPoint topLeft = PlaceInside(frame.topLeft(), size + edges, room);
    // Placed, it is only brought down: across it stays where it was put.
    if (!tooLarge && !m_bPlacing) topLeft.setX(frame.left());
    if (size != w->size()) w->resize(size);
    // A window's position is that of its frame.
    if (topLeft != frame.topLeft()) w->move(topLeft);
  }

  // The looks while the window is being placed, the last of which ends its placing. Where a
  // window manager frames windows, they count from the window's own frame's coming: a manager held
  // up (on a busy machine) may frame the window, and put it back where it first asked to stand,
  // long after it showed. The wait for the frame has its bound too.
  void LookLater() {
    QTimer::singleShot(kLookMs, this, [this] {
      Fit();
      const bool framed = !OwnFrameEdges(m_window).isNull() || FrameEdges(m_window).isNull();
      if (framed) ++m_nLooks;
      if (m_nLooks < kLooks && ++m_nWaits < kMostWaits) LookLater();
      else m_bPlacing = false;
    });
  }

  // The window system's word that a window was framed (reparented) or its frame's edges told.
  static void WatchFrames();

  static constexpr int kLooks = 20;
  static constexpr int kLookMs = 50;
  static constexpr int kMostWaits = 200;

  QWidget* m_window;
  std::function<void()> m_allowShrinking;
  bool m_bPlacing = false;
  bool m_bQueued = false;
  int m_nLooks = 0;
  int m_nWaits = 0;
};

class FrameEventWatch : public QAbstractNativeEventFilter {
 public:
  explicit FrameEventWatch(xcb_atom_t frameExtents) : m_frameExtents(frameExtents) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    xcb_window_t window = XCB_NONE;
    switch (event->response_type & 0x7F) {
      case XCB_REPARENT_NOTIFY: window = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window; break;
      case XCB_PROPERTY_NOTIFY: {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (property->atom == m_frameExtents) window = property->window;
        break;
      }
      default: return false;
    }
    for (OnScreenKeeper* keeper : Keepers())
      if (keeper->Keeps(window)) keeper->FitLater();
    return false;
  }

 private:
  xcb_atom_t m_frameExtents;
};

void OnScreenKeeper::WatchFrames() {
  static bool watching = false;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (watching || !x11 || !x11->connection()) return;
  watching = true;
  xcb_connection_t* connection = x11->connection();
  static const char name[] = "_NET_FRAME_EXTENTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
  // Lives as long as the process: the application holds it by a plain pointer.
  qApp->installNativeEventFilter(new FrameEventWatch(atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE}));
  std::free(atom);
}

}  // namespace

int TitleRoom(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  if (font.pixelSize() > 0) font.setPixelSize(font.pixelSize() * 5 / 4);
  else font.setPointSizeF(font.pointSizeF() * 1.25);
  constexpr int kIconAndButtons = 4 * 24;
  constexpr int kEdges = 2 * 12;
  return QFontMetrics(font).horizontalAdvance(title) + kIconAndButtons + kEdges;
}

FrameHints DialogFrameHints(bool closeBox, bool resizable) {
  FrameHints hints;
  hints.functions = MWM_FUNC_MOVE | (resizable ? MWM_FUNC_RESIZE : 0) | (closeBox ? MWM_FUNC_CLOSE : 0);
  hints.decorations = MWM_DECOR_BORDER | MWM_DECOR_TITLE | (resizable ? MWM_DECOR_RESIZEH : 0) | (closeBox ? MWM_DECOR_MENU : 0);
  return hints;
}

void SetDialogFrame(QWidget* dialog, bool closeBox, bool resizable) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeBox) flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
  dialog->setWindowFlags(flags);
  dialog->installEventFilter(new FrameKeeper(dialog, DialogFrameHints(closeBox, resizable)));
}

void KeepOnScreen(QWidget* window, std::function<void()> allowShrinking) { new OnScreenKeeper(window, std::move(allowShrinking)); }

QMargins FrameEdges(const QWidget* window) {
  if (window->windowFlags() & Qt::FramelessWindowHint) return {};
  const QMargins own = OwnFrameEdges(window);
  if (!own.isNull()) return own;
  const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  for (const QWidget* other : {parent, static_cast<const QWidget*>(QApplication::activeWindow())}) {
    if (other && other != window && other->isVisible()) {
      const QMargins edges = OwnFrameEdges(other);
      if (!edges.isNull()) return edges;
    }
  }
  return {};
}

QPoint PlaceInside(const QPoint& topLeft, const QSize& outer, const QRect& room) {
  return {std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())),
          std::clamp(topLeft.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()))};
}

}  // namespace toolkit
