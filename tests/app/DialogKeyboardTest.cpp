// Every dialog a user reaches, worked by the keyboard alone: Tab from its first control reaches
// every enabled control in turn and comes back round to it, and Shift+Tab goes the same round the
// other way. Of a group of radio buttons Tab lands on one (the arrows move within the group).
// Enter presses the push button that has the focus and no other, as the desktop's dialogs do;
// with the focus in any field (an edit, a combo box) it presses the dialog's default button, where
// the dialog has one, and what it presses in each dialog is stated in a table.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/DockBarTools.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "dialogs/ConfigureLoggingDlg.h"
#include "dialogs/ConfigureViewDataDlg.h"
#include "dialogs/DumpKivo.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "platform/MessageBox.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/InnerWindows.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TempDir.h"
#include "tests/logs/LogFrames.h"
#include "tests/simreceiver/SimReceiver.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialog.h"
#include "toolkit/Toolkit.h"

namespace {

// Menu commands that open no dialog of their own.
const std::set<UINT> kOpensNoDialog = {ID_APP_EXIT, ID_TOOLBAR_INPUT_TERMINAL, ID_VIEW_STATUS_BAR, ID_WINDOWS_CLOSE_ALL};

// What Enter in a field of each dialog that has one presses: its default button, by its text, or
// nothing.
struct EnterInFields {
  const char* title;
  const char* presses;
};
const EnterInFields kEnterInFields[] = {
    {"Set Radius", "OK"},
    {"Set Origin Manually", "OK"},
    {"Input By File", "Send"},
    {"Port Configuration", "Connect"},
    {"Configure Logging Options", "Start"},
    {"Corvanta QuickStart", "&Start"},
    {"Load Receiver Firmware", "&Load"},
    // Save and Inject are equals: Inject, the default, is enabled only while Inject is chosen,
    // and the dialog opens with Save chosen, so Enter in the file field is idle.
    {"ALM1B", nullptr},
    // Start Loading, the default, waits for a readable height map to be named.
    {"Upload User-Defined Height Map", nullptr},
    // Dialogs with no default button.
    {"RINEX Utility Version 3.0", nullptr},
    {"Data Parsing", nullptr},
    {"Push the \"...\" Button to Select a Log File For Simulation", nullptr},
    {"Save/ Load/ Delete User Profile", nullptr},
    {"CV-7140 Radio Configuration And Status", nullptr},
};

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
  // Gives the control the focus. A window shown a moment ago may still be losing or gaining
  // activation on a busy machine: this waits until the control holds the focus.
  static bool FocusOn(QWidget* window, QWidget* control) {
    return QTest::qWaitFor([&] {
      if (QApplication::activeWindow() != window) window->activateWindow();
      control->setFocus(Qt::TabFocusReason);
      return QApplication::focusWidget() == control;
    }, kEventWaitMs);
  }

