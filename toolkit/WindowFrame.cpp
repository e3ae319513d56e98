#include "toolkit/WindowFrame.h"

#include "toolkit/Wnd.h"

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
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <cstring>
#include <xcb/xcb.h>

namespace toolkit {

namespace {

xcb_connection_t* X11Connection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t X11Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

void WriteX11FrameHints(QWidget* window, const FrameHints& hints) {
  xcb_connection_t* connection = X11Connection();
  if (!connection) return;
  const xcb_atom_t atom = X11Atom(connection, "_MOTIF_WM_HINTS");
  if (atom == XCB_ATOM_NONE) return;
  constexpr std::uint32_t kFunctionsAndDecorations = 1 | 2;
  const std::uint32_t data[5] = {kFunctionsAndDecorations, hints.functions, hints.decorations, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom, atom, 32, 5, data);
  xcb_flush(connection);
}

// Rewrites the hints whenever the dialog is shown: showing may have made a new native window.
class FrameKeeper : public QObject {
 public:
  FrameKeeper(QWidget* dialog, FrameHints hints) : QObject(dialog), m_hints(hints) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Written as soon as the native window is made too: the window manager may be asked what frame
    // it will give the window before the window shows.
    const bool made = event->type() == QEvent::WinIdChange && static_cast<QWidget*>(watched)->internalWinId();
    if ((event->type() == QEvent::Show || made) && watched == parent()) WriteX11FrameHints(static_cast<QWidget*>(watched), m_hints);
    return false;
  }

 private:
  FrameHints m_hints;
};

// The windows of the program a window belongs to, whose frames its own likely resembles: its
// parent's, the active one, the program's main window, in that order.
std::vector<const QWidget*> WindowsItBelongsTo(const QWidget* window) {
  const CWnd* main = AfxGetMainWnd();
  std::vector<const QWidget*> windows = {window->parentWidget() ? window->parentWidget()->window() : nullptr, QApplication::activeWindow(),
                                         main ? main->GetWidget() : nullptr};
  std::erase_if(windows, [window](const QWidget* other) { return !other || other == window; });
  return windows;
}

// A window's own frame edges as the window system last told them; none while it has not framed
// the window, and none while the frame it tells is smaller than the window (a manager that has
// only begun to make it).
QMargins OwnFrameEdges(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  const QMargins edges = handle ? handle->frameMargins() : QMargins();
  if (edges.left() < 0 || edges.top() < 0 || edges.right() < 0 || edges.bottom() < 0) return {};
  return edges;
}

template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Where a window stands on the display with its border, from its geometry and its corner's place
// on the root window; null when the server no longer knows it.
QRect RootPlace(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root) {
  const XReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
  const XReply<xcb_translate_coordinates_reply_t> corner(
      xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr), &std::free);
  if (!size || !corner) return {};
  const int border = 2 * size->border_width;
  return {corner->dst_x, corner->dst_y, size->width + border, size->height + border};
}

// Where a window and the frame the window manager put round it stand on the X11 display, in its
// pixels, as the display server has them: the truth the toolkit's own figures only follow, a
// moment late and rounded to its units at a fractional scale. False while the manager has not
// framed the window (and off X11).
bool FrameOnDisplay(const QWidget* window, QRect* frame, QRect* inside) {
  xcb_connection_t* connection = X11Connection();
  const auto client = static_cast<xcb_window_t>(window->internalWinId());
  if (!connection || !client) return false;
  xcb_window_t outer = client, root = XCB_NONE;
  for (xcb_window_t at = client;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, at), nullptr);
    if (!tree) return false;
    const xcb_window_t parent = tree->parent;
    root = tree->root;
    std::free(tree);
    if (parent == root || parent == XCB_NONE) break;
    outer = at = parent;
  }
  if (outer == client) return false;
  // A window hidden may still stand in the frame it had, until the manager lets it go.
  const XReply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, client), nullptr), &std::free);
  if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
  *frame = RootPlace(connection, outer, root);
  *inside = RootPlace(connection, client, root);
  return !frame->isNull() && !inside->isNull();
}

