// The program's main window in fresh processes, each on a display of its own that a window manager
// runs on (Xvfb and openbox), on the screens, scales and desktop fonts of ordinary laptops: the
// operator's session (the window maximised, then restored, every view shown once from the
// navigator), then each tall dialog opened from its menu for the first time. Read from the display
// itself as the dialog comes and 1.5 s, 4 s and 9 s after it was asked for, its whole frame stands
// in the room the manager leaves to windows, the manager calls it the active window, and one of
// its controls has the focus. Then the operator clicks the main window and asks for the dialog,
// still open behind it, from its menu again: it comes to the front, active with the keyboard, and
// the Escape key they type closes it. What the toolkit believes is told beside it in a failure. A
// manager may place a window late, so the fresh processes of a case run at once, beside each other;
// on one screen it is held up (stopped) from the main window's showing until the splash's time is
// over, and rightly never shows the splash.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <cstdlib>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/Resource.h"
#include "shell/ShellIds.h"
#include "tests/app/WindowManagerSession.h"
#include "tests/common/ChildTest.h"
#include "tests/common/DisplayProbe.h"
#include "tests/common/Readability.h"
#include "tests/common/TempDir.h"
#include "views/base/MessageViewBase.h"

namespace {

constexpr const char* kFirstOpeningChild = "ZELVIOR_FIRST_OPENING_CHILD";

struct FirstOpeningCase {
  const char* name;
  int width, height;  // the screen, in its own pixels
  const char* scale;
  int fontPoints;  // the desktop font's size in DejaVu Sans; 0: the tests' own font
  bool dark;
  bool managerHeldThroughTheSplash;  // the manager shows neither the main window nor the splash in the splash's time
};

void PrintTo(const FirstOpeningCase& c, std::ostream* os) { *os << c.name; }

const FirstOpeningCase kFirstOpeningCases[] = {
    {"1366x768, a 13 pt desktop font", 1366, 768, "1", 13, false, false},
    {"1366x768 at 125 %, a 13 pt desktop font", 1366, 768, "1.25", 13, false, false},
    {"1366x768 at 150 %, a dark 13 pt desktop font, the manager stopped through the splash's time", 1366, 768, "1.5", 13, true, true},
    {"1366x768 at 150 %", 1366, 768, "1.5", 0, false, false},
    {"1024x768, a dark 13 pt desktop font", 1024, 768, "1", 13, true, false},
};

// Fresh processes of each case, run at once.
constexpr int kProcessesPerCase = 2;

// The menu commands of the dialogs as tall as a laptop's screen, or nearly.
struct TallCommand {
  const char* name;
  UINT command;
};
const TallCommand kTallCommands[] = {
    {"Data Parsing", ID_TOOLS_DATA_PARSING}, {"RINEX", ID_TOOLS_RINEX},          {"Radio", ID_SETUP_RADIO},
    {"Batteries", ID_SETUP_BATTERIES},       {"Data Logging", ID_TOOLBAR_DATA_LOGGING}, {"Profile", ID_TOOLBAR_PROFILE},
};

// The reads after the dialog was asked for, beside the one as it comes.
constexpr int kLaterReadsMs[] = {1500, 4000, 9000};

class FirstOpeningUnderWindowManagerTest : public WindowManagerSessionFixture, public ::testing::WithParamInterface<FirstOpeningCase> {
 protected:
  // The menu bar's item of the command.
  QAction* MenuItem(UINT command) const {
    for (QAction* title : frame->MainWindow()->menuBar()->actions())
      for (QAction* item : title->menu() ? title->menu()->actions() : QList<QAction*>{})
        if (!item->menu() && item->data().toUInt() == command) return item;
    return nullptr;
  }

