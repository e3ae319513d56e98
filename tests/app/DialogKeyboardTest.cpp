// Every dialog a user reaches from the menu bar, worked by the keyboard alone: Tab from its first
// control reaches every enabled control in turn and comes back round to it, and Shift+Tab goes
// the same round the other way. Of a group of radio buttons Tab lands on one (the arrows move
// within the group).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/app/MainFrameFixture.h"
#include "toolkit/Toolkit.h"

namespace {

// Menu commands that open no dialog of their own.
const std::set<UINT> kOpensNoDialog = {ID_APP_EXIT, ID_TOOLBAR_INPUT_TERMINAL, ID_VIEW_STATUS_BAR, ID_WINDOWS_CLOSE_ALL};

std::string NameOf(const QWidget* w) {
  std::string text;
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = " \"" + button->text().toStdString() + "\"";
  return std::string(w->metaObject()->className()) + text + " " + w->objectName().toStdString();
}

// The controls met in a round, "(lost)" where focus left the window or did not come back.
std::string Names(const std::vector<QWidget*>& round) {
  std::string names;
  for (QWidget* w : round) names += (names.empty() ? "" : ", ") + (w ? NameOf(w) : std::string("(lost)"));
  return names;
}

// A control the keyboard must reach: shown, enabled, taking focus by Tab, and not a part of
// another control (a combo box's edit) nor standing for another.
bool TakesTab(QWidget* w, QWidget* window) {
  if (w == window || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) return false;
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)) return false;
  return true;
}

// The radio buttons that are one stop for Tab: those of one button group, or of one parent.
const QObject* StopOf(QWidget* w) {
  auto* radio = qobject_cast<QRadioButton*>(w);
  if (!radio) return w;
  if (radio->group()) return radio->group();
  return radio->autoExclusive() ? radio->parentWidget() : w;
}

class DialogKeyboardTest : public MainFrameFixture {
 protected:
  // Tabs round the window one way; answers the widgets met, in order, from the first back to it.
  static std::vector<QWidget*> Round(QWidget* window, QWidget* first, bool backwards, int most) {
    std::vector<QWidget*> met;
    // A window shown a moment ago may still be losing or gaining activation on a busy machine: the
    // round starts once its first control holds the focus.
    const bool focused = QTest::qWaitFor([&] {
      if (QApplication::activeWindow() != window) window->activateWindow();
      first->setFocus(Qt::TabFocusReason);
      return QApplication::focusWidget() == first;
    }, kEventWaitMs);
    if (!focused) return {nullptr};
    for (int i = 0; i < most; ++i) {
      QWidget* now = QApplication::focusWidget();
      if (!now || now->window() != window) break;
      if (!met.empty() && now == met.front()) return met;
      met.push_back(now);
      QTest::keyClick(now, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    met.push_back(nullptr);  // did not come back round
    return met;
  }

  void CheckKeyboard(QWidget* window, const std::string& name) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, kEventWaitMs)) {
      ADD_FAILURE() << name << ": the window did not become active";
      return;
    }
    std::vector<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>())
      if (TakesTab(w, window)) controls.push_back(w);
    if (controls.empty()) return;
    ++m_checked;
    const int most = static_cast<int>(controls.size()) * 2 + 4;
    QWidget* first = QApplication::focusWidget() && QApplication::focusWidget()->window() == window ? QApplication::focusWidget() : controls.front();
    const std::vector<QWidget*> forward = Round(window, first, false, most);
    ASSERT_FALSE(forward.empty());
    EXPECT_NE(forward.back(), nullptr) << name << ": Tab does not come back round to " << NameOf(first) << ": " << Names(forward);
    std::set<const QObject*> reached;
    for (QWidget* w : forward)
      if (w) reached.insert(StopOf(w));
    for (QWidget* w : controls)
      EXPECT_TRUE(reached.count(StopOf(w))) << name << ": Tab never reaches " << NameOf(w) << " (" << reached.size() << " of "
                                            << controls.size() << " controls reached)";
    // The same round the other way.
    const std::vector<QWidget*> backward = Round(window, first, true, most);
    std::vector<QWidget*> expected(forward.begin(), forward.end());
    if (!expected.empty() && !expected.back()) expected.pop_back();
    if (!expected.empty()) std::reverse(expected.begin() + 1, expected.end());
    EXPECT_EQ(backward, expected) << name << ": Shift+Tab goes " << Names(backward) << ", Tab's round backwards is " << Names(expected);
  }

  // Runs the command; each dialog it opens, modal or not, is checked and closed, and so is a box
  // that a dialog's timer opens while it is checked.
  void CheckWhatOpens(QAction* action, const std::string& name) {
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    RunAnsweringModals(
        [&] {
          action->trigger();
          QCoreApplication::processEvents();
          for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.count(w) || !w->isVisible() || !qobject_cast<QDialog*>(w)) continue;
            CheckKeyboard(w, name + ": " + w->windowTitle().toStdString());
            w->hide();
          }
        },
        [&](QWidget* open) { CheckKeyboard(open, name + ": " + open->windowTitle().toStdString()); });
  }

  int m_checked = 0;
};

}  // namespace

TEST_F(DialogKeyboardTest, TabReachesEveryControlOfEveryDialogAndComesBackRound) {
  toolkit::InstallMessageBoxHandler();
  BuildFrame();
  frame->ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunEventsUntil([&] { return frame->GetWidget()->isVisible(); }));
  // The frame's own activation comes first, so that it cannot take the focus from a dialog later.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame->GetWidget(), kEventWaitMs));
  frame->GetSplash().ShowWindow(SW_HIDE);
  for (QAction* title : frame->MainWindow()->menuBar()->actions()) {
    for (QAction* item : title->menu() ? title->menu()->actions() : QList<QAction*>{}) {
      if (item->isSeparator() || item->menu() || kOpensNoDialog.count(item->data().toUInt())) continue;
      CheckWhatOpens(item, "\"" + QString(item->text()).remove('&').toStdString() + "\"");
      frame->CloseAllViews();
      QCoreApplication::processEvents();
    }
  }
  // The tool dialogs of the catalogue are among them.
  EXPECT_GE(m_checked, 10);
}