// How the window manager reads a place the toolkit asks for a window it has not framed yet: as the
// place of the window itself (static gravity) or of its frame's corner (the ICCCM's default).
bool ManagerReadsInsidePlace(const QWidget* window) {
  xcb_connection_t* connection = X11Connection();
  if (!connection || !window->internalWinId()) return false;
  xcb_get_property_reply_t* hints = xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, static_cast<xcb_window_t>(window->internalWinId()), XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
      nullptr);
  constexpr std::uint32_t kGravityGiven = 1 << 9;
  constexpr std::uint32_t kStaticGravity = 10;
  bool inside = false;
  if (hints && xcb_get_property_value_length(hints) >= 18 * 4) {
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(hints));
    inside = (values[0] & kGravityGiven) && values[17] == kStaticGravity;
  }
  std::free(hints);
  return inside;
}

// The room the screen leaves to windows in the display's pixels, as the window manager tells it
// (_NET_WORKAREA) where it does.
QRect RoomOnDisplay(const QScreen* screen, qreal ratio) {
  const QRect logical = screen->availableGeometry();
  const QRect whole = screen->geometry();
  // The screen's corner keeps its place on the display; its sizes are scaled from the toolkit's,
  // which it rounded to its own units: rounded up again and bounded by the display's, so that a
  // window against the far edge of the room is not taken for one a pixel beyond it.
  const auto up = [ratio](int v) { return static_cast<int>(std::ceil(v * ratio)); };
  QRect screenPixels(whole.topLeft(), QSize(up(whole.width()), up(whole.height())));
  const QRect available(whole.topLeft() + (logical.topLeft() - whole.topLeft()) * ratio, QSize(up(logical.width()), up(logical.height())));
  xcb_connection_t* connection = X11Connection();
  if (!connection) return screenPixels & available;
  const xcb_screen_t* display = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  screenPixels &= QRect(0, 0, display->width_in_pixels, display->height_in_pixels);
  QRect room = screenPixels & available;
  const xcb_window_t root = display->root;
  xcb_get_property_reply_t* area = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, X11Atom(connection, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
  if (area && xcb_get_property_value_length(area) >= 16) {
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(area));
    room = screenPixels & QRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]));
  }
  std::free(area);
  return room;
}

// Asks the window manager for the window's frame at that corner and the window at that size, in
// the display's pixels: said to the manager in so many words, so that no cached figure of the
// toolkit's comes between, and in the gravity the window has. (openbox takes a frame's corner asked
// for a window of static gravity as the window's own place where the two are the same numbers, and
// leaves such a window, put with its inside at the screen's corner, with its title bar above it.)
void ManagerPlaces(const QWidget* window, const QPoint& frameTopLeft, const QMargins& edges, const QSize& inside) {
  xcb_connection_t* connection = X11Connection();
  if (!connection) return;
  constexpr std::uint32_t kNorthWest = 1, kStatic = 10, kX = 1 << 8, kY = 1 << 9, kWidth = 1 << 10, kHeight = 1 << 11, kFromApplication = 1 << 12;
  const bool insidePlace = ManagerReadsInsidePlace(window);
  const QPoint at = insidePlace ? frameTopLeft + QPoint(edges.left(), edges.top()) : frameTopLeft;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window->internalWinId());
  message.type = X11Atom(connection, "_NET_MOVERESIZE_WINDOW");
  message.data.data32[0] = (insidePlace ? kStatic : kNorthWest) | kX | kY | kWidth | kHeight | kFromApplication;
  message.data.data32[1] = static_cast<std::uint32_t>(at.x());
  message.data.data32[2] = static_cast<std::uint32_t>(at.y());
  message.data.data32[3] = static_cast<std::uint32_t>(inside.width());
  message.data.data32[4] = static_cast<std::uint32_t>(inside.height());
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
}

// Whether the window manager running says it does what the EWMH atom names.
bool ManagerOffers(xcb_connection_t* connection, const char* name) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_atom_t wanted = X11Atom(connection, name);
  const XReply<xcb_get_property_reply_t> supported(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, X11Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr),
      &std::free);
  if (!supported || wanted == XCB_NONE) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
  const int count = xcb_get_property_value_length(supported.get()) / static_cast<int>(sizeof(xcb_atom_t));
  return std::find(atoms, atoms + count, wanted) != atoms + count;
}