  // One read of the dialog: where its frame stands by the display and by the toolkit, and who has
  // the focus; empty when all is well, else what is wrong.
  static std::string Read(QWidget* dialog, qint64 ms) {
    const QRect room = DisplayWorkArea();
    const QRect frameShown = OnDisplay(dialog, true);
    const bool active = DisplayActiveWindow() == static_cast<xcb_window_t>(dialog->winId());
    QWidget* focus = QApplication::focusWidget();
    const bool focused = focus && dialog->isAncestorOf(focus);
    if (room.contains(frameShown) && active && focused) return {};
    const qreal ratio = dialog->devicePixelRatioF();
    std::string told = "at " + std::to_string(ms) + " ms the display shows the frame " + RectText(frameShown) + " (the window " +
                       RectText(OnDisplay(dialog, false)) + ") in the room " + RectText(room) + "; the toolkit believes the frame " +
                       RectText(dialog->frameGeometry()) + " and the window " + RectText(dialog->geometry()) + " at a scale of " +
                       std::to_string(ratio).substr(0, 4);
    if (!active) told += "; the manager's active window is " + std::to_string(DisplayActiveWindow()) + ", not the dialog's " +
                         std::to_string(dialog->winId());
    if (!focused)
      told += std::string("; the focus is on ") + (focus ? focus->metaObject()->className() + (" in " + focus->window()->windowTitle().toStdString())
                                                         : std::string("nothing"));
    return told;
  }

  // Opens the dialog from its menu for the first time and reads it as it comes and at each later
  // time; then closes it, as the operator does, and awaits the main window's activation.
  void OpenAndRead(DisplayProbe& probe, const TallCommand& tall) {
    QAction* item = MenuItem(tall.command);
    ASSERT_NE(item, nullptr) << tall.name << " is in no menu";
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    QElapsedTimer asked;
    asked.start();
    item->trigger();
    QWidget* dialog = nullptr;
    ASSERT_TRUE(RunEventsUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (!before.count(w) && w->isVisible() && qobject_cast<QDialog*>(w)) dialog = w;
      return dialog != nullptr;
    })) << tall.name << " opened no dialog";
    const std::string where = std::string(tall.name) + " (" + dialog->windowTitle().toStdString() + "), " + GetParam().name + ": ";
    ASSERT_TRUE(RunEventsUntil([&] { return FramedOnDisplay(dialog); }) && probe.CaughtUp(dialog))
        << where << "the manager never framed it";
    ++m_nOpenings;
    std::string wrong = Read(dialog, asked.elapsed());
    for (const int ms : kLaterReadsMs) {
      RunEventsUntil([&] { return asked.elapsed() >= ms; }, ms + kEventWaitMs);
      const std::string now = Read(dialog, asked.elapsed());
      if (!now.empty()) wrong += (wrong.empty() ? "" : "; ") + now;
    }
    EXPECT_TRUE(wrong.empty()) << where << wrong;
    const std::string again = AskAgain(probe, dialog, item);
    EXPECT_TRUE(again.empty()) << where << "asked for again after the main window was clicked, " << again;
    if (dialog->isVisible()) CWnd::FromWidget(dialog)->SendMessage(WM_CLOSE, 0, 0);
    QWidget* main = frame->GetWidget();
    ASSERT_TRUE(RunEventsUntil([&] { return !dialog->isVisible() && DisplayActiveWindow() == static_cast<xcb_window_t>(main->winId()); }))
        << where << "closed, it left the main window inactive";
  }

  // The operator clicks the main window's title bar beside the open dialog (or, where the dialog
  // covers it, picks the main window on the task bar), and once the main window is active asks for
  // the dialog from its menu again: the dialog should be the active window with the display's input
  // focus and the focus on one of its controls, and the Escape key typed then should close it.
  // Answers what was wrong.
  std::string AskAgain(DisplayProbe& probe, QWidget* dialog, QAction* item) {
    QWidget* main = frame->GetWidget();
    const QRect mainFrame = OnDisplay(main, true), mainInside = OnDisplay(main, false);
    const QRect covered = OnDisplay(dialog, true).adjusted(-4, -4, 4, 4);
    // Clear of the title bar's icon and buttons, and of the dialog.
    const int titleBar = (mainFrame.top() + mainInside.top()) / 2;
    int across = -1;
    for (int x = mainFrame.left() + 40; across < 0 && x < mainFrame.right() - 100; x += 8)
      if (!covered.contains(x, titleBar)) across = x;
    if (across >= 0) {
      probe.PointerTo(QPoint(across, titleBar));
      probe.Button(true);
      probe.Button(false);
    } else if (!probe.ManagerActivates(main)) {
      return "the manager never made the main window active";
    }
    const auto mainId = static_cast<xcb_window_t>(main->winId());
    if (!RunEventsUntil([&] { return DisplayActiveWindow() == mainId && QApplication::activeWindow() == main; }) || !probe.CaughtUp(main))
      return "the main window never became active";
    item->trigger();
    // Rounds of answers: the manager has handled what the program asked, and the program has taken
    // in the manager's answer.
    for (int round = 0; round < 3; ++round)
      if (!probe.CaughtUp(dialog)) return "the manager stopped answering";
    std::string wrong;
    const auto id = static_cast<xcb_window_t>(dialog->winId());
    if (DisplayActiveWindow() != id)
      wrong += "the manager's active window is " + std::string(DisplayActiveWindow() == mainId ? "the main window" : std::to_string(DisplayActiveWindow())) +
               ", not the dialog; ";
    if (DisplayInputFocus() != id) wrong += "the display's input focus is on window " + std::to_string(DisplayInputFocus()) + ", not the dialog's; ";
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !dialog->isAncestorOf(focus))
      wrong += std::string("the focus is on ") + (focus ? focus->metaObject()->className() + (" in " + focus->window()->windowTitle().toStdString())
                                                        : std::string("nothing")) + "; ";
    if (!TypeOnDisplay("\x1b")) return wrong + "the Escape key was never typed";
    for (int round = 0; round < 3; ++round)
      if (!probe.CaughtUp(main)) return wrong + "the manager stopped answering";
    if (dialog->isVisible()) wrong += "Escape left it open";
    return wrong;
  }

  int m_nOpenings = 0;
};

}  // namespace

