#pragma once
// The frame the window manager draws around a dialog or message box: a title and a border, a
// close box when the dialog has one, and never minimise or maximise buttons.
//
// Qt tells an X11 window manager the frame through the Motif hints, but a window that asks for
// none of the three buttons gets "everything" there (minimise, maximise and close), which is how
// a dialog without a close box used to get all three. The hints are therefore written here, when
// the window is about to be shown. Other platforms keep Qt's window flags.
//
// And where a window stands with that frame: the one step that decides where a dialog goes as it
// shows (over the window it belongs to, inside the room the screen leaves to windows, or where it
// was left), the keeping of every kept window on the screen after, and the helpers that place a
// window by its frame.

#include <QMargins>

#include <cstdint>
#include <functional>

class QObject;
class QPoint;
class QRect;
class QSize;
class QString;
class QWidget;

namespace toolkit {

// The Motif hints' function and decoration bits of a dialog frame.
struct FrameHints {
  std::uint32_t functions = 0;
  std::uint32_t decorations = 0;
};

inline constexpr std::uint32_t MWM_FUNC_RESIZE = 2, MWM_FUNC_MOVE = 4, MWM_FUNC_MINIMIZE = 8, MWM_FUNC_MAXIMIZE = 16,
                               MWM_FUNC_CLOSE = 32;
inline constexpr std::uint32_t MWM_DECOR_BORDER = 2, MWM_DECOR_RESIZEH = 4, MWM_DECOR_TITLE = 8, MWM_DECOR_MENU = 16,
                               MWM_DECOR_MINIMIZE = 32, MWM_DECOR_MAXIMIZE = 64;

FrameHints DialogFrameHints(bool closeBox, bool resizable);

// The width a window needs for the window manager to show the whole title in its frame, beside
// the frame's icon and buttons. The manager's font is its own: the title is measured in a bold
// font a little larger than the application's, with room for an icon and three buttons.
int TitleRoom(const QString& title);

// Sets the dialog's window flags (a dialog with a title, the close box if asked for, nothing
// else) and keeps its X11 frame hints to DialogFrameHints each time it is shown. Once per window.
void SetDialogFrame(QWidget* dialog, bool closeBox, bool resizable);

// Keeps the whole window, the frame the window manager draws around it included, inside the room
// the screen leaves to windows (its available geometry): its size and place are decided before it
// shows (see DecideBeforeShowing) and again as it shows, from the edges of the frame it will get;
// it is fitted again when it comes back from maximised, when its frame comes, and whenever it would
// be larger than that room; and its title bar is never above that room, however late a window
// manager puts it there. Where the manager frames it, what it did is read from the display server,
// not from the toolkit's figures. A window larger than the room is made smaller, never below its
// minimum size: allowShrinking, when given, is asked first to let it shrink, with the most room the
// window may take (a dialog puts its controls into a scroll area). Once per window.
void KeepOnScreen(QWidget* window, std::function<void(const QSize& room)> allowShrinking = {});

// A kept window about to show (its setVisible, before the toolkit's): its size and place are
// decided now, before the window system makes or maps its window. Given the shown window it
// belongs over (see WindowItBelongsOver), it is placed centred over that window's frame as the
// display shows it, inside the room. Else a window shown before comes back exactly where it was
// left (only one larger than the room is fitted into it), and one never shown is kept inside the
// room where it stands. Modal or not, a dialog's place is decided here.
void DecideBeforeShowing(QWidget* window, const QWidget* over = nullptr);

// The window of the program a window to be placed over another belongs over: its parent's
// top-level window; for one without a parent the active window, or, with no window of the program
// active, the program's main window (AfxGetMainWnd). Null when none of these is shown.
const QWidget* WindowItBelongsOver(const QWidget* window);

// Moves a window so that its frame's top left corner stands there. A window not made yet is made
// with its frame's corner there (the toolkit adds the frame it knows by then). A made one, framed
// or not, is placed by its inside: where its own frame leaves it, or the likely one (FrameEdges)
// while the manager has not framed it, whatever frame the toolkit last heard of.
void MoveFrameTo(QWidget* window, const QPoint& frameTopLeft);

// The edges of the frame the window manager draws around a window: its own once it is framed;
// before that (a window manager frames a window only once it shows), those of a shown, framed
// window of the program it belongs to, its parent's, else the active one's, else the main
// window's, as the likely ones. None for a window that gets no frame.
QMargins FrameEdges(const QWidget* window);

// Runs `then` once the window stands where the window manager put it, framed and in the state it
// was shown in (maximised, say): on X11 once the display first exposes it, as a manager maps a
// window only once it has framed and placed it; at once where it is exposed already, and on other
// platforms. Never once `context` has gone.
void WhenOnDisplay(QWidget* window, QObject* context, std::function<void()> then);

// Where a window of that outer size (its frame included) goes so that it stands inside the room,
// moved as little as possible from topLeft; a window larger than the room keeps its top left
// corner in it, so its title bar stays reachable.
QPoint PlaceInside(const QPoint& topLeft, const QSize& outer, const QRect& room);

}  // namespace toolkit