// A property of a window as 32-bit values, whatever its type; empty where it has none.
std::vector<std::uint32_t> Property32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  const XReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr),
      &std::free);
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// What decides the frame a window manager gives a window, as the window tells it to the manager
// before it shows: its Motif hints, its window types, the states that change a frame (a maximised
// window loses its side borders), and, where its Motif hints let it be resized, whether its size is
// fixed all the same (a window that cannot be resized gets no grip to resize it by). Windows alike
// in these get frames alike from one manager. What the toolkit tells the manager only as the window
// shows (that it stands for another, that it is modal) is left out: a window about to show is
// judged by it before it has it. Empty off X11 and for a window not made.
std::vector<std::uint32_t> FrameKind(const QWidget* window) {
  xcb_connection_t* connection = X11Connection();
  const auto id = static_cast<xcb_window_t>(window->internalWinId());
  if (!connection || !id) return {};
  std::vector<std::uint32_t> kind;
  const std::vector<std::uint32_t> motif = Property32(connection, id, X11Atom(connection, "_MOTIF_WM_HINTS"));
  const std::vector<std::uint32_t> types = Property32(connection, id, X11Atom(connection, "_NET_WM_WINDOW_TYPE"));
  for (const std::vector<std::uint32_t>* values : {&motif, &types}) {
    kind.push_back(static_cast<std::uint32_t>(values->size()));
    kind.insert(kind.end(), values->begin(), values->end());
  }
  const std::vector<std::uint32_t> states = Property32(connection, id, X11Atom(connection, "_NET_WM_STATE"));
  for (const char* name : {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SHADED"})
    kind.push_back(std::find(states.begin(), states.end(), X11Atom(connection, name)) != states.end() ? 1 : 0);
  // The Motif functions (the flags' first bit gives them; their first bit means all but those
  // named): a dialog's frame hints leave resizing out, whatever sizes the toolkit tells.
  constexpr std::uint32_t kFunctionsGiven = 1, kAllBut = 1;
  const bool resizable = motif.size() < 2 || !(motif[0] & kFunctionsGiven) ||
                         ((motif[1] & kAllBut) ? !(motif[1] & MWM_FUNC_RESIZE) : (motif[1] & MWM_FUNC_RESIZE) != 0);
  // WM_NORMAL_HINTS: the flags, then the minimum size at 5 and 6 and the maximum at 7 and 8.
  constexpr std::uint32_t kMinimumGiven = 1 << 4, kMaximumGiven = 1 << 5;
  const std::vector<std::uint32_t> size = Property32(connection, id, XCB_ATOM_WM_NORMAL_HINTS);
  const bool fixed = size.size() >= 9 && (size[0] & kMinimumGiven) && (size[0] & kMaximumGiven) && size[5] == size[7] && size[6] == size[8];
  kind.push_back(resizable && !fixed ? 1 : 0);
  return kind;
}

// The edges of the frames the window manager has given the program's windows, in the display's
// pixels, by their kind (FrameKind), as it told them when asked or as its frames stood.
std::map<std::vector<std::uint32_t>, QMargins>& KnownEdges() {
  static std::map<std::vector<std::uint32_t>, QMargins> known;
  return known;
}

void NoteFrameEdges(const QWidget* window, const QMargins& edges) {
  if (std::vector<std::uint32_t> kind = FrameKind(window); !kind.empty() && !edges.isNull()) KnownEdges()[std::move(kind)] = edges;
}

// The edges of the frame the manager gave the program's windows of the window's kind; none where
// it has framed none of them yet.
QMargins KnownFrameEdges(const QWidget* window) {
  const auto known = KnownEdges().find(FrameKind(window));
  return known == KnownEdges().end() ? QMargins() : known->second;
}

// The edges of the frame round the window as the window manager last told them on it
// (_NET_FRAME_EXTENTS), in the display's pixels; none where it told none.
QMargins ToldFrameEdges(const QWidget* window) {
  xcb_connection_t* connection = X11Connection();
  const auto id = static_cast<xcb_window_t>(window->internalWinId());
  if (!connection || !id) return {};
  const std::vector<std::uint32_t> v = Property32(connection, id, X11Atom(connection, "_NET_FRAME_EXTENTS"));
  // Told as left, right, top, bottom.
  if (v.size() != 4) return {};
  return {static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3])};
}

