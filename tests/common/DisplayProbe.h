#pragma once
// The display as the X server tells it, beside what the toolkit believes: where a window and the
// frame a window manager put round it stand, and a second client of the display that waits for the
// manager's answer and moves windows as the manager or the operator's pointer would. For the tests
// that run on a display of their own that a window manager runs on (RunThisTestUnderWindowManager).

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QMargins>
#include <QRect>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <map>
#include <set>
#include <vector>

#include <sys/uio.h>

#include "tests/common/EventWait.h"
#include "tests/toolkit/QtPump.h"

// The program's own connection to the display; null off X11.
inline xcb_connection_t* ProgramConnection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

inline xcb_atom_t DisplayAtom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// The truth of the display, not the toolkit's idea of it: where a window stands on the screen, in
// the display's pixels, by itself or with the frame a window manager put around it.
inline QRect OnDisplay(QWidget* window, bool withFrame) {
  xcb_connection_t* connection = ProgramConnection();
  if (!connection) return {};
  xcb_window_t outer = static_cast<xcb_window_t>(window->winId());
  xcb_window_t root = XCB_NONE;
  for (xcb_window_t inner = outer;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, inner), nullptr);
    if (!tree) return {};
    const xcb_window_t parent = tree->parent;
    root = tree->root;
    std::free(tree);
    if (!withFrame || parent == root || parent == XCB_NONE) break;
    outer = inner = parent;
  }
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, outer), nullptr);
  xcb_translate_coordinates_reply_t* at =
      xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, outer, root, 0, 0), nullptr);
  QRect place;
  if (g && at) place = QRect(at->dst_x, at->dst_y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
  std::free(g);
  std::free(at);
  return place;
}

// The room the window manager leaves to windows on the display (_NET_WORKAREA of the first
// desktop), in the display's pixels; the whole screen where the manager tells none.
inline QRect DisplayWorkArea() {
  xcb_connection_t* connection = ProgramConnection();
  if (!connection) return {};
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  QRect area(0, 0, screen->width_in_pixels, screen->height_in_pixels);
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, screen->root, DisplayAtom(connection, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
  if (property && xcb_get_property_value_length(property) >= 16) {
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
    area = QRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]));
  }
  std::free(property);
  return area;
}

// The window the window manager calls active (_NET_ACTIVE_WINDOW); none when it names none.
inline xcb_window_t DisplayActiveWindow() {
  xcb_connection_t* connection = ProgramConnection();
  if (!connection) return XCB_NONE;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, DisplayAtom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
  xcb_window_t active = XCB_NONE;
  if (property && xcb_get_property_value_length(property) >= 4) active = *static_cast<const xcb_window_t*>(xcb_get_property_value(property));
  std::free(property);
  return active;
}

// Whether the window shows on the display (mapped, its parents too) inside a frame the window
// manager put round it. A window the toolkit has not made yet does not, and is not made by asking.
inline bool FramedOnDisplay(QWidget* window) {
  xcb_connection_t* connection = ProgramConnection();
  if (!connection || !window->internalWinId()) return false;
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window->internalWinId())), nullptr);
  const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  return viewable && OnDisplay(window, true).height() > OnDisplay(window, false).height();
}

// Counts the marks the test writes on a window of the program as the program's own event stream
// brings them back: a mark seen means the program has taken in every event the display sent it
// before.
class MarkWatch : public QAbstractNativeEventFilter {
 public:
  explicit MarkWatch(xcb_atom_t mark) : m_mark(mark) { qApp->installNativeEventFilter(this); }
  ~MarkWatch() override { qApp->removeNativeEventFilter(this); }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (type == "xcb_generic_event_t" && (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
        reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == m_mark)
      ++m_nSeen;
    return false;
  }
  int Seen() const { return m_nSeen; }

 private:
  xcb_atom_t m_mark;
  int m_nSeen = 0;
};

