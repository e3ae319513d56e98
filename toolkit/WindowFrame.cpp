#include "toolkit/WindowFrame.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>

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

}  // namespace toolkit
