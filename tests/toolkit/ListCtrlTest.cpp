#include "toolkit/Controls.h"

#include <QImage>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// The colour drawn in a cell's top-left corner (clear of its text).
QColor CellColour(CListCtrl& list, int row, int column) {
  const QImage image = list.GetWidget()->grab().toImage();
  const QRect cell = list.GetCellRect(row, column);
  return image.pixelColor(cell.left() + 2, cell.top() + 1);
}

class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
    ASSERT_TRUE(list.Create(&owner, 1007, QRect(0, 0, 400, 300)));
    list.InsertColumn(0, "PRN", LVCFMT_CENTER, 60);
    list.InsertColumn(1, "C/N0", LVCFMT_RIGHT, 80);
    list.InsertColumn(2, "State", LVCFMT_LEFT, 120);
    for (int r = 0; r < 6; ++r) list.InsertItem(r, QString::number(r + 1));
    owner.ShowWindow(SW_SHOW);
  }
  CWnd owner;
  CListCtrl list;
};

TEST_F(ListFixture, KeepsPerCellTextAndColours) {
  ASSERT_TRUE(list.SetItemText(2, 1, "45.5"));
  EXPECT_FALSE(list.SetItemText(6, 1, "x"));  // no such row
  EXPECT_FALSE(list.SetItemText(0, 3, "x"));  // no such column
  EXPECT_EQ(list.GetItemText(2, 1), "45.5");
  EXPECT_EQ(list.GetItemText(2, 0), "3");

  list.SetCellColors(2, 1, RGB(0, 0, 0), RGB(255, 0, 0));
  list.SetCellColors(3, 2, RGB(255, 255, 255), RGB(0, 0, 255));
  list.SetCellColors(3, 2, RGB(255, 255, 255), RGB(0, 128, 0));  // the second call wins
  EXPECT_EQ(CellColour(list, 2, 1), QColor(255, 0, 0));
  EXPECT_EQ(CellColour(list, 3, 2), QColor(0, 128, 0));
  EXPECT_EQ(CellColour(list, 2, 2), QColor(255, 255, 255));  // an uncoloured cell keeps the default
  // New text leaves the cell's colours alone; clearing them restores the default.
  list.SetItemText(2, 1, "47.0");
  EXPECT_EQ(CellColour(list, 2, 1), QColor(255, 0, 0));
  list.ClearCellColors();
  EXPECT_EQ(CellColour(list, 2, 1), QColor(255, 255, 255));
}

// A subclass decides the colours itself, as the views' list does with column colours.
class ColumnColouredList : public CListCtrl {
 public:
  bool GetCellColors(int row, int column, COLORREF& text, COLORREF& back) const override {
    if (CListCtrl::GetCellColors(row, column, text, back)) return true;
    if (column != 0) return false;
    text = RGB(0, 0, 0);
    back = RGB(200, 220, 240);
    return true;
  }
};

TEST(ListCtrl, SubclassesDecideCellColoursAndThemesShadeOddRows) {
  CWnd owner;
  ASSERT_TRUE(owner.Create(nullptr, 0, QRect(0, 0, 300, 200), false));
  ColumnColouredList list;
  ASSERT_TRUE(list.Create(&owner, 5, QRect(0, 0, 300, 200)));
  list.InsertColumn(0, "A", LVCFMT_LEFT, 100);
  list.InsertColumn(1, "B", LVCFMT_LEFT, 100);
  for (int r = 0; r < 4; ++r) list.InsertItem(r, "");
  list.SetCellColors(1, 0, RGB(0, 0, 0), RGB(10, 20, 30));
  ReportTheme theme;
  theme.oddRowBack = RGB(237, 237, 237);
  list.SetReportTheme(theme);
  owner.ShowWindow(SW_SHOW);
  EXPECT_EQ(CellColour(list, 0, 0), QColor(200, 220, 240));
  EXPECT_EQ(CellColour(list, 1, 0), QColor(10, 20, 30));
  EXPECT_EQ(CellColour(list, 0, 1), QColor(255, 255, 255));
  EXPECT_EQ(CellColour(list, 1, 1), QColor(237, 237, 237));
  EXPECT_EQ(CellColour(list, 3, 1), QColor(237, 237, 237));
  // The selected row is pale yellow.
  list.SetSelectedRow(2);
  EXPECT_EQ(list.GetSelectedRow(), 2);
  EXPECT_EQ(CellColour(list, 2, 1), QColor(255, 255, 203));
}

TEST_F(ListFixture, ColumnsHideShowAndNotifyTheParent) {
  EXPECT_EQ(list.GetColumnWidth(1), 80);
  list.SetColumnWidth(1, 0);
  EXPECT_EQ(list.GetColumnWidth(1), 0);
  list.SetColumnWidth(1, 90);
  EXPECT_EQ(list.GetColumnWidth(1), 90);
  std::vector<int> clicked;
  owner.OnNotify(NM_DBLCLK, 1007, [&](NMHDR* n) {
    clicked.push_back(reinterpret_cast<NMLISTVIEW*>(n)->iItem);
    return 0;
  });
  emit list.Table()->cellDoubleClicked(4, 1);
  EXPECT_EQ(clicked, std::vector<int>{4});
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetItemCount(), 5);
  EXPECT_EQ(list.GetItemText(0, 0), "2");
}

}  // namespace

// A list with check boxes draws the box of every row, ticked or not (as the data-parsing list,
// whose first column holds nothing but the box).
TEST(ListCtrl, DrawsTheCheckBoxOfEveryRowTickedOrNot) {
  CWnd owner;
  ASSERT_TRUE(owner.Create(nullptr, 0, QRect(0, 0, 200, 120), false));
  CListCtrl list;
  ASSERT_TRUE(list.Create(&owner, 5, QRect(0, 0, 200, 120)));
  list.SetExtendedStyle(LVS_EX_CHECKBOXES);
  list.InsertColumn(0, "", LVCFMT_LEFT, 24);
  list.InsertColumn(1, "Name", LVCFMT_LEFT, 100);
  for (int r = 0; r < 3; ++r) list.InsertItem(r, "");
  list.SetCheck(1, TRUE);
  list.SetCheck(2, TRUE);
  list.SetCheck(2, FALSE);
  owner.ShowWindow(SW_SHOW);
  const QImage image = list.GetWidget()->grab().toImage();
  // Pixels of the first cell that differ from the list's white background: the box's outline.
  const auto drawn = [&](int row) {
    const QRect cell = list.GetCellRect(row, 0);
    int count = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) count += qGray(image.pixel(x, y)) < 200;
    return count;
  };
  for (int row = 0; row < 3; ++row) EXPECT_GT(drawn(row), 10) << "row " << row;
  EXPECT_FALSE(list.GetCheck(0));
  EXPECT_TRUE(list.GetCheck(1));
  EXPECT_FALSE(list.GetCheck(2));
}