  static std::vector<QWidget*> Round(QWidget* window, QWidget* first, bool backwards, int most) {
    std::vector<QWidget*> met;
    // The round starts once the first control holds the focus.
    if (!FocusOn(window, first)) return {nullptr};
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

  // Runs what opens a window; the first dialog it opens, modal or not (or each, with every), is
  // handed to act once, then every window it opened is closed, and a box that comes up meanwhile (a
  // command's, or a dialog's timer's) is answered. Answers whether a dialog opened.
  bool OpenAnd(const std::function<void()>& open, const std::function<void(QWidget*)>& act, bool every = false) {
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    bool acted = false;
    const auto once = [&](QWidget* window) {
      if (!std::exchange(acted, true) || every) act(window);
    };
    RunAnsweringModals(
        [&] {
          open();
          QCoreApplication::processEvents();
          for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.count(w) || !w->isVisible() || !qobject_cast<QDialog*>(w)) continue;
            once(w);
            w->hide();
          }
          // What the window posted itself as it acted (RINEX's Exit posts its close) is handled
          // now, not once the window shows again.
          const PostedMarker posted;
          RunEventsUntil([&posted] { return posted.Arrived(); });
          // A Connect pressed goes on probing the receiver after its dialog went: a busy machine
          // may leave the PING unanswered long enough for the dialog's question, answered here.
          if (const CConfigureCOMPortDlg* port = frame->GetDockBarTools().GetPortDialog())
            RunEventsUntil([port] { return port->GetPortKind() != PORT_KIND_PROBING; });
        },
        once);
    // The main window is the active one again, as the desktop makes it when a dialog goes (the
    // test platform leaves a hidden window its activation, and would not give it back).
    if (QApplication::activeWindow() != frame->GetWidget()) {
      frame->GetWidget()->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(frame->GetWidget(), kEventWaitMs));
    }
    return acted;
  }

  // The window's first control that takes Tab; null when none does.
  static QWidget* FirstControl(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>())
      if (TakesTab(w, window)) return w;
    return nullptr;
  }

  // A field the operator types in or picks from: an edit that is not read-only, a combo box, a
  // spin box.
  static bool IsField(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) return !line->isReadOnly();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return !text->isReadOnly();
    return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
  }

  // The controls Tab goes round from the window's first control.
  static std::vector<QWidget*> RoundFromFirst(QWidget* window) {
    QWidget* first = FirstControl(window);
    return first ? Round(window, first, false, static_cast<int>(window->findChildren<QWidget*>().size())) : std::vector<QWidget*>{};
  }

  // Tabs from the window's first control until the control has the focus, as the operator reaches
  // it; false when Tab never reaches it.
  static bool TabTo(QWidget* window, QWidget* control) {
    QWidget* first = FirstControl(window);
    if (!first || !FocusOn(window, first)) return false;
    const int most = static_cast<int>(window->findChildren<QWidget*>().size());
    for (int i = 0; i < most && QApplication::focusWidget() != control; ++i) {
      QWidget* now = QApplication::focusWidget();
      if (!now || now->window() != window) return false;
      QTest::keyClick(now, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == control;
  }

  // Presses Enter where the focus is; answers the buttons of the window whose commands it ran.
  static std::vector<QAbstractButton*> PressEnter(QWidget* window) {
    std::vector<QAbstractButton*> clicked;
    QObject spies;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
      QObject::connect(button, &QAbstractButton::clicked, &spies, [&clicked, button] { clicked.push_back(button); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return clicked;
  }

  // What tells a push button apart from the others of its window, from one opening to the next.
  static std::string KeyOf(const QAbstractButton* button) {
    const CWnd* wnd = CWnd::FromWidget(button);
    return (wnd ? std::to_string(wnd->GetDlgCtrlID()) : std::string()) + " " + button->text().toStdString();
  }

  // The default button the dialog's template names, or null (a box, or a dialog without one).
  static QPushButton* TemplateDefault(QWidget* window) {
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(window));
    const std::optional<DialogTemplate> made = dialog ? LoadDialogTemplate(dialog->GetTemplateId()) : std::nullopt;
    for (const DialogControl& control : made ? made->controls : std::vector<DialogControl>{})
      if (control.kind == "defbutton" && dialog->GetDlgItem(control.id))
        return qobject_cast<QPushButton*>(dialog->GetDlgItem(control.id)->GetWidget());
    return nullptr;
  }

  // Each push button of the window a way opens, reached by Tab and pressed with Enter, one opening
  // each, as long as an opening shows one not pressed yet (a run that Start began enables Stop):
  // Enter runs that button's command and no other. Then, with the focus in each field of the
  // window in turn, Enter presses the default button the table states (and the template names);
  // and Escape closes the window.
  void CheckEnter(const std::string& name, const std::function<void()>& open, bool mustOpen) {
    std::set<std::string> pressed;
    for (bool more = true; more && pressed.size() < 30;) {
      more = false;
      const bool opened = OpenAnd(open, [&](QWidget* window) {
        if (!Activate(window)) return;
        QPushButton* next = nullptr;
        for (QWidget* w : RoundFromFirst(window))
          if (auto* button = qobject_cast<QPushButton*>(w); button && !next && !pressed.count(KeyOf(button))) next = button;
        if (!next) return;
        more = true;
        pressed.insert(KeyOf(next));
        const std::string where = name + ": " + window->windowTitle().toStdString() + ": " + NameOf(next);
        if (!TabTo(window, next)) {
          ADD_FAILURE() << where << ": Tab never reaches it";
          return;
        }
        const std::vector<QAbstractButton*> clicked = PressEnter(window);
        EXPECT_EQ(clicked, std::vector<QAbstractButton*>{next}) << where << ": Enter ran the commands of " << Names({clicked.begin(), clicked.end()});
        ++m_nPressed;
      });
      if (!opened) {
        if (mustOpen) ADD_FAILURE() << name << " opened no dialog";
        return;
      }
    }
    // Each field of the window in an opening of its own, reached by Tab as the operator reaches
    // it: a line edit typed into anew with the value it holds, a combo box left with the entry it
    // shows. Enter there presses what the table states for the window, its default button, and no
    // other; a multi-line field takes Enter as a new line.
    for (std::size_t n = 0, fields = 1; n < fields; ++n) {
      EndLogging();
      OpenAnd(open, [&](QWidget* window) {
        if (!Activate(window)) return;
        std::vector<QWidget*> found;
        for (QWidget* w : RoundFromFirst(window))
          if (IsField(w)) found.push_back(w);
        fields = found.size();
        if (n >= found.size()) return;
        QWidget* field = found[n];
        const std::string title = window->windowTitle().toStdString();
        const std::string where = name + ": " + title + ": Enter in " + NameOf(field);
        const auto row =
            std::find_if(std::begin(kEnterInFields), std::end(kEnterInFields), [&](const EnterInFields& r) { return title == r.title; });
        if (row == std::end(kEnterInFields)) {
          ADD_FAILURE() << where << ": the table does not state what Enter in its fields presses";
          return;
        }
        m_enterMet.insert(title);
        QPushButton* byDefault = TemplateDefault(window);
        if (byDefault && !byDefault->isEnabled()) byDefault = nullptr;
        EXPECT_EQ(byDefault ? byDefault->text().toStdString() : std::string(), row->presses ? row->presses : "")
            << where << ": the default button is not the one the table states";
        if (qobject_cast<QPlainTextEdit*>(field)) byDefault = nullptr;
        ASSERT_TRUE(TabTo(window, field)) << where;
        if (auto* line = qobject_cast<QLineEdit*>(field)) QTest::keyClicks(line, line->text());
        const std::vector<QAbstractButton*> clicked = PressEnter(window);
        EXPECT_EQ(clicked, byDefault ? std::vector<QAbstractButton*>{byDefault} : std::vector<QAbstractButton*>{})
            << where << " ran the commands of " << Names({clicked.begin(), clicked.end()});
        ++m_nEdits;
        if (byDefault) ++m_nDefaults;
      });
    }
    OpenAnd(open, [&](QWidget* window) {
      QWidget* first = FirstControl(window);
      if (!Activate(window) || !first || !FocusOn(window, first)) return;
      QTest::keyClick(first, Qt::Key_Escape);
      // A dialog may end a moment later (once its receiver was told).
      EXPECT_TRUE(RunEventsUntil([&] { return !window->isVisible(); }))
          << name << ": " << window->windowTitle().toStdString() << ": Escape leaves it open";
    });
  }

  // A log Enter started (its dialog's default button) is ended, so that the logging dialog's
  // fields take Enter again at its next opening.
  void EndLogging() {
    CConfigureLoggingDlg* logging = frame ? frame->GetDockBarTools().GetLoggingDialog() : nullptr;
    if (!logging) return;
    if (logging->IsLoggingActive() && !logging->IsShuttingDown()) RunAnsweringModals([&] { logging->StopLogging(); }, [](QWidget*) {});
    EXPECT_TRUE(RunEventsUntil([&] { return !logging->IsLoggingActive() && !logging->IsShuttingDown(); })) << "the log never ended";
  }

  // A scrolling dialog worked by Tab (CheckScrollingKeys): its first control has the focus once
  // it shows, Tab never stops on the scroll area, and each control Tab reaches is in view.
  void CheckScrollingKeys(QWidget* window, const std::string& name) {
    auto* scroller = window->findChild<QScrollArea*>("dialogScroller");
    ASSERT_NE(scroller, nullptr) << name;
    // The controls show in the scroll area once the window has taken in its new layout.
    ASSERT_TRUE(RunEventsUntil([&] { return scroller->isVisible(); })) << name;
    QWidget* first = FirstControl(scroller->widget());
    ASSERT_NE(first, nullptr) << name;
    EXPECT_TRUE(RunEventsUntil([&] { return QApplication::focusWidget() == first; }))
        << name << ": opens with the focus on " << (QApplication::focusWidget() ? NameOf(QApplication::focusWidget()) : "nothing")
        << ", not on its first control " << NameOf(first);
    // Opened, the dialog shows from its top left where its first control starts in that view: the
    // labels before the control stay shown, though the control runs past the window.
    const QRect placed(first->mapTo(scroller->widget(), QPoint(0, 0)), first->size());
    if (placed.left() < scroller->viewport()->width() && placed.top() < scroller->viewport()->height()) {
      EXPECT_EQ(scroller->horizontalScrollBar()->value(), 0) << name << ": opens scrolled sideways, cut at its left";
      EXPECT_EQ(scroller->verticalScrollBar()->value(), 0) << name << ": opens scrolled down, cut at its top";
    } else {
      EXPECT_TRUE(InView(scroller, first)) << name << ": opens with its first control out of view";
    }
    ASSERT_TRUE(FocusOn(window, first)) << name;
    const int most = static_cast<int>(window->findChildren<QWidget*>().size());
    for (int i = 0; i < most; ++i) {
      QWidget* now = QApplication::focusWidget();
      ASSERT_TRUE(now && now->window() == window) << name << ": the focus left the window";
      if (i > 0 && now == first) return;
      EXPECT_NE(now, scroller) << name << ": Tab stops on the scroll area";
      // Each control Tab brings the focus to shows, as much of it as the view holds.
      if (i > 0) {
        EXPECT_TRUE(InView(scroller, now)) << name << ": " << NameOf(now) << " has the focus out of view";
      }
      QTest::keyClick(now, Qt::Key_Tab);
    }
    ADD_FAILURE() << name << ": Tab does not come back round to " << NameOf(first);
  }

  // Whether the control shows in the scroll area's viewport, as much of it as the viewport holds.
  static bool InView(QScrollArea* scroller, QWidget* control) {
    QWidget* port = scroller->viewport();
    if (!port->isAncestorOf(control)) return false;
    const QRect at(control->mapTo(port, QPoint(0, 0)), control->size());
    const QRect shown = at & port->rect();
    return shown.width() >= std::min(at.width(), port->width()) && shown.height() >= std::min(at.height(), port->height());
  }

  static bool Activate(QWidget* window) {
    window->activateWindow();
    if (QTest::qWaitForWindowActive(window, kEventWaitMs)) return true;
    ADD_FAILURE() << window->windowTitle().toStdString() << ": the window did not become active";
    return false;
  }

  // The frame shown and active, its splash hidden.
  void ShowFrame(int mode = FRAME_MODE_ADVANCED) {
    toolkit::InstallMessageBoxHandler();
    BuildFrame(Catalogue(), mode);
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunEventsUntil([&] { return frame->GetWidget()->isVisible(); }));
    // The frame's own activation comes first, so that it cannot take the focus from a dialog later.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame->GetWidget(), kEventWaitMs));
    frame->GetSplash().ShowWindow(SW_HIDE);
  }

  // The commands of the menu bar, but those that open no window of their own.
  std::vector<QAction*> MenuCommands() const {
    std::vector<QAction*> commands;
    for (QAction* title : frame->MainWindow()->menuBar()->actions())
      for (QAction* item : title->menu() ? title->menu()->actions() : QList<QAction*>{})
        if (!item->isSeparator() && !item->menu() && !kOpensNoDialog.count(item->data().toUInt())) commands.push_back(item);
    return commands;
  }

  static std::string NameOfCommand(const QAction* action) { return "\"" + QString(action->text()).remove('&').toStdString() + "\""; }

  TempDir m_dir;
  int m_checked = 0;
  int m_nPressed = 0;
  int m_nEdits = 0;
  int m_nDefaults = 0;
  std::set<std::string> m_enterMet;
};

}  // namespace

