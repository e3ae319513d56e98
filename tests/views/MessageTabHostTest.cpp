// Views inside a real message tab, with a fake main frame installed as every view test has it.
#include <gtest/gtest.h>

#include "shell/ShellIds.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/toolkit/QtPump.h"
#include "views/base/MessageTab.h"
#include "views/MessageViewDashBoard.h"
#include "views/NewMessageViewPvt1b.h"

class MessageTabHostTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 640, 480), false));
    ASSERT_TRUE(m_tab.Create(&m_host, 137, QRect(0, 0, 640, 480)));
  }

  CFakeShell m_shell;
  CWnd m_host;
  CMessageTab m_tab;
};

TEST_F(MessageTabHostTest, ActivationGivesTheViewASelectedTabAndDeactivationTakesItAway) {
  CMessageViewDashBoard dashboard(&m_tab);
  CNewMessageViewPvt1b pvt(&m_tab);
  m_tab.AddView("Dashboard", dashboard.GetImage(), dashboard.GetFlags(), &dashboard);
  m_tab.AddView("PVT", pvt.GetImage(), pvt.GetFlags(), &pvt);
  EXPECT_EQ(m_tab.GetItemCount(), 0);

  dashboard.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  pvt.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  EXPECT_TRUE(pvt.IsActive());
  ASSERT_EQ(m_tab.GetItemCount(), 2);
  EXPECT_EQ(m_tab.GetSelectedView(), &pvt);

  pvt.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
  EXPECT_FALSE(pvt.IsActive());
  EXPECT_EQ(m_tab.GetItemCount(), 1);
  EXPECT_EQ(m_tab.GetItemWindow(0), &dashboard);
  // Activation is the view's and the tab's business; the frame hears nothing.
  EXPECT_TRUE(m_shell.Calls().empty());
}