// The display as a second client sees it, beside the program: it waits for the window manager's
// answer, and moves windows as the manager or the operator's pointer would.
// One event of the operator's hand sent through the display's test extension: a key or button
// pressed or let go (its key or button in `detail`), or the pointer moved to `at`.
inline void SendFakeInput(xcb_connection_t* connection, xcb_window_t root, std::uint8_t type, std::uint8_t detail, const QPoint& at = {}) {
  struct {
    std::uint8_t major, minor;
    std::uint16_t length;
    std::uint8_t type, detail, pad0[2];
    std::uint32_t time;
    xcb_window_t root;
    std::uint8_t pad1[8];
    std::int16_t x, y;
    std::uint8_t pad2[7], device;
  } request{};
  static_assert(sizeof request == 36);
  request.type = type;
  request.detail = detail;
  request.root = root;
  request.x = static_cast<std::int16_t>(at.x());
  request.y = static_cast<std::int16_t>(at.y());
  static xcb_extension_t extension = {"XTEST", 0};
  constexpr std::uint8_t kFakeInput = 2;
  const xcb_protocol_request_t kind = {2, &extension, kFakeInput, 1};
  iovec parts[4] = {};
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof request;
  xcb_send_request(connection, 0, parts + 2, &kind);
}

class DisplayProbe {
 public:
  DisplayProbe() : m_connection(xcb_connect(nullptr, nullptr)) {
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_requestExtents = DisplayAtom(m_connection, "_NET_REQUEST_FRAME_EXTENTS");
    m_frameExtents = DisplayAtom(m_connection, "_NET_FRAME_EXTENTS");
    m_moveResize = DisplayAtom(m_connection, "_NET_MOVERESIZE_WINDOW");
    m_mark = DisplayAtom(ProgramConnection(), "ZELVIOR_TEST_MARK");
    m_marks = std::make_unique<MarkWatch>(m_mark);
  }
  ~DisplayProbe() { xcb_disconnect(m_connection); }
  DisplayProbe(const DisplayProbe&) = delete;
  DisplayProbe& operator=(const DisplayProbe&) = delete;