TEST_F(DialogKeyboardTest, TabReachesEveryControlOfEveryDialogAndComesBackRound) {
  ShowFrame();
  for (QAction* command : MenuCommands()) {
    const std::string name = NameOfCommand(command);
    OpenAnd([command] { command->trigger(); }, [&](QWidget* window) { CheckKeyboard(window, name + ": " + window->windowTitle().toStdString()); },
            true);
    frame->CloseAllViews();
    QCoreApplication::processEvents();
  }
  // The tool dialogs of the catalogue are among them.
  EXPECT_GE(m_checked, 10);
}

// Every dialog of the program: the tool dialogs of the menu bar and the tool strip, the windows that
// open from inside others (the loaders', the views'), and the message boxes of each kind. The frame
// is connected to a simulated receiver and the logging dialog given a log of the test's own, so
// that Disconnect and Stop can be pressed too; a file or folder picker is answered as cancelled.
TEST_F(DialogKeyboardTest, EnterPressesTheFocusedButtonOfEveryDialogAndNoOther) {
  ShowFrame();
  const std::unique_ptr<CSimReceiver> sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  CConfigureCOMPortDlg* port = frame->GetDockBarTools().GetPortDialog();
  ASSERT_NE(port, nullptr);
  port->GetDlgItemAs<CComboBox>(CConfigureCOMPortDlg::IDC_COMBO_PORT)->Combo()->lineEdit()->setText(QString::fromStdString(sim->DevicePath()));
  port->SetBaudRate(115200);
  // A box the connection brings (the frame tells of settings it could not keep as it saves them) is
  // answered.
  bool connected = false;
  RunAnsweringModals(
      [&] {
        port->GetDlgItemAs<CButton>(CConfigureCOMPortDlg::IDC_BTN_CONNECT)->Click();
        connected = RunEventsUntil([&] { return port->IsConnected(); });
      },
      [](QWidget*) {});
  ASSERT_TRUE(connected) << "the port dialog never connected";
  // A log of the test's own, so that Start logs and Stop can be pressed.
  CConfigureLoggingDlg* logging = frame->GetDockBarTools().GetLoggingDialog();
  ASSERT_NE(logging, nullptr);
  logging->SetDlgItemText(CConfigureLoggingDlg::IDC_LOG_DIRECTORY, QString::fromStdString(m_dir.Path().string()));
  logging->SetDlgItemText(CConfigureLoggingDlg::IDC_LOG_NAME, "KEYS.DAT");
  const PickerFunction picker = SetPickerFunction([](const PickerRequest&) { return std::optional<QString>(); });

  struct Way {
    std::string name;
    std::function<void()> open;
    bool mustOpen;  // a command may show a view instead
  };
  std::vector<Way> ways;
  for (QAction* command : MenuCommands()) ways.push_back({NameOfCommand(command), [command] { command->trigger(); }, false});
  for (QAction* button : frame->GetDockBarTools().GetToolBar()->Bar()->actions())
    if (!button->isSeparator() && button->data().toUInt() != ID_TOOLBTN_INPUT_TERMINAL)
      ways.push_back({"the tool strip's " + NameOfCommand(button), [button] { button->trigger(); }, false});
  for (const InnerWindow& inner : InnerWindows(*frame, m_dir)) ways.push_back({inner.name, inner.open, true});
  for (const auto& [kind, type] : std::vector<std::pair<const char*, UINT>>{
           {"OK", MB_OK}, {"OK, Cancel", MB_OKCANCEL}, {"Yes, No", MB_YESNO}, {"Yes, No, Cancel", MB_YESNOCANCEL}})
    ways.push_back({std::string("a message box (") + kind + ")",
                    [this, type = type] { MessageBox(frame->GetSafeHwnd(), "A question", "Zelvior", type | MB_DEFBUTTON2); }, true});
  for (const Way& way : ways) {
    CheckEnter(way.name, way.open, way.mustOpen);
    frame->CloseAllViews();
    QCoreApplication::processEvents();
  }
  SetPickerFunction(picker);
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  manager->CloseAllStreams();
  manager->CloseAllPorts();
  // Every button of every tool dialog, loader and box, every field of those that have one, and
  // every dialog of the table.
  EXPECT_GE(m_nPressed, 60);
  EXPECT_GE(m_nEdits, 40);
  EXPECT_GE(m_nDefaults, 8);
  for (const EnterInFields& row : kEnterInFields) EXPECT_TRUE(m_enterMet.count(row.title)) << row.title << ": no field of it was reached";

}

