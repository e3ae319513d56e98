// The views' pane layout: installed with no area left beside the panes, and the settings every
// view's panes share.
#include "controls/DockingPaneWnd.h"

#include <gtest/gtest.h>

TEST(DockingPaneWndTest, AViewsPanesFillItAndShareItsSettings) {
  CWnd view;
  ASSERT_TRUE(view.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
  CDockingPaneWnd panes;
  EXPECT_FALSE(panes.GetCustomTheme().IsLight());
  ASSERT_TRUE(panes.InstallViewPanes(&view));
  ASSERT_NE(panes.Host(), nullptr);
  ASSERT_NE(panes.Host()->centralWidget(), nullptr);
  // A central widget held to 0 by 0 leaves the host's whole room to the panes.
  EXPECT_EQ(panes.Host()->centralWidget()->maximumSize(), QSize(0, 0));
  CDockingPane* pane = panes.CreatePane(7760, QRect(0, 0, 400, 300), DOCK_TOP);
  pane->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  panes.ApplyViewSettings();
  EXPECT_TRUE(panes.GetCustomTheme().IsLight());
  EXPECT_TRUE(panes.IsLightTheme());
  // The refresh option set on the pane itself is expected beside the three others, so the view's
  // settings must add to a pane's own options and not replace them.
  EXPECT_EQ(pane->GetEffectiveOptions(),
            PANE_OPTION_REFRESH_BUTTON | PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE | PANE_OPTION_NO_FLOAT);
}

TEST(DockingPaneWndTest, APaneGetsTheWindowListedForItsIdOnce) {
  CWnd view, first, second;
  ASSERT_TRUE(view.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
  ASSERT_TRUE(first.Create(&view, 0, QRect(0, 0, 10, 10), false));
  ASSERT_TRUE(second.Create(&view, 0, QRect(0, 0, 10, 10), false));
  CDockingPaneWnd panes;
  ASSERT_TRUE(panes.InstallViewPanes(&view));
  CDockingPane* pane = panes.CreatePane(7761, QRect(0, 0, 400, 300), DOCK_TOP);
  // The answer tells whether the pane has a window afterwards: a list that names only id 7760
  // holds none for pane 7761, so it is false and the pane stays empty.
  EXPECT_FALSE(CDockingPaneWnd::AttachContent(pane, {{7760, &first}}));
  EXPECT_EQ(pane->GetChild(), nullptr);
  EXPECT_TRUE(CDockingPaneWnd::AttachContent(pane, {{7760, &first}, {7761, &second}}));
  EXPECT_EQ(pane->GetChild(), &second);
  // A pane that shows a window keeps it.
  EXPECT_TRUE(CDockingPaneWnd::AttachContent(pane, {{7761, &first}}));
  // The call above answers true though it attached nothing: first is listed for 7761, but second
  // already sits in the pane.
  EXPECT_EQ(pane->GetChild(), &second);
}
