#include "toolkit/DockingPane.h"

#include "QtPump.h"

#include <QDockWidget>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Notification {
  WPARAM code;
  UINT pane;
};

// A view with its own pane layout, as every data view has.
class PaneView : public CWnd {
 public:
  PaneView() {
    Create(nullptr, 0, QRect(0, 0, 600, 400), false);
    OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM code, LPARAM l) -> LRESULT {
      CDockingPane* pane = code == DOCKPANE_NOTIFY_REFRESH ? reinterpret_cast<DOCKPANE_NOTIFY_RECORD*>(l)->pPane
                           : code == DOCKPANE_NOTIFY_CONTEXTMENU ? reinterpret_cast<DOCKPANE_CLICK_RECORD*>(l)->pPane
                                                                 : reinterpret_cast<CDockingPane*>(l);
      notes.push_back({code, pane->GetID()});
      if (code == DOCKPANE_NOTIFY_SHOWWINDOW && !pane->GetChild()) {
        auto& window = windows[pane->GetID()];
        window = std::make_unique<CWnd>();
        window->Create(this, 0, QRect(), true);
        pane->Attach(window.get());
        return TRUE;
      }
      return code == DOCKPANE_NOTIFY_REFRESH ? FALSE : TRUE;
    });
    panes.InstallDockingPanes(this);
    panes.SetTheme(true);
  }
  CDockingPaneManager panes;
  std::vector<Notification> notes;
  std::map<UINT, std::unique_ptr<CWnd>> windows;
};

TEST(DockingPanes, RefreshButtonNotifiesTheOwnerWithCode10AndThePane) {
  PaneView view;
  CDockingPane* pvt = view.panes.CreatePane(7701, QRect(0, 0, 200, 120), DOCK_LEFT);
  CDockingPane* velocity = view.panes.CreatePane(7702, QRect(0, 0, 200, 120), DOCK_BOTTOM, pvt);
  CDockingPane* plot = view.panes.CreatePane(7703, QRect(0, 0, 200, 120), DOCK_RIGHT, pvt);
  ASSERT_TRUE(pvt && velocity && plot);
  EXPECT_EQ(view.panes.CreatePane(7701, QRect(), DOCK_LEFT), nullptr);  // ids are unique
  pvt->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  velocity->SetOptions(PANE_OPTION_REFRESH_BUTTON | PANE_OPTION_MENU_BUTTON);
  view.panes.SetDefaultPaneOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE | PANE_OPTION_NO_FLOAT);
  view.ShowWindow(SW_SHOW);

  // Each pane asked for its window when it was first shown.
  ASSERT_TRUE(RunQtUntil([&] { return pvt->GetChild() && velocity->GetChild() && plot->GetChild(); }));
  view.notes.clear();

  EXPECT_TRUE(pvt->IsCaptionButtonVisible(DOCKPANE_BUTTON_REFRESH));
  EXPECT_FALSE(plot->IsCaptionButtonVisible(DOCKPANE_BUTTON_REFRESH));
  EXPECT_FALSE(pvt->IsCaptionButtonVisible(DOCKPANE_BUTTON_CLOSE));  // the defaults forbid closing
  EXPECT_TRUE(velocity->IsCaptionButtonVisible(DOCKPANE_BUTTON_MENU));

  EXPECT_TRUE(velocity->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  EXPECT_FALSE(plot->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  ASSERT_EQ(view.notes.size(), 1u);
  EXPECT_EQ(view.notes[0].code, DOCKPANE_NOTIFY_REFRESH);
  EXPECT_EQ(view.notes[0].pane, 7702u);
  EXPECT_TRUE(velocity->PressCaptionButton(DOCKPANE_BUTTON_MENU));
  EXPECT_EQ(view.notes.back().code, DOCKPANE_NOTIFY_CONTEXTMENU);

  // The default options can carry the Refresh button to every pane.
  view.panes.SetDefaultPaneOptions(PANE_OPTION_REFRESH_BUTTON);
  EXPECT_TRUE(plot->IsCaptionButtonVisible(DOCKPANE_BUTTON_REFRESH));
  EXPECT_TRUE(plot->IsCaptionButtonVisible(DOCKPANE_BUTTON_CLOSE));
}

TEST(DockingPanes, PanesHideShowTabAndFloat) {
  PaneView view;
  CDockingPane* a = view.panes.CreatePane(22213, QRect(0, 0, 200, 80), DOCK_BOTTOM);
  CDockingPane* b = view.panes.CreatePane(22214, QRect(0, 0, 200, 80), DOCK_RIGHT, a);
  view.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return a->GetChild() && b->GetChild(); }));
  view.panes.ClosePane(22214);
  EXPECT_TRUE(b->IsHidden());
  view.panes.ShowPane(22214);
  EXPECT_FALSE(b->IsHidden());
  EXPECT_EQ(view.notes.size(), 2u);  // attached once, not again on the second show
  // Closing through the caption hides the pane.
  EXPECT_TRUE(b->PressCaptionButton(DOCKPANE_BUTTON_CLOSE));
  EXPECT_TRUE(b->IsHidden());
  view.panes.ShowPane(22214);
  view.panes.AllowDragTabbing(false);
  EXPECT_FALSE(view.panes.Host()->dockOptions().testFlag(QMainWindow::AllowTabbedDocks));
  view.panes.AttachPane(b, a);
  EXPECT_EQ(view.panes.Host()->tabifiedDockWidgets(a->Dock()).size(), 1);
  view.panes.FloatPane(a, QRect(10, 10, 200, 100));
  EXPECT_TRUE(a->IsFloating());
  a->SetOptions(PANE_OPTION_NO_FLOAT);
  a->Dock()->setFloating(false);
  view.panes.FloatPane(a, QRect());
  EXPECT_FALSE(a->IsFloating());
}

// A view's window can be destroyed before the view's pane manager; Qt then deletes the docks and
// their host with it, and the manager must not touch them again.
TEST(DockingPanes, ManagerOutlivingItsWindowLeavesTheDeletedDocksAlone) {
  CWnd site;
  site.Create(nullptr, 0, QRect(0, 0, 300, 200), false);
  auto panes = std::make_unique<CDockingPaneManager>();
  panes->InstallDockingPanes(&site);
  ASSERT_TRUE(panes->CreatePane(7801, QRect(0, 0, 100, 80), DOCK_LEFT));
  ASSERT_TRUE(panes->CreatePane(7802, QRect(0, 0, 100, 80), DOCK_BOTTOM));
  site.DestroyWindow();
  EXPECT_EQ(panes->Host(), nullptr);
  panes.reset();
}

}  // namespace