// The pages of the views (a pane's form, the wizard's step) are dialogs inside the main window:
// Enter in each of their fields presses the page's default button and no other, in both frame
// modes. A command that needs a receiver answers with a box, answered here.
TEST_F(DialogKeyboardTest, EnterInAFieldOfAViewsPagePressesItsDefaultButton) {
  const PickerFunction picker = SetPickerFunction([](const PickerRequest&) { return std::optional<QString>(); });
  std::set<UINT> pages;
  for (const int mode : {FRAME_MODE_ADVANCED, FRAME_MODE_RTK_WIZARD}) {
    frame.reset();
    ShowFrame(mode);
    QWidget* window = frame->GetWidget();
    for (const auto& view : frame->GetViews()) {
      frame->ShowView(view->GetViewId());
      if (!RunEventsUntil([&] { return view->GetWidget()->isVisible(); })) continue;
      for (QWidget* w : view->GetWidget()->findChildren<QWidget*>()) {
        auto* page = dynamic_cast<CDialog*>(CWnd::FromWidget(w));
        QPushButton* byDefault = page && page->IsChildDialog() && w->isVisible() ? TemplateDefault(w) : nullptr;
        if (!byDefault) continue;
        for (QWidget* field : w->findChildren<QWidget*>()) {
          if (!IsField(field) || !TakesTab(field, w) || !w->isVisible()) continue;
          const std::string where =
              view->GetTitle().toStdString() + ": page " + std::to_string(page->GetTemplateId()) + ": Enter in " + NameOf(field);
          const bool pressable = byDefault->isEnabled();
          ASSERT_TRUE(FocusOn(window, field)) << where;
          std::vector<QAbstractButton*> clicked;
          RunAnsweringModals([&] { clicked = PressEnter(w); }, [](QWidget*) {});
          EXPECT_EQ(clicked, pressable ? std::vector<QAbstractButton*>{byDefault} : std::vector<QAbstractButton*>{})
              << where << " ran the commands of " << Names({clicked.begin(), clicked.end()});
          pages.insert(page->GetTemplateId());
        }
      }
    }
  }
  SetPickerFunction(picker);
  // The Corvanta satellite's form, the file upload's and the RTK view's radio settings.
  EXPECT_GE(pages.size(), 3u) << pages.size() << " pages with a field and a default button";
}

