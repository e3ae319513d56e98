// A dialog's first opening on a display of its own that a window manager runs on (Xvfb and openbox,
// each case in a fresh child process), over a main window the operator was typing in: the manager
// calls the dialog the active window, the display's input focus is in it, and the keys the operator
// then types, sent through the display as from a keyboard, work its first control. What a case
// judges it reads once the display is at rest: the manager has answered everything asked of it and
// the program has taken in everything the display sent it.
#include "toolkit/Dialog.h"

#include "QtPump.h"
#include "tests/common/ChildTest.h"
#include "tests/common/DisplayProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace dialog_focus {
namespace {

constexpr UINT kBrowse = 1003;

struct FirstOpening {
  const char* name;
  const char* scale;
  bool modal;
  bool buttonFirst;  // a push button other than the default one comes first in the Tab order
  int fontPoints;    // the desktop font's size in DejaVu Sans; 0: the tests' own font
};

void PrintTo(const FirstOpening& o, std::ostream* os) { *os << o.name; }

const FirstOpening kFirstOpenings[] = {
    {"modeless, a field first, at 150 %", "1.5", false, false, 0},
    {"modeless, a field first, at 125 %, a 13 pt desktop font", "1.25", false, false, 13},
    {"modal, a field first, at 150 %", "1.5", true, false, 0},
    // Qt alone would focus the default button of such a dialog.
    {"modeless, a push button first, at 150 %", "1.5", false, true, 0},
    {"modal, a push button first, at 125 %, a 13 pt desktop font", "1.25", true, true, 13},
};

class DialogFirstOpeningUnderWindowManager : public ::testing::TestWithParam<FirstOpening> {};

std::string Named(QWidget* w) {
  if (!w) return "nothing";
  auto* button = qobject_cast<QAbstractButton*>(w);
  return std::string(w->metaObject()->className()) + (button ? " \"" + button->text().toStdString() + "\"" : std::string());
}

// Until the display is at rest: rounds of answers, enough for the program's answer to the
// manager's news (its asking to be active once it is mapped) to have been answered in turn.
bool AtRest(DisplayProbe& probe, QWidget* window) {
  for (int round = 0; round < 3; ++round)
    if (!probe.CaughtUp(window)) return false;
  return true;
}

// The dialog as it comes: what is wrong with it, or nothing. The keys are typed once the display
// is at rest, and read once it is again.
std::string Judge(DisplayProbe& probe, CDialog& dialog, bool buttonFirst, const std::vector<UINT>& commands, QLineEdit* inMain) {
  QWidget* window = dialog.GetWidget();
  if (!RunQtUntil([&] { return FramedOnDisplay(window); }) || !AtRest(probe, window)) return "the manager never framed it";
  std::string wrong;
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (DisplayActiveWindow() != id)
    wrong += "the manager's active window is " + std::to_string(DisplayActiveWindow()) + ", not the dialog's " + std::to_string(id) + "; ";
  if (DisplayInputFocus() != id)
    wrong += "the input focus is on window " + std::to_string(DisplayInputFocus()) + ", not the dialog's " + std::to_string(id) + "; ";
  QWidget* first = dialog.GetDlgItem(buttonFirst ? kBrowse : 1001)->GetWidget();
  if (QApplication::focusWidget() != first)
    wrong += "the focus is on " + Named(QApplication::focusWidget()) + ", not on the first control " + Named(first) + "; ";
  if (buttonFirst) {
    if (!TypeOnDisplay("\n") || !AtRest(probe, window)) return wrong + "the keys were never typed";
    if (commands != std::vector<UINT>{kBrowse}) {
      wrong += "Enter ran the commands of buttons";
      for (const UINT ran : commands) wrong += " " + std::to_string(ran);
      wrong += ", not " + std::to_string(kBrowse) + "'s alone; ";
    }
  } else {
    if (!TypeOnDisplay("typed") || !AtRest(probe, window)) return wrong + "the keys were never typed";
    auto* field = qobject_cast<QLineEdit*>(first);
    if (field->text() != "typed")
      wrong += "the first field holds \"" + field->text().toStdString() + "\" and the main window's \"" + inMain->text().toStdString() + "\"";
  }
  return wrong;
}

}  // namespace

// The main window has the focus and the operator typed in it; then a dialog of it opens for the
// first time in the program: it is the active window, on the display as in the program, and what
// the operator types next works its first control, a field or a push button that is not the
// default one (Enter presses it).
TEST_P(DialogFirstOpeningUnderWindowManager, IsActiveAndTypedKeysWorkItsFirstControl) {
  static const char* const kChild = "ZELVIOR_DIALOG_FIRST_OPENING_CHILD";
  if (!std::getenv(kChild)) {
    EXPECT_EQ(RunThisTestUnderWindowManager(1366, 768, GetParam().scale, kChild), 0);
    return;
  }
  if (GetParam().fontPoints) QApplication::setFont(QFont("DejaVu Sans", GetParam().fontPoints));
  DisplayProbe probe;
  ASSERT_TRUE(probe.ManagerAnswers()) << "the window manager answers nothing";
  CWnd main;
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  ASSERT_TRUE(main.Create(nullptr, 0, QRect(room.left(), room.top(), room.width() / 2, room.height() / 2), true));
  QWidget* mainWindow = main.GetWidget();
  auto* inMain = new QLineEdit(mainWindow);
  inMain->setGeometry(10, 10, 200, 30);
  inMain->show();
  inMain->setFocus();
  ASSERT_TRUE(RunQtUntil([&] { return FramedOnDisplay(mainWindow); })) << "the manager never framed the main window";
  ASSERT_TRUE(RunQtUntil([&] {
    return DisplayActiveWindow() == static_cast<xcb_window_t>(mainWindow->winId()) && QApplication::activeWindow() == mainWindow;
  })) << "the main window never became active";
  ASSERT_TRUE(TypeOnDisplay("main") && AtRest(probe, mainWindow));
  ASSERT_EQ(inMain->text().toStdString(), "main") << "the keys typed never reached the main window";

  CDialog dialog(709, &main);
  dialog.SetTemplate(*ParseDialogTemplate(QString(R"(dialog 709 "First opening" 200 80
style caption sysmenu
%1
edit      1001    5   5  100  12  ""
edit      1002    5  20  100  12  ""
defbutton    1    5  60   40  14  "OK"
button       2   50  60   40  14  "Cancel"
)").arg(GetParam().buttonFirst ? QString("button %1 110 5 40 14 \"Browse\"").arg(kBrowse) : QString())));
  std::vector<UINT> commands;
  for (const UINT id : {UINT(IDOK), UINT(IDCANCEL), kBrowse}) dialog.OnCommand(id, [&commands, id] { commands.push_back(id); });
  std::string wrong;
  if (GetParam().modal) {
    QTimer::singleShot(0, [&] {
      wrong = Judge(probe, dialog, GetParam().buttonFirst, commands, inMain);
      dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  } else {
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    wrong = Judge(probe, dialog, GetParam().buttonFirst, commands, inMain);
  }
  EXPECT_TRUE(wrong.empty()) << GetParam().name << ": " << wrong;
}

INSTANTIATE_TEST_SUITE_P(Openings, DialogFirstOpeningUnderWindowManager, ::testing::ValuesIn(kFirstOpenings),
                         [](const ::testing::TestParamInfo<FirstOpening>& info) { return std::to_string(info.index); });

}  // namespace dialog_focus