  // Once the window manager has answered a request for the frame a window of the probe's would get:
  // it has handled whatever was asked of it before. False when it has not within the tests' bound.
  bool ManagerAnswers() {
    // A window of the probe's own, new for each question so that a late answer to an earlier one
    // is not taken for this one's, and never shown: the manager answers by writing on it the edges
    // of the frame it would get.
    const xcb_window_t asker = xcb_generate_id(m_connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, asker, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &events);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = asker;
    message.type = m_requestExtents;
    bool answered = false;
    QElapsedTimer waited, sinceAsked;
    waited.start();
    // A manager that has only begun to run may miss a question: it is asked again every second.
    for (bool ask = true; !answered && waited.elapsed() < kEventWaitMs; ask = sinceAsked.elapsed() >= 1000) {
      if (ask) {
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
        sinceAsked.start();
      }
      while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
        answered = answered || ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && property->window == asker &&
                                property->atom == m_frameExtents);
        std::free(event);
      }
      if (!answered) QThread::msleep(2);
    }
    xcb_destroy_window(m_connection, asker);
    xcb_flush(m_connection);
    return answered;
  }


  // Once the display has handled every request the program made, the window manager has handled
  // everything that asked of it, and the program has taken in every event the manager sent it.
  // False when the manager has not answered within the tests' bound.
  bool CaughtUp(QWidget* window) {
    xcb_connection_t* program = ProgramConnection();
    std::free(xcb_get_input_focus_reply(program, xcb_get_input_focus(program), nullptr));
    if (!ManagerAnswers()) return false;
    const int seen = m_marks->Seen();
    const std::uint32_t value = static_cast<std::uint32_t>(seen);
    xcb_change_property(program, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), m_mark, XCB_ATOM_CARDINAL, 32,
                        1, &value);
    xcb_flush(program);
    return RunQtUntil([&] { return m_marks->Seen() > seen; }) && RunQtPosted();
  }

  // The window manager moves the window's frame to that place of the display, as it moves a window
  // it places again on its own; given a size (the window's own, its frame aside, in the display's
  // pixels), it sizes the window too, as the operator does with the frame's edge.
  void ManagerMoves(QWidget* window, const QPoint& frameTopLeft, const QSize& size = {}) {
    constexpr std::uint32_t kNorthWest = 1, kX = 1 << 8, kY = 1 << 9, kWidth = 1 << 10, kHeight = 1 << 11, kFromPager = 2 << 12;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = m_moveResize;
    message.data.data32[0] = kNorthWest | kX | kY | kFromPager | (size.isValid() ? kWidth | kHeight : 0);
    message.data.data32[1] = static_cast<std::uint32_t>(frameTopLeft.x());
    message.data.data32[2] = static_cast<std::uint32_t>(frameTopLeft.y());
    message.data.data32[3] = static_cast<std::uint32_t>(size.width());
    message.data.data32[4] = static_cast<std::uint32_t>(size.height());
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
  }

  // The edges of the frame round the window as the window manager tells them to the program
  // (_NET_FRAME_EXTENTS), in the display's pixels: none once it has let the window go.
  void ManagerTellsFrameEdges(QWidget* window, const QMargins& edges) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(edges.left()), static_cast<std::uint32_t>(edges.right()),
                                    static_cast<std::uint32_t>(edges.top()), static_cast<std::uint32_t>(edges.bottom())};
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), m_frameExtents, XCB_ATOM_CARDINAL,
                        32, 4, values);
    xcb_flush(m_connection);
  }

  // A request for the window's own place (its frame aside) that the toolkit did not make, as a late
  // echo of an earlier one of the program's would be: the window manager reads it with the gravity
  // the window has.
  void WindowAsksToStandAt(QWidget* window, const QPoint& insideTopLeft) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(insideTopLeft.x()), static_cast<std::uint32_t>(insideTopLeft.y())};
    xcb_configure_window(m_connection, static_cast<xcb_window_t>(window->winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(m_connection);
  }

  // The window manager makes the window active, as it does for the operator's task bar or
  // Alt+Tab; true once it calls it the active window.
  bool ManagerActivates(QWidget* window) { return Activates(static_cast<xcb_window_t>(window->winId())); }

  // A window of another program's (the probe's own), shown and made the active one as the window
  // manager makes a window the operator picks active: no window of the program is active then.
  // True once the manager calls it the active window. The window is made once and goes with the
  // probe; asked again, it is made active again.
  bool OtherProgramActive() {
    if (m_other == XCB_NONE) {
      m_other = xcb_generate_id(m_connection);
      xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_other, m_root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                        XCB_COPY_FROM_PARENT, 0, nullptr);
      xcb_map_window(m_connection, m_other);
    }
    return Activates(m_other);
  }

  // The pointer as the operator's hand moves it (the display's test extension): to a place, a
  // button pressed or let go.
  void PointerTo(const QPoint& at) { FakeInput(kMotion, 0, at); }
  void Button(bool down) { FakeInput(down ? kPress : kRelease, 1, {}); }

 private:
  static constexpr std::uint8_t kPress = 4, kRelease = 5, kMotion = 6;

  // Asks the window manager, as a pager, to make the window active, every second until it calls it
  // the active window; false when it has not within the tests' bound.
  bool Activates(xcb_window_t window) {
    const xcb_atom_t active = DisplayAtom(m_connection, "_NET_ACTIVE_WINDOW");
    QElapsedTimer waited, sinceAsked;
    waited.start();
    for (bool ask = true; waited.elapsed() < kEventWaitMs; ask = sinceAsked.elapsed() >= 1000) {
      if (ask) {
        constexpr std::uint32_t kFromPager = 2;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = active;
        message.data.data32[0] = kFromPager;
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
        sinceAsked.start();
      }
      if (DisplayActiveWindow() == window) return true;
      QThread::msleep(2);
    }
    return false;
  }

  void FakeInput(std::uint8_t type, std::uint8_t detail, const QPoint& at) {
    SendFakeInput(m_connection, m_root, type, detail, at);
    xcb_flush(m_connection);
  }

  xcb_connection_t* m_connection;
  xcb_window_t m_root = XCB_NONE;
  xcb_atom_t m_requestExtents = XCB_ATOM_NONE, m_frameExtents = XCB_ATOM_NONE, m_moveResize = XCB_ATOM_NONE;
  xcb_atom_t m_mark = XCB_ATOM_NONE;
  std::unique_ptr<MarkWatch> m_marks;
  xcb_window_t m_other = XCB_NONE;
};