// At 150 % with a large desktop font, on a 1366x768 screen, the tall dialogs scroll: each opens with
// its first control focused, Tab goes round its controls and never stops on the scroll area, and
// each control Tab reaches is scrolled into view. The focus stays where the operator was: Data
// Parsing's scan, run by keyboard, disables Scan for Time Span while it runs and leaves the focus
// there, nowhere else, and the list of results in view.
TEST_F(DialogKeyboardTest, DialogsThatScrollKeepTheFocusOnTheirControlsAndInView) {
  static const char* const kChild = "ZELVIOR_SCROLLING_KEYS_CHILD";
  if (!std::getenv(kChild)) {
    EXPECT_EQ(RunThisTestOnScreen(1366, 768, "1.5", kChild), 0);
    return;
  }
  QFont large = QApplication::font();
  large.setPointSize(13);
  QApplication::setFont(large);
  ShowFrame();
  std::set<std::string> scrolling;
  for (QAction* command : MenuCommands())
    OpenAnd([command] { command->trigger(); }, [&](QWidget* window) {
      auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(window));
      if (!dialog || !dialog->IsScrollable()) return;
      scrolling.insert(window->windowTitle().toStdString());
      CheckScrollingKeys(window, NameOfCommand(command) + ": " + window->windowTitle().toStdString());
    });
  EXPECT_GE(scrolling.size(), 4u);
  ASSERT_TRUE(scrolling.count("Data Parsing"));

  auto* parsing = dynamic_cast<DumpKivo*>(frame->FindToolDialog(IDS_TOOL_DATA_PARSING));
  ASSERT_NE(parsing, nullptr);
  logframes::Bytes log;
  for (unsigned i = 0; i < 20; ++i) logframes::Append(log, logframes::PvtCompactFrame(2300, 1000u + 1000u * i));
  parsing->SetDlgItemText(DumpKivo::IDC_BROWSE_INPUT_FILE, QString::fromStdString(m_dir.WriteFile("scan.dat", {log.begin(), log.end()}).string()));
  auto* kinds = parsing->GetDlgItemAs<CListCtrl>(DumpKivo::IDC_LIST_DUMPERS);
  for (int row = 0; row < kinds->GetItemCount(); ++row) kinds->SetCheck(row, TRUE);
  QWidget* window = parsing->GetWidget();
  parsing->ShowWindow(SW_SHOW);
  ASSERT_TRUE(Activate(window));
  auto* scroller = window->findChild<QScrollArea*>("dialogScroller");
  QWidget* scan = parsing->GetDlgItem(DumpKivo::IDC_BTN_SCAN_TIME_SPAN)->GetWidget();
  QWidget* list = parsing->GetDlgItem(DumpKivo::IDC_LIST_DUMPERS)->GetWidget();
  ASSERT_TRUE(scroller && TabTo(window, scan));
  const int scrolled = scroller->verticalScrollBar()->value();
  QTest::keyClick(scan, Qt::Key_Space);
  // The scan reads the log on the run's own thread: its end is awaited while it reads.
  EXPECT_TRUE(RunEventsWhileMoving([&] { return !parsing->IsRunning() && scan->isEnabled(); }, BytesReadBesideThisThread,
                                   "the bytes the scan read"))
      << "the scan never ended";
  RunEventsUntil([&] { return QApplication::focusWidget() == scan; });
  EXPECT_EQ(QApplication::focusWidget(), scan) << "after the scan the focus is on "
                                                << (QApplication::focusWidget() ? NameOf(QApplication::focusWidget()) : "nothing");
  EXPECT_EQ(scroller->verticalScrollBar()->value(), scrolled) << "the scan scrolled the dialog";
  EXPECT_TRUE(InView(scroller, scan));
  EXPECT_FALSE((QRect(list->mapTo(scroller->viewport(), QPoint(0, 0)), list->size()) & scroller->viewport()->rect()).isEmpty())
      << "the list of results is out of view";
  bool found = false;
  for (int row = 0; row < kinds->GetItemCount(); ++row) found = found || !kinds->GetItemText(row, DumpKivo::COLUMN_START).isEmpty();
  EXPECT_TRUE(found) << "the scan found nothing";
  parsing->ShowWindow(SW_HIDE);
}

