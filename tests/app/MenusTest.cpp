// The menus of the main window as the user meets them: a click on each title of the menu bar,
// sent to the window at the title's place as the mouse sends it, opens that title's menu (no
// window of the frame lies over the bar to take the click); and every entry of every menu and
// context menu has a text, so that nothing is chosen, hidden or brought back blind.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <string>
#include <vector>

#include "app/MainView.h"
#include "tests/app/MainFrameFixture.h"
#include "toolkit/DockingPane.h"
#include "toolkit/Menu.h"
#include "views/base/MessageViewBase.h"

namespace {

// Every entry of a menu and of its submenus that is not a separator and has no text.
void BlankEntries(const QMenu& menu, const std::string& where, std::vector<std::string>& blank) {
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    if (QString(action->text()).remove('&').trimmed().isEmpty())
      blank.push_back(where + ": entry " + std::to_string(menu.actions().indexOf(action)));
    if (action->menu()) BlankEntries(*action->menu(), where + " > " + action->text().toStdString(), blank);
  }
}

void BlankEntries(const std::vector<MenuNode>& nodes, const std::string& where, std::vector<std::string>& blank) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].kind == MenuNode::Separator) continue;
    if (QString(nodes[i].text).remove('&').trimmed().isEmpty()) blank.push_back(where + ": entry " + std::to_string(i));
    BlankEntries(nodes[i].children, where + " > " + nodes[i].text.toStdString(), blank);
  }
}

class MenusTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    BuildFrame();
    frame->ShowWindow(SW_SHOW);
    frame->GetSplash().ShowWindow(SW_HIDE);
    ASSERT_TRUE(RunEventsUntil([&] { return frame->GetWidget()->isVisible(); }));
    ASSERT_TRUE(RunEventsUntil([] { return QApplication::activeWindow() != nullptr; }));
  }

  // The menu open as a popup, or null.
  static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

  static void ClosePopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

  // A click of that button at a point of a widget, sent to its window as the mouse sends it:
  // the window hands it to whatever lies there.
  static void ClickAt(QWidget* widget, const QPoint& point, Qt::MouseButton button) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, widget->mapTo(window, point));
  }
};

}  // namespace

TEST_F(MenusTest, EachTitleOfTheMenuBarOpensItsMenuWhereTheUserClicksIt) {
  QMenuBar* bar = frame->MainWindow()->menuBar();
  ASSERT_FALSE(bar->actions().isEmpty());
  for (QAction* title : bar->actions()) {
    const std::string name = QString(title->text()).remove('&').toStdString();
    const QRect place = bar->actionGeometry(title);
    // The title's left and right halves: a window lying over part of the bar takes one of them.
    for (const QPoint point : {QPoint(place.left() + place.width() / 4, place.center().y()),
                               QPoint(place.right() - place.width() / 4, place.center().y())}) {
      ClickAt(bar, point, Qt::LeftButton);
      const bool opened = RunEventsUntil([&] { return OpenMenu() && OpenMenu() == title->menu(); });
      QWidget* under = frame->GetWidget()->childAt(bar->mapTo(frame->GetWidget(), point));
      EXPECT_TRUE(opened) << "a click on \"" << name << "\" at " << point.x() << "," << point.y() << " opened nothing; it reached "
                          << (under ? under->metaObject()->className() : "no widget");
      ClosePopups();
    }
  }
}

// The menu bar, the menus of the menu resources (the panes' menus), and the context menus of the
// frame and of every view: a right click on a pane's caption offers the frame's panes the user may
// hide, each by its caption, and never the tool strip.
TEST_F(MenusTest, EveryEntryOfEveryMenuAndContextMenuHasAText) {
  std::vector<std::string> blank;
  for (QAction* title : frame->MainWindow()->menuBar()->actions()) {
    ASSERT_NE(title->menu(), nullptr);
    BlankEntries(*title->menu(), "the menu bar's " + title->text().toStdString(), blank);
  }
  for (const QString& file : QDir(":/menus").entryList({"*.menu"})) {
    const auto nodes = LoadMenuResource(QString(file).remove(".menu").toUInt());
    ASSERT_TRUE(nodes.has_value()) << file.toStdString();
    BlankEntries(*nodes, "menu " + file.toStdString(), blank);
  }

  // A right click on the communication pane's caption, through the window.
  QDockWidget* communication = frame->GetPaneManager()->FindPane(IDR_PANE_COMMUNICATION)->Dock();
  auto* caption = communication->findChild<QLabel*>("paneTitle");
  ASSERT_NE(caption, nullptr);
  ClickAt(caption, caption->rect().center(), Qt::RightButton);
  RunEventsUntil([] { return OpenMenu() != nullptr; }, 500 * kBuildTimeScale);
  if (QMenu* menu = OpenMenu()) {
    BlankEntries(*menu, "the context menu of the communication pane's caption", blank);
    for (QToolBar* band : frame->GetWidget()->findChildren<QToolBar*>())
      EXPECT_FALSE(menu->actions().contains(band->toggleViewAction())) << "the caption's context menu offers to hide a tool bar";
    for (QAction* entry : menu->actions())
      EXPECT_FALSE(entry->text().isEmpty() && entry->isCheckable()) << "a ticked entry without a text";
  }
  ClosePopups();

  std::vector<std::pair<std::string, QMainWindow*>> sites = {{"the main window", frame->MainWindow()}};
  for (const auto& view : frame->GetViews())
    for (QMainWindow* host : view->GetWidget()->findChildren<QMainWindow*>())
      sites.emplace_back("the view " + view->GetTitle().toStdString(), host);
  for (const auto& [name, site] : sites) {
    std::unique_ptr<QMenu> menu(site->createPopupMenu());
    if (!menu) continue;
    BlankEntries(*menu, "the context menu of " + name, blank);
    for (QAction* entry : menu->actions()) {
      bool pane = false;
      for (QDockWidget* dock : site->findChildren<QDockWidget*>()) pane |= entry == dock->toggleViewAction();
      EXPECT_TRUE(pane) << "the context menu of " << name << " offers \"" << entry->text().toStdString()
                        << "\", which shows and hides none of its panes";
    }
  }
  for (const std::string& entry : blank) ADD_FAILURE() << entry << " has no text";
}