TEST_P(FirstOpeningUnderWindowManagerTest, EachTallDialogOpensWholeOnTheScreenActiveAndFocused) {
  const FirstOpeningCase& c = GetParam();
  if (!std::getenv(kFirstOpeningChild)) {
    const TempDir outputs;
    const std::vector<ManagedRun> runs(kProcessesPerCase, ManagedRun{c.width, c.height, c.scale});
    const std::vector<int> statuses = RunThisTestUnderWindowManagers(runs, kFirstOpeningChild, outputs.Path());
    for (std::size_t i = 0; i < statuses.size(); ++i) {
      const std::string who = c.name + (", fresh process " + std::to_string(i + 1) + " of " + std::to_string(statuses.size()));
      const std::string output = TempDir::ReadFile(outputs.File("run" + std::to_string(i) + ".txt"));
      TellChildNotes(output, who);
      EXPECT_EQ(statuses[i], 0) << who << ":\n" << output;
    }
    return;
  }
  if (c.fontPoints) QApplication::setFont(QFont("DejaVu Sans", c.fontPoints));
  if (c.dark) QApplication::setPalette(DarkPalette());
  DisplayProbe probe;
  ASSERT_TRUE(probe.ManagerAnswers()) << "the window manager answers nothing";
  ASSERT_NO_FATAL_FAILURE(RunSession(probe, c.managerHeldThroughTheSplash));
  for (const TallCommand& tall : kTallCommands) ASSERT_NO_FATAL_FAILURE(OpenAndRead(probe, tall));
  EXPECT_EQ(m_nOpenings, static_cast<int>(std::size(kTallCommands)));
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstOpeningUnderWindowManagerTest, ::testing::ValuesIn(kFirstOpeningCases),
                         [](const ::testing::TestParamInfo<FirstOpeningCase>& info) { return std::to_string(info.index); });