// The window that holds the display's input focus, as the X server tells it; none when none does.
inline xcb_window_t DisplayInputFocus() {
  xcb_connection_t* connection = ProgramConnection();
  if (!connection) return XCB_NONE;
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  const xcb_window_t focus = reply ? reply->focus : xcb_window_t{XCB_NONE};
  std::free(reply);
  return focus;
}

// Types the text as the operator's keyboard would, through the display's test extension, into
// whatever window has the display's input focus: printable ASCII (Shift held where the keyboard's
// map needs it), '\n' as Return, '\t' as Tab, '\x1b' as Escape. False when the keyboard has no key
// for a character or the display has no test extension. Once it answers, the display has taken
// every key.
inline bool TypeOnDisplay(const char* text) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* map =
      xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
  // The key and whether Shift goes with it, of a symbol in the first two columns of the map.
  const auto keyOf = [&](std::uint32_t symbol, std::uint8_t& key, bool& shift) {
    if (!map) return false;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map);
    for (int code = 0; code < count; ++code)
      for (int column = 0; column < (map->keysyms_per_keycode < 2 ? map->keysyms_per_keycode : 2); ++column)
        if (symbols[code * map->keysyms_per_keycode + column] == symbol) {
          key = static_cast<std::uint8_t>(setup->min_keycode + code);
          shift = column == 1;
          return true;
        }
    return false;
  };
  const auto fake = [&](std::uint8_t type, std::uint8_t key) { SendFakeInput(connection, root, type, key); };
  constexpr std::uint8_t kKeyPress = 2, kKeyRelease = 3;
  std::uint8_t shiftKey = 0;
  bool unused = false;
  bool typed = keyOf(0xffe1 /* Shift_L */, shiftKey, unused);
  for (const char* at = text; *at; ++at) {
    const char c = *at;
    const std::uint32_t symbol = c == '\n'     ? 0xff0d /* Return */
                                 : c == '\t'   ? 0xff09 /* Tab */
                                 : c == '\x1b' ? 0xff1b /* Escape */
                                                : static_cast<unsigned char>(c);
    std::uint8_t key = 0;
    bool shift = false;
    if (!typed || !keyOf(symbol, key, shift)) {
      typed = false;
      break;
    }
    if (shift) fake(kKeyPress, shiftKey);
    fake(kKeyPress, key);
    fake(kKeyRelease, key);
    if (shift) fake(kKeyRelease, shiftKey);
  }
  std::free(map);
  // A request answered after the keys: the display has taken them, or refused the extension.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  typed = typed && !xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  return typed;
}

// The windows on the display's root (a window manager's frames) as a client of its own hears them
// made, moved and mapped: where a window's frame stood as it came on the screen, and each place
// it was moved to after, which a first reading of the display after the fact would miss.
class RootWatch {
 public:
  RootWatch() : m_connection(xcb_connect(nullptr, nullptr)) {
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  }
  ~RootWatch() { xcb_disconnect(m_connection); }
  RootWatch(const RootWatch&) = delete;
  RootWatch& operator=(const RootWatch&) = delete;

  // Forgets what was heard so far: the places told after are those of a new showing.
  void Forget() {
    Hear();
    m_heard.clear();
  }