// Each dialog a user reaches (from the menus and the tool strip, and those that open from inside
// others) opens with the focus on the first control that Tab reaches, as the desktop's dialogs do,
// also where that is a push button other than the default one (Corvanta QuickStart's "Use Current
// Solution" before its default "Start"): the control the operator sees focused is the one Enter or
// Space works. Read from the window's own focus once it is active.
TEST_F(DialogKeyboardTest, EachDialogOpensWithTheFirstControlTabReachesFocused) {
  ShowFrame();
  const PickerFunction picker = SetPickerFunction([](const PickerRequest&) { return std::optional<QString>(); });
  std::vector<std::pair<std::string, std::function<void()>>> ways;
  for (QAction* command : MenuCommands()) ways.emplace_back(NameOfCommand(command), [command] { command->trigger(); });
  for (QAction* button : frame->GetDockBarTools().GetToolBar()->Bar()->actions())
    if (!button->isSeparator() && button->data().toUInt() != ID_TOOLBTN_INPUT_TERMINAL)
      ways.emplace_back("the tool strip's " + NameOfCommand(button), [button] { button->trigger(); });
  for (const InnerWindow& inner : InnerWindows(*frame, m_dir)) ways.emplace_back(inner.name, inner.open);
  int checked = 0;
  std::set<std::string> buttonFirst;
  for (const auto& [way, open] : ways) {
    OpenAnd(open, [&, &way = way](QWidget* window) {
      if (!Activate(window)) return;
      QWidget* first = nullptr;
      for (QWidget* w = window->nextInFocusChain(); w && w != window && !first; w = w->nextInFocusChain())
        if (window->isAncestorOf(w) && TakesTab(w, window)) first = w;
      if (!first) return;
      ++checked;
      const std::string title = window->windowTitle().toStdString();
      QWidget* focus = window->focusWidget();
      EXPECT_EQ(focus, first) << way << ": " << title << " opens with the focus on " << (focus ? NameOf(focus) : "nothing")
                              << ", not on its first control " << NameOf(first);
      QPushButton* byDefault = TemplateDefault(window);
      if (byDefault && qobject_cast<QPushButton*>(first) && first != byDefault) buttonFirst.insert(title);
    }, true);
    frame->CloseAllViews();
    QCoreApplication::processEvents();
  }
  SetPickerFunction(picker);
  EXPECT_GE(checked, 25);
  EXPECT_TRUE(buttonFirst.count("Corvanta QuickStart")) << "no dialog starts with a push button other than its default";
}