// The edges of the frame the window manager will give a window it has not framed yet, as it tells
// them when asked, in the display's pixels; none where it does not say within kAskedEdgesWaitMs.
// Guessed from another window's frame they may be a pixel or two off (a maximised window has no
// side borders), and a dialog placed by them at its first showing would come elsewhere the next
// time. The window is made now if it was not.
constexpr int kAskedEdgesWaitMs = 500;
QMargins AskedFrameEdges(QWidget* window) {
  xcb_connection_t* connection = X11Connection();
  if (!connection || !ManagerOffers(connection, "_NET_REQUEST_FRAME_EXTENTS") || !window->winId()) return {};
  const auto id = static_cast<xcb_window_t>(window->internalWinId());
  const xcb_atom_t extents = X11Atom(connection, "_NET_FRAME_EXTENTS");
  xcb_delete_property(connection, id, extents);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = X11Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAskedEdgesWaitMs);
  for (;;) {
    if (const QMargins edges = ToldFrameEdges(window); !edges.isNull()) {
      NoteFrameEdges(window, edges);
      return edges;
    }
    if (std::chrono::steady_clock::now() >= until) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The edges of the frame a window never framed will get, in the display's pixels: those the
// manager gave the program's windows of its kind before, else as it tells them when asked. Known
// ones are taken without asking: a manager held up (on a busy machine) may answer only after the
// wait, and a window placed by a guess instead would come a pixel or two away from where it comes
// each time after. The window is made now if it was not.
QMargins EdgesToCome(QWidget* window) {
  if (!X11Connection() || !window->winId()) return {};
  const QMargins known = KnownFrameEdges(window);
  return known.isNull() ? AskedFrameEdges(window) : known;
}

// Puts a window that is not mapped with its frame's corner there, in the display's pixels, said to
// the window system itself: at a fractional scale the toolkit's units reach only some of the
// display's pixels, and a window placed in them comes a pixel or two away from where it was meant
// to, each road to its showing rounding its own way. The window is made now if it was not.
void PlaceUnmapped(QWidget* window, const QPoint& frameTopLeft, const QMargins& edges) {
  xcb_connection_t* connection = X11Connection();
  if (!connection || !window->winId()) return;
  // The toolkit's native window is brought to the widget's figures first: where they differ as the
  // window shows, the toolkit tells the window system its own, rounded, place after this one.
  if (QWindow* handle = window->windowHandle(); handle && handle->geometry() != window->geometry()) handle->setGeometry(window->geometry());
  const QPoint at = ManagerReadsInsidePlace(window) ? frameTopLeft + QPoint(edges.left(), edges.top()) : frameTopLeft;
  // X reads the two as signed 16-bit figures: a place left or above the screen's corner holds.
  const std::uint32_t values[] = {static_cast<std::uint32_t>(at.x()), static_cast<std::uint32_t>(at.y())};
  xcb_configure_window(connection, static_cast<xcb_window_t>(window->internalWinId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  xcb_flush(connection);
}

QMargins EdgesBetween(const QRect& frame, const QRect& inside) {
  return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(), frame.bottom() - inside.bottom()};
}

QMargins Scaled(const QMargins& m, qreal ratio) {
  const auto up = [ratio](int v) { return static_cast<int>(std::ceil(v * ratio)); };
  return {up(m.left()), up(m.top()), up(m.right()), up(m.bottom())};
}

// The edges of the frame a window not framed yet will get, in the display's pixels: those of a
// framed window of the program's as the display shows them (its parent's, else the active one's,
// else the main window's).
QMargins EdgesOnDisplay(const QWidget* window, qreal ratio) {
  for (const QWidget* other : WindowsItBelongsTo(window)) {
    QRect frame, inside;
    if (!(other->windowState() & Qt::WindowMaximized) && FrameOnDisplay(other, &frame, &inside)) return EdgesBetween(frame, inside);
  }
  return Scaled(FrameEdges(window), ratio);
}

// A window as the display shows it or is about to: in the display's pixels on X11 (ratio: the
// window's device pixel ratio), in the toolkit's own units elsewhere (ratio 1).
struct Shown {
  qreal ratio = 1;
  bool framed = false;  // the manager framed it: frame and inside are read from the display
  QRect room;           // the room the screen leaves to windows
  QRect frame;          // with its frame, the one it will likely get while not framed yet
  QRect inside;
  QMargins edges;
};

// The window as it is shown, or about to be: a window not framed yet is given the frame edges it
// had when it was last framed (ownEdges) where it was, else the likely ones.
Shown ShownOf(const QWidget* w, const QScreen* screen, const QMargins& ownEdges = {}) {
  Shown shown;
  if (!X11Connection()) {
    shown.edges = FrameEdges(w);
    shown.inside = w->geometry();
    shown.frame = shown.inside.marginsAdded(shown.edges);
    shown.room = screen->availableGeometry();
    return shown;
  }
  shown.ratio = w->devicePixelRatioF();
  shown.room = RoomOnDisplay(screen, shown.ratio);
  if (FrameOnDisplay(w, &shown.frame, &shown.inside)) {
    shown.framed = true;
    shown.edges = EdgesBetween(shown.frame, shown.inside);
    return shown;
  }
  const qreal r = shown.ratio;
  const QRect g = w->geometry();
  shown.inside = QRect(QPoint(qRound(g.x() * r), qRound(g.y() * r)), QSize(qRound(g.width() * r), qRound(g.height() * r)));
  shown.edges = ownEdges.isNull() ? EdgesOnDisplay(w, r) : ownEdges;
  // Where the manager will put the frame: round the window where it reads the place as the
  // window's own, else with its corner there.
  const bool framedRoundInside = !OwnFrameEdges(w).isNull() || ManagerReadsInsidePlace(w);
  shown.frame = framedRoundInside ? shown.inside.marginsAdded(shown.edges)
                            : QRect(shown.inside.topLeft(), shown.inside.size().grownBy(shown.edges));
  return shown;
}

class OnScreenKeeper;

// The keepers alive, for the window system's word that a window was framed or its frame's edges
// told: that moves neither the window nor its frame as the toolkit tells them, yet the frame may
// now stand out of the screen.
std::vector<OnScreenKeeper*>& Keepers() {
  static std::vector<OnScreenKeeper*> keepers;
  return keepers;
}

// KeepOnScreen's watch. A window's size and place are decided as it shows, before the window
// manager frames it, from the edges of the frame it will get (its own once framed, else those of a
// framed window of the program's): so the manager takes it whole and never has to push it, and
// what it does with the window is judged from the display's own figures, not the toolkit's. The
// manager has the last word on the place, though, and a busy one may put a window back where it
// first asked to stand seconds later, so the window is fitted again whenever its frame comes or
// changes, and for a while after it shows it is also looked at a few times; then it is placed, and
// may be moved partly off the screen. Its title bar, though, is never left above the room, whoever
// put it there and however late.
class OnScreenKeeper : public QObject {
 public:
  OnScreenKeeper(QWidget* window, std::function<void(const QSize&)> allowShrinking)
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
        // Shown, not mapped yet: its size and place are decided now, before the manager sees it.
        m_nLooks = m_nWaits = 0;
        m_bPlacing = true;
        Fit();
        if (!m_bLooking) {
          m_bLooking = true;
          LookLater();
        }
        return false;
      case QEvent::WindowStateChange:
        // Shown again while still being placed, it is looked at for the whole while again.
        m_nLooks = m_nWaits = 0;
        m_bPlacing = true;
        if (!m_bLooking) {
          m_bLooking = true;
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

  // The manager told the edges of the window's frame: where it was asked for them and answered only
  // after the wait, they are kept for the windows of its kind to come, which then need not wait.
  void EdgesTold() {
    if (!m_bAnswerDue) return;
    if (const QMargins told = ToldFrameEdges(m_window); !told.isNull()) {
      m_bAnswerDue = false;
      NoteFrameEdges(m_window, told);
    }
  }
  bool Watches(const QWidget* window) const { return m_window == window; }

  // About to show: the size and place are decided while the window system has no window for it
  // yet, or none mapped, so that it is made and mapped as it stays. Decided once it shows, they
  // would go out as requests beside the map, and the toolkit would hear the server's word of each
  // step late, as though the window had taken another size again.
  // Given the window it belongs to, it is placed centred over that window's frame, as far as the
  // room allows: placed so before it is made, it is mapped where it stays, and never seen to move.
  void Decide(const QWidget* over) {
    m_bPlacing = true;
    Fit(true, over);
  }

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
  void Fit(bool beforeShowing = false, const QWidget* over = nullptr) {
    QWidget* w = m_window;
    if ((!beforeShowing && !w->isVisible()) || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) return;
    QScreen* screen = w->screen();
    if (!screen) return;
    // Never framed, it is given the frame the manager gave its kind before, or says it will give it.
    if (beforeShowing && m_ownEdges.isNull() && m_askedEdges.isNull()) {
      m_askedEdges = EdgesToCome(w);
      m_bAnswerDue = m_askedEdges.isNull();
    }
    const Shown shown = ShownOf(w, screen, m_ownEdges.isNull() ? m_askedEdges : m_ownEdges);
    if (shown.framed) {
      if (shown.edges != m_ownEdges) NoteFrameEdges(w, shown.edges);
      m_ownEdges = shown.edges;
      m_left = {shown.frame.topLeft(), w->pos()};
    }
    // Shown and not framed yet where a window manager frames the program's windows, the window
    // stands where it was decided before it showed: the toolkit's figures for it until the frame
    // comes may be the window system's passing word (a window shown again is told the place it
    // had in its last frame), and acting on them would move the window the operator sees.
    if (!beforeShowing && !shown.framed && X11Connection() && !FrameEdges(w).isNull()) return;
    const QRect& room = shown.room;
    const QRect& frame = shown.frame;
    // A window larger than the room is always brought back into it, as is one whose title bar
    // stands above it; one merely standing out of it otherwise only while it is being placed (the
    // user may move it partly off the screen).
    const bool tooLarge = frame.width() > room.width() || frame.height() > room.height();
    const bool titleAbove = frame.top() < room.top();
    // Shown again, not over a window, a window that had a frame comes back where it was left: the
    // toolkit's figures for it until the manager frames it again are rounded to the toolkit's units,
    // and fitting them would move by a pixel a window the operator left against the room's edge.
    // Framed, the display's figures judge it.
    const bool leftThere = beforeShowing && !over && !m_ownEdges.isNull();
    if (!over && !tooLarge && (leftThere || (!titleAbove && !(m_bPlacing && !room.contains(frame))))) {
      // Exactly there, unless the program has placed it since.
      if (leftThere && m_left && w->pos() == m_left->toolkitPos) PlaceUnmapped(w, m_left->frameTopLeft, m_ownEdges);
      return;
    }
    // The most the window may be in the toolkit's units, its frame's edges aside: at a fractional
    // scale a pixel less, as the display rounds the window's size and place to its whole pixels.
    const qreal r = shown.ratio;
    const int slack = r == std::floor(r) ? 0 : 1;
    const QSize most(static_cast<int>((room.width() - shown.edges.left() - shown.edges.right() - slack) / r),
                     static_cast<int>((room.height() - shown.edges.top() - shown.edges.bottom() - slack) / r));
    // Allowed to shrink, the window may have taken another size (room for scroll bars).
    if (tooLarge && m_allowShrinking) m_allowShrinking(most);
    const QSize size = w->size().boundedTo(most).expandedTo(w->minimumSize());
    const QSize inside = size == w->size() && shown.framed ? shown.inside.size() : QSize(qRound(size.width() * r), qRound(size.height() * r));
    const QRect placeable = room.adjusted(0, 0, -slack, -slack);
    const QSize outer = inside.grownBy(shown.edges);
    QPoint wanted = frame.topLeft();
    if (over && over->screen()) {
      const QRect overFrame = ShownOf(over, over->screen()).frame;
      wanted = overFrame.center() - QPoint(outer.width() / 2, outer.height() / 2);
    }
    QPoint topLeft = PlaceInside(wanted, outer, placeable);
    // Placed, it is only brought down: across it stays where it was put.
    if (!tooLarge && !m_bPlacing) topLeft.setX(frame.left());
    if (shown.framed) {
      if (size != w->size() || topLeft != frame.topLeft()) ManagerPlaces(w, topLeft, shown.edges, inside);
      return;
    }
    if (size != w->size() || topLeft != frame.topLeft()) {
      if (size != w->size()) w->resize(size);
      MoveFrameTo(w, QPoint(static_cast<int>(std::ceil(topLeft.x() / r)), static_cast<int>(std::ceil(topLeft.y() / r))));
    }
    // Not shown yet, it is put exactly there as well.
    if (beforeShowing) PlaceUnmapped(w, topLeft, shown.edges);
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
      if (m_nLooks < kLooks && ++m_nWaits < kMostWaits) {
        LookLater();
      } else {
        m_bPlacing = false;
        m_bLooking = false;
      }
    });
  }

  // The window system's word that a window was framed (reparented) or its frame's edges told.
  static void WatchFrames();

  static constexpr int kLooks = 20;
  static constexpr int kLookMs = 50;
  static constexpr int kMostWaits = 200;

  QWidget* m_window;
  std::function<void(const QSize&)> m_allowShrinking;
  QMargins m_ownEdges;  // of the frame the window last had on the display, in its pixels
  // Where that frame's corner stood last, in the display's pixels, and the window's place in the
  // toolkit's units then.
  struct Left {
    QPoint frameTopLeft;
    QPoint toolkitPos;
  };
  std::optional<Left> m_left;
  QMargins m_askedEdges;  // of the frame the manager said it would give it, while never framed
  bool m_bAnswerDue = false;  // the manager was asked for them and did not answer in time
  bool m_bPlacing = false;
  bool m_bLooking = false;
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
    bool told = false;
    switch (event->response_type & 0x7F) {
      case XCB_REPARENT_NOTIFY: window = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window; break;
      case XCB_PROPERTY_NOTIFY: {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        told = property->atom == m_frameExtents && property->state == XCB_PROPERTY_NEW_VALUE;
        if (property->atom == m_frameExtents) window = property->window;
        break;
      }
      default: return false;
    }
    for (OnScreenKeeper* keeper : Keepers()) {
      if (!keeper->Keeps(window)) continue;
      if (told) keeper->EdgesTold();
      keeper->FitLater();
    }
    return false;
  }

 private:
  xcb_atom_t m_frameExtents;
};

