#include "toolkit/TabCtrl.h"

#include <QImage>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(TabCtrl, ClosableTabsReportSelectionAndClosing) {
  CWnd owner;
  ASSERT_TRUE(owner.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(&owner, 137, QRect(0, 0, 400, 300)));
  std::vector<std::pair<int, int>> selections;  // (previous, current)
  std::vector<int> closeRequests;
  LRESULT closeAnswer = 0;
  owner.OnNotify(TCN_SELCHANGE, 137, [&](NMHDR* n) {
    auto* r = reinterpret_cast<NMTABCTRL*>(n);
    selections.emplace_back(r->iPrevious, r->iItem);
    return 0;
  });
  owner.OnNotify(TCN_CLOSE, 137, [&](NMHDR* n) {
    closeRequests.push_back(reinterpret_cast<NMTABCTRL*>(n)->iItem);
    return closeAnswer;
  });

  std::vector<std::unique_ptr<CWnd>> pages;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(std::make_unique<CWnd>());
    ASSERT_TRUE(pages.back()->Create(&owner, 0, QRect(), false));
  }
  EXPECT_EQ(tabs.InsertItem(-1, "Dashboard", pages[0].get(), -1, false), 0);
  EXPECT_EQ(tabs.InsertItem(-1, "PVT", pages[1].get()), 1);
  EXPECT_EQ(tabs.InsertItem(-1, "NMEA", pages[2].get()), 2);
  EXPECT_EQ(selections, (std::vector<std::pair<int, int>>{{-1, 0}}));  // the first tab selects itself
  EXPECT_EQ(pages[1]->GetParent(), &tabs);
  EXPECT_FALSE(tabs.HasCloseButton(0));
  EXPECT_TRUE(tabs.HasCloseButton(1));
  EXPECT_EQ(tabs.FindItem(pages[2].get()), 2);

  tabs.SetCurSel(2);
  EXPECT_EQ(selections.back(), std::make_pair(0, 2));
  EXPECT_EQ(tabs.GetItemWindow(tabs.GetCurSel()), pages[2].get());

  // A refused close keeps the tab; an accepted one removes it and selects the neighbour.
  closeAnswer = 1;
  tabs.PressCloseButton(2);
  EXPECT_EQ(tabs.GetItemCount(), 3);
  closeAnswer = 0;
  tabs.PressCloseButton(2);
  EXPECT_EQ(closeRequests, (std::vector<int>{2, 2}));
  EXPECT_EQ(tabs.GetItemCount(), 2);
  EXPECT_EQ(selections.back(), std::make_pair(2, 1));
  EXPECT_EQ(tabs.FindItem(pages[2].get()), -1);
  // The uncloseable tab has no button to press.
  tabs.PressCloseButton(0);
  EXPECT_EQ(closeRequests.size(), 2u);
  // Removing every tab ends with no selection.
  tabs.DeleteItem(1);
  tabs.DeleteItem(0);
  EXPECT_EQ(selections.back(), std::make_pair(0, -1));
  EXPECT_EQ(tabs.GetCurSel(), -1);
}

// Removing the selected tab lets the tab on its right take its index; the new page is selected
// all the same and must hear of it.
class TabRemoval : public ::testing::TestWithParam<int> {};

TEST_P(TabRemoval, SelectedTabReplacedAtItsIndexRunsTheSelectionHook) {
  const int removed = GetParam();
  CWnd owner;
  ASSERT_TRUE(owner.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(&owner, 137, QRect(0, 0, 400, 300)));
  std::vector<std::pair<int, CWnd*>> selections;  // (index, window) as notified
  owner.OnNotify(TCN_SELCHANGE, 137, [&](NMHDR* n) {
    auto* r = reinterpret_cast<NMTABCTRL*>(n);
    selections.emplace_back(r->iItem, r->pWnd);
    return 0;
  });
  std::vector<std::unique_ptr<CWnd>> pages;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(std::make_unique<CWnd>());
    ASSERT_TRUE(pages.back()->Create(&owner, 0, QRect(), false));
    tabs.InsertItem(-1, QString("Tab %1").arg(i), pages.back().get());
  }
  tabs.SetCurSel(removed);
  selections.clear();

  ASSERT_TRUE(tabs.DeleteItem(removed));
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0].first, removed);
  EXPECT_EQ(selections[0].second, pages[removed + 1].get());
  EXPECT_EQ(tabs.GetItemWindow(tabs.GetCurSel()), pages[removed + 1].get());
  // Selecting another tab afterwards is reported once more, from the right page.
  tabs.SetCurSel(removed == 0 ? 1 : 0);
  EXPECT_EQ(selections.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(MiddleAndFirst, TabRemoval, ::testing::Values(1, 0));

// The number of dark pixels in a tab's title area: bold type inks more of them.
int InkInTab(QTabBar* bar, int index) {
  const QImage image = bar->grab().toImage();
  const QRect rect = bar->tabRect(index);
  int ink = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 100) ++ink;
    }
  }
  return ink;
}

TEST(TabCtrl, SelectedTabTitleIsBold) {
  CWnd owner;
  ASSERT_TRUE(owner.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(&owner, 137, QRect(0, 0, 400, 300)));
  CWnd a, b;
  ASSERT_TRUE(a.Create(&owner, 0, QRect(), false));
  ASSERT_TRUE(b.Create(&owner, 0, QRect(), false));
  // Two tabs with the same title, without close buttons, differ only in their selection.
  tabs.InsertItem(-1, "Measurements", &a, -1, false);
  tabs.InsertItem(-1, "Measurements", &b, -1, false);
  owner.ShowWindow(SW_SHOW);
  QTabBar* bar = tabs.Tabs()->tabBar();
  EXPECT_GT(InkInTab(bar, 0), InkInTab(bar, 1) * 11 / 10);
  tabs.SetCurSel(1);
  EXPECT_GT(InkInTab(bar, 1), InkInTab(bar, 0) * 11 / 10);
  // The bold title fits its tab.
  QFont bold = bar->font();
  bold.setBold(true);
  EXPECT_GE(bar->tabRect(1).width(), QFontMetrics(bold).horizontalAdvance("Measurements"));
}

}  // namespace
