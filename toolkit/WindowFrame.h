#pragma once
// The frame the window manager draws around a dialog or message box: a title and a border, a
// close box when the dialog has one, and never minimise or maximise buttons.
//
// Qt tells an X11 window manager the frame through the Motif hints, but a window that asks for
// none of the three buttons gets "everything" there (minimise, maximise and close), which is how
// a dialog without a close box used to get all three. The hints are therefore written here, when
// the window is about to be shown. Other platforms keep Qt's window flags.

#include <cstdint>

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

}  // namespace toolkit