// WhenOnDisplay's wait for the window's first exposure.
class ExposureWait : public QObject {
 public:
  ExposureWait(QWindow* handle, QObject* context, std::function<void()> then) : QObject(context), m_then(std::move(then)) {
    handle->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Expose || !static_cast<QWindow*>(watched)->isExposed() || !m_then) return false;
    watched->removeEventFilter(this);
    deleteLater();
    std::exchange(m_then, {})();
    return false;
  }

 private:
  std::function<void()> m_then;
};

void OnScreenKeeper::WatchFrames() {
  static bool watching = false;
  xcb_connection_t* connection = X11Connection();
  if (watching || !connection) return;
  watching = true;
  // Lives as long as the process: the application holds it by a plain pointer.
  qApp->installNativeEventFilter(new FrameEventWatch(X11Atom(connection, "_NET_FRAME_EXTENTS")));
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

void KeepOnScreen(QWidget* window, std::function<void(const QSize&)> allowShrinking) { new OnScreenKeeper(window, std::move(allowShrinking)); }

void DecideBeforeShowing(QWidget* window, const QWidget* over) {
  if (!window->isWindow() || window->isVisible()) return;
  if (over && (over == window || !over->isVisible())) over = nullptr;
  for (OnScreenKeeper* keeper : Keepers())
    if (keeper->Watches(window)) keeper->Decide(over);
}

QMargins FrameEdges(const QWidget* window) {
  if (window->windowFlags() & Qt::FramelessWindowHint) return {};
  const QMargins own = OwnFrameEdges(window);
  if (!own.isNull()) return own;
  for (const QWidget* other : WindowsItBelongsTo(window)) {
    if (other->isVisible()) {
      const QMargins edges = OwnFrameEdges(other);
      if (!edges.isNull()) return edges;
    }
  }
  return {};
}

const QWidget* WindowItBelongsOver(const QWidget* window) {
  if (window->parentWidget()) return window->parentWidget()->window();
  for (const QWidget* other : WindowsItBelongsTo(window))
    if (other->isVisible()) return other;
  return nullptr;
}

void MoveFrameTo(QWidget* window, const QPoint& frameTopLeft) {
  // Not made yet, the window is made with its frame's corner there: the toolkit adds the frame it
  // knows by then.
  if (!window->testAttribute(Qt::WA_WState_Created)) {
    window->move(frameTopLeft);
    return;
  }
  // Made, the window is placed by its inside, where its own frame leaves it, or the likely one
  // while the manager has not framed it. The toolkit's own move would add the frame the window
  // last heard of, which may be one the manager has taken away since: a window shown again, whose
  // manager told of its move before it told that the old frame was gone, came a frame's width off.
  const QMargins edges = FrameEdges(window);
  const QPoint inside = frameTopLeft + QPoint(edges.left(), edges.top());
  window->move(inside - (window->geometry().topLeft() - window->pos()));
}

void WhenOnDisplay(QWidget* window, QObject* context, std::function<void()> then) {
  QWindow* handle = window->windowHandle();
  if (!X11Connection() || !handle || handle->isExposed()) {
    then();
    return;
  }
  new ExposureWait(handle, context, std::move(then));
}

QPoint PlaceInside(const QPoint& topLeft, const QSize& outer, const QRect& room) {
  return {std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())),
          std::clamp(topLeft.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()))};
}

}  // namespace toolkit