namespace {

// A drop-down combo of the program, what the operator types in it (the first letters of an entry
// of its list, which the list does not hold as such), and what Enter then presses: its window's
// default button, by its text, or nothing.
struct TypedInACombo {
  const char* title;  // the window's, or the view's for a page
  UINT combo;
  const char* presses;
};
const TypedInACombo kTypedInCombos[] = {
    // A port's path the machine does not list (a link to the receiver's line), the beginning of
    // one it lists.
    {"Port Configuration", CConfigureCOMPortDlg::IDC_COMBO_PORT, "Connect"},
    // "1", of 1.0, 1.5, 10.0 metres...
    {"Set Radius", 1249, "OK"},
    // A new profile's name, the beginning of a listed one's.
    {"Save/ Load/ Delete User Profile", 1135, nullptr},
    // The raw data view's filter: a pattern, the beginning of one that filtered before; Enter on
    // the view's page presses nothing.
    {"Raw Data", CConfigureViewDataDlg::IDC_FILTER_TEXT, nullptr},
};

}  // namespace

// Typed into a drop-down combo, the text is what the operator typed: nothing is offered to complete
// it (an entry it begins), and Enter neither files it into the list nor only takes an offer, but
// presses the window's default button at once, with the typed text; the port dialog then connects
// to the typed path.
TEST_F(DialogKeyboardTest, TextTypedInADropDownComboStaysAsTypedAndEnterPressesTheDefaultButton) {
  // The machine's serial ports, as the port dialog finds them: ttyS40 listed; ttyS4, which the
  // machine does not list, a link to the simulated receiver's line.
  const std::unique_ptr<CSimReceiver> sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  SSerialPortSources sources;
  sources.sysClassTty = m_dir.Path() / "sys/class/tty";
  sources.serialById = m_dir.Path() / "dev/serial/by-id";
  sources.devDir = m_dir.Path() / "dev";
  std::filesystem::create_directories(sources.sysClassTty / "ttyS40");
  std::filesystem::create_directories(m_dir.Path() / "sys/devices/ttyS40");
  std::filesystem::create_directory_symlink(m_dir.Path() / "sys/devices/ttyS40", sources.sysClassTty / "ttyS40/device");
  std::ofstream(sources.sysClassTty / "ttyS40/type") << "4\n";
  std::filesystem::create_directories(sources.devDir);
  std::filesystem::create_symlink("/dev/null", sources.devDir / "ttyS40");
  std::filesystem::create_symlink(sim->DevicePath(), sources.devDir / "ttyS4");
  CConfigureCOMPortDlg::SetSerialPortSources(sources);
  const QString listedPort = QString::fromStdString((sources.devDir / "ttyS40").string());
  const QString typedPort = QString::fromStdString((sources.devDir / "ttyS4").string());
  ShowFrame();
  CConfigureCOMPortDlg* port = frame->GetDockBarTools().GetPortDialog();
  ASSERT_NE(port, nullptr);
  port->SetBaudRate(115200);

  // Types into the combo, reached by Tab, and presses Enter there; checks what Enter pressed and
  // what the combo holds.
  std::set<std::string> met;
  const auto typeAndEnter = [&](QWidget* window, const TypedInACombo& row, const QString& typed) {
    auto* combo = qobject_cast<QComboBox*>(CWnd::FromWidget(window)->GetDlgItem(row.combo)->GetWidget());
    ASSERT_NE(combo, nullptr) << row.title;
    ASSERT_TRUE(combo->isEditable()) << row.title;
    const std::string where = std::string(row.title) + ": \"" + typed.toStdString() + "\" typed";
    bool begins = false;
    for (int i = 0; i < combo->count(); ++i) begins = begins || (combo->itemText(i).startsWith(typed) && combo->itemText(i) != typed);
    ASSERT_TRUE(begins) << where << ": no entry of the list begins with it";
    ASSERT_TRUE(FocusOn(window, combo)) << where;
    combo->clearEditText();
    const int entries = combo->count();
    QTest::keyClicks(combo, typed);
    EXPECT_EQ(combo->currentText(), typed) << where << ": the combo shows something else";
    const std::vector<QAbstractButton*> clicked = PressEnter(window);
    EXPECT_EQ(combo->count(), entries) << where << ": Enter filed the typed text into the list";
    EXPECT_EQ(combo->currentText(), typed) << where << ": Enter changed the text";
    std::vector<std::string> pressed;
    for (QAbstractButton* button : clicked) pressed.push_back(button->text().toStdString());
    EXPECT_EQ(pressed, row.presses ? std::vector<std::string>{row.presses} : std::vector<std::string>{}) << where;
    met.insert(row.title);
  };

  const PickerFunction picker = SetPickerFunction([](const PickerRequest&) { return std::optional<QString>(); });
  const std::vector<InnerWindow> inner = InnerWindows(*frame, m_dir);
  for (const TypedInACombo& row : kTypedInCombos) {
    const std::string title = row.title;
    if (title == "Port Configuration") {
      ASSERT_GE(port->GetDlgItemAs<CComboBox>(row.combo)->FindStringExact(-1, listedPort), 0) << "the port dialog does not list " << listedPort.toStdString();
      bool connected = false;
      OpenAnd([port] { port->ShowWindow(SW_SHOW); }, [&](QWidget* window) {
        typeAndEnter(window, row, typedPort);
        connected = RunEventsUntil([&] { return port->IsConnected(); });
      });
      EXPECT_TRUE(connected) << "Enter did not connect to the typed port";
      EXPECT_EQ(g_strComPort, typedPort);
      port->Disconnect();
    } else if (title == "Set Radius") {
      const auto way = std::find_if(inner.begin(), inner.end(), [](const InnerWindow& w) { return std::string(w.name) == "PVT: Solution Plot, Radius"; });
      ASSERT_NE(way, inner.end());
      OpenAnd(way->open, [&](QWidget* window) { typeAndEnter(window, row, "1"); });
    } else if (title == "Save/ Load/ Delete User Profile") {
      QAction* command = nullptr;
      for (QAction* c : MenuCommands())
        if (NameOfCommand(c) == "\"View/Edit Profile\"") command = c;
      ASSERT_NE(command, nullptr);
      OpenAnd([command] { command->trigger(); }, [&](QWidget* window) {
        auto* names = qobject_cast<QComboBox*>(CWnd::FromWidget(window)->GetDlgItem(row.combo)->GetWidget());
        // A profile kept before, where the test's settings list none.
        if (names && names->count() == 0) names->addItem("Survey");
        typeAndEnter(window, row, "Sur");
      });
    } else {
      frame->ShowView(IDS_VIEW_RAW_DATA);
      CConfigureViewDataDlg* page = nullptr;
      RunEventsUntil([&] {
        for (QWidget* w : frame->GetWidget()->findChildren<QWidget*>())
          if (auto* found = dynamic_cast<CConfigureViewDataDlg*>(CWnd::FromWidget(w)); found && w->isVisible()) page = found;
        return page != nullptr;
      });
      ASSERT_NE(page, nullptr) << "the raw data view shows no page";
      // A pattern that filtered a sentence joins the list.
      page->CheckDlgButton(CConfigureViewDataDlg::IDC_FILTER, BST_CHECKED);
      page->SetDlgItemText(CConfigureViewDataDlg::IDC_FILTER_TEXT, "$GPGGA");
      const std::string sentence = "$GPGGA,1,2*3A\r\n";
      CTVXVeviROPacket packet(sentence.data(), sentence.size(), PACKET_KIND_NMEA, 0);
      page->ProcRxMessage(&packet);
      typeAndEnter(page->GetWidget(), row, "$GP");
    }
  }
  SetPickerFunction(picker);
  CConfigureCOMPortDlg::SetSerialPortSources({});
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  manager->CloseAllStreams();
  manager->CloseAllPorts();
  for (const TypedInACombo& row : kTypedInCombos) EXPECT_TRUE(met.count(row.title)) << row.title << ": never typed in";
}