  // The places of the frame the window stands in (the root's child it lies in), in the display's
  // pixels, from the one it had as it was mapped to each other one it took while it stayed on the
  // screen; every request the display had before the call is heard. Empty when it was not mapped
  // since Forget. A window the manager has let go of since (it closed) is judged by the frame it
  // was last heard put in: on a busy machine a window that closes by itself may be gone before it
  // is judged, or even before it was first asked about.
  std::vector<QRect> FramePlaces(QWidget* window) {
    Hear();
    const xcb_window_t frame = FrameOf(static_cast<xcb_window_t>(window->winId()));
    std::vector<QRect> places;
    QRect now;
    bool shown = false;
    for (const Heard& h : m_heard) {
      if (h.window != frame) continue;
      switch (h.what) {
        case Heard::Mapped:
          places.assign(1, now);
          shown = true;
          break;
        case Heard::Unmapped:
          shown = false;
          break;
        case Heard::Placed:
          now = h.place;
          // What the manager does with a frame it has taken off the screen (as it lets the window
          // go) is no move anybody saw.
          if (shown && places.back().topLeft() != now.topLeft()) places.push_back(now);
          break;
        case Heard::Framed:
          break;
      }
    }
    return places;
  }

  // How many times a frame the window was put in was mapped since Forget: once for each time the
  // window came on the screen, whether or not it is still there.
  int Mappings(QWidget* window) {
    Hear();
    const auto id = static_cast<xcb_window_t>(window->winId());
    std::set<xcb_window_t> frames = m_everFramedIn[id];
    frames.insert(FrameOf(id));
    frames.erase(id);
    int mappings = 0;
    for (const Heard& h : m_heard) mappings += h.what == Heard::Mapped && frames.count(h.window);
    return mappings;
  }

 private:
  struct Heard {
    xcb_window_t window;
    enum { Placed, Mapped, Unmapped, Framed } what;  // Placed: made or moved to place; Framed: put in the frame `parent`
    QRect place;
    xcb_window_t parent = XCB_NONE;
  };

  // The frame the window stands in now (the root's child it lies in), else the last one it was
  // heard put in, else the window itself.
  xcb_window_t FrameOf(xcb_window_t id) {
    xcb_window_t frame = id;
    for (;;) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, frame), nullptr);
      if (!tree) break;
      const xcb_window_t parent = tree->parent;
      std::free(tree);
      if (parent == m_root || parent == XCB_NONE) break;
      frame = parent;
    }
    if (frame != id) {
      m_frames[id] = frame;
    } else if (const auto known = m_frames.find(id); known != m_frames.end()) {
      frame = known->second;
    }
    return frame;
  }

  // Everything the display sent before now.
  void Hear() {
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
      switch (event->response_type & 0x7F) {
        case XCB_CREATE_NOTIFY: {
          const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
          m_heard.push_back({e->window, Heard::Placed, QRect(e->x, e->y, e->width + 2 * e->border_width, e->height + 2 * e->border_width)});
          break;
        }
        case XCB_CONFIGURE_NOTIFY: {
          const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
          m_heard.push_back({e->window, Heard::Placed, QRect(e->x, e->y, e->width + 2 * e->border_width, e->height + 2 * e->border_width)});
          break;
        }
        case XCB_MAP_NOTIFY:
          m_heard.push_back({reinterpret_cast<const xcb_map_notify_event_t*>(event)->window, Heard::Mapped, {}});
          break;
        case XCB_UNMAP_NOTIFY:
          m_heard.push_back({reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window, Heard::Unmapped, {}});
          break;
        case XCB_REPARENT_NOTIFY: {
          // A window of the root's taken into a frame (the root hears it as the window's old parent).
          const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
          if (e->parent != m_root) {
            m_heard.push_back({e->window, Heard::Framed, {}, e->parent});
            m_frames[e->window] = e->parent;
            m_everFramedIn[e->window].insert(e->parent);
          }
          break;
        }
        default:
          break;
      }
      std::free(event);
    }
  }

  xcb_connection_t* m_connection;
  xcb_window_t m_root = XCB_NONE;
  std::vector<Heard> m_heard;
  std::map<xcb_window_t, xcb_window_t> m_frames;  // the frame each window was last seen or heard in
  std::map<xcb_window_t, std::set<xcb_window_t>> m_everFramedIn;  // every frame each window was heard put in
};
