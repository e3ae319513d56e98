#include "toolkit/Toolkit.h"

#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "toolkit/NestedLoopWindow.h"
#include "toolkit/Resources.h"
#include "toolkit/Wnd.h"
#include "toolkit/WindowFrame.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace toolkit {

namespace {

// Drains the GUI thread's queue from Qt's event loop.
class QueuePump {
 public:
  QueuePump() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_anchor, [this] { Run(); });
  }
  // Any thread.
  void Wake() {
    if (!m_pending.exchange(true)) QMetaObject::invokeMethod(&m_anchor, [this] { Run(); }, Qt::QueuedConnection);
  }

 private:
  void Run() {
    m_pending = false;
    PumpMessages();
    const int due = NextTimerDueMs();
    if (due < 0) m_timer.stop();
    else m_timer.start(due);
  }

  QObject m_anchor;
  QTimer m_timer;
  std::atomic<bool> m_pending{false};
};

// The box wraps its text at half the screen's width (500 px at most): on a small screen with a
// large font, a text of many long lines then stands taller than the screen, its buttons below it.
// Such a box is made as wide as it needs to stand on the screen, up to the screen's width; a text
// that is too long even then scrolls in a box as high as the screen, its buttons beneath it.
void FitTextToScreen(QMessageBox& box, QWidget* parent) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  auto* label = box.findChild<QLabel*>("qt_msgbox_label");
  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (!grid || !label || !screen || grid->indexOf(label) < 0) return;
  box.ensurePolished();
  const QRect room = screen->availableGeometry();
  // What the window manager's frame and title bar take.
  const int frame = 2 * QFontMetrics(box.font()).height();
  const int wrapped = std::min(room.width() / 2, 500), widest = room.width() - frame, highest = room.height() - frame;
  label->setWordWrap(true);
  int width = wrapped;
  while (width < widest && grid->totalHeightForWidth(width) > highest) width = std::min(widest, width + width / 4);
  if (width == wrapped) return;
  const bool scrolls = grid->totalHeightForWidth(width) > highest;
  const QMargins margins = grid->contentsMargins();
  grid->addItem(new QSpacerItem(width - margins.left() - margins.right(), 0), grid->rowCount(), 0, 1, grid->columnCount());
  if (!scrolls) return;
  int row = 0, column = 0, rows = 1, columns = 1;
  grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
  auto* scroller = new QScrollArea(&box);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setWidgetResizable(true);
  grid->removeWidget(label);
  scroller->setWidget(label);
  grid->addWidget(scroller, row, column, rows, columns);
  grid->invalidate();
  // The box takes its least height: the rest of it, and the text's part of the screen.
  const int rest = grid->totalMinimumSize().height() - scroller->minimumSizeHint().height();
  scroller->setMinimumHeight(std::max(scroller->minimumSizeHint().height(), highest - rest));
}

int ShowBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  CWnd* wnd = CWnd::FromHandle(owner);
  QWidget* parent = wnd && wnd->GetWidget() ? wnd->GetWidget()->window() : QApplication::activeWindow();
  // The owner's window may go while the box waits for its answer, and take the box along.
  const CNestedLoopWindow<QMessageBox> held(parent);
  QMessageBox& box = *held.get();
  SetDialogFrame(&box, true, false);
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromUtf8(text));
  box.setWindowTitle(QString::fromUtf8(caption));
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  std::vector<std::pair<QPushButton*, int>> buttons;
  auto add = [&](QMessageBox::StandardButton b, int answer) { buttons.emplace_back(box.addButton(b), answer); };
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: add(QMessageBox::Ok, IDOK); add(QMessageBox::Cancel, IDCANCEL); break;
    case MB_YESNOCANCEL: add(QMessageBox::Yes, IDYES); add(QMessageBox::No, IDNO); add(QMessageBox::Cancel, IDCANCEL); break;
    case MB_YESNO: add(QMessageBox::Yes, IDYES); add(QMessageBox::No, IDNO); break;
    default: add(QMessageBox::Ok, IDOK); break;
  }
  const size_t def = ((type & MB_DEFMASK) >> 8) < buttons.size() ? ((type & MB_DEFMASK) >> 8) : 0;
  box.setDefaultButton(buttons[def].first);
  // Escape (or the close button) answers Cancel, or No where there is no Cancel, as the system's boxes do.
  for (auto [button, answer] : buttons) {
    if (answer == IDCANCEL || (answer == IDNO && (type & MB_TYPEMASK) == MB_YESNO)) box.setEscapeButton(button);
  }
  // The window manager shows the title in the box's frame: a box narrower than its title would
  // show it cut ("Inf… ion"). The box sizes itself from its layout, which it lays out anew as its
  // icon and buttons are set.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(TitleRoom(box.windowTitle()), 0), grid->rowCount(), 0, 1, grid->columnCount());
  FitTextToScreen(box, parent);
  box.exec();
  // A box that went with its owner was answered by nobody.
  if (!held) return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  for (auto [button, answer] : buttons) {
    if (box.clickedButton() == button) return answer;
  }
  return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
}

}  // namespace

void InstallMessagePump() {
  static QueuePump* pump = new QueuePump;  // lives as long as the process: other threads may wake it at any time
  SetQueueWakeHook([] { pump->Wake(); });
}

void InstallMessageBoxHandler() {
  SetMessageBoxHandler([](HWND owner, const std::string& text, const std::string& caption, UINT type) {
    if (QThread::currentThread() == qApp->thread()) return ShowBox(owner, text, caption, type);
    int answer = IDCANCEL;
    QMetaObject::invokeMethod(qApp, [&] { answer = ShowBox(owner, text, caption, type); }, Qt::BlockingQueuedConnection);
    return answer;
  });
}

void Initialize() {
  InitResources();
  // The application keeps the desktop's font and size: the dialogs are laid out in it.
  InstallMessagePump();
  InstallMessageBoxHandler();
}

}  // namespace toolkit
