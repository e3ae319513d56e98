#include "toolkit/TabCtrl.h"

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

}  // namespace
