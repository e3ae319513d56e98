/*
 * Pins down how a report list colours, blanks, sizes and scrolls its cells, and which colours the
 * report themes give their rows. The list tests share a fixture that builds the same small list
 * anew for each test, so that checks can name cells by fixed numbers. Of the theme tests, one
 * changes the application's palette and reads the colours CReportTheme answers, and the other
 * paints rows into an image through a report's paint manager and reads the pixels back.
 */
#include "controls/ListCtrlEx.h"
#include "controls/ReportTheme.h"
#include "tests/common/ListCellShown.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableWidget>

namespace {

class ListCtrlExTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(list.Create(nullptr, 1001, QRect(0, 0, 300, 200)));
    for (int c = 0; c < 3; ++c) list.InsertColumn(c, QString("C%1").arg(c), LVCFMT_LEFT, 60);
    for (int r = 0; r < 4; ++r) list.InsertItem(r, QString("R%1").arg(r));
  }
  std::pair<COLORREF, COLORREF> Colours(int row, int column) const {
    // Both start at 1, a colour that no check expects, so that a value GetCellColors left unset
    // would show.
    COLORREF text = 1, back = 1;
    list.GetCellColors(row, column, text, back);
    return {text, back};
  }
  CListCtrlEx list;
};

TEST_F(ListCtrlExTest, CellColourBeatsColumnColourAndRemoveRemoves) {
  // With no colours set a cell answers black on white, the default it must return to at the end.
  EXPECT_EQ(Colours(0, 0), std::make_pair(RGB(0, 0, 0), RGB(255, 255, 255)));
  list.SetColumnColor(1, RGB(1, 2, 3), RGB(4, 5, 6));
  list.SetCellColor(2, 1, RGB(7, 8, 9), RGB(10, 11, 12));
  list.SetCellColor(2, 1, RGB(70, 80, 90), RGB(100, 110, 120));  // one entry, second colours
  EXPECT_EQ(Colours(0, 1), std::make_pair(RGB(1, 2, 3), RGB(4, 5, 6)));
  EXPECT_EQ(Colours(2, 1), std::make_pair(RGB(70, 80, 90), RGB(100, 110, 120)));
  // Removing the cell's entry uncovers the column's colours, and removing those uncovers the
  // default.
  list.RemoveCellColor(2, 1);
  EXPECT_FALSE(list.FindCellColor(2, 1));
  EXPECT_EQ(Colours(2, 1), std::make_pair(RGB(1, 2, 3), RGB(4, 5, 6)));
  list.RemoveColumnColor(1);
  EXPECT_EQ(Colours(2, 1), std::make_pair(RGB(0, 0, 0), RGB(255, 255, 255)));
  list.SetCellColor(0, 0, 5, 6);
  list.ClearCellColors();
  EXPECT_FALSE(list.FindCellColor(0, 0));
}

// A refresh is CommitCellUpdates, then the SetCellText calls, then BlankStaleCells, which blanks
// the cells written in the refresh before but not in this one. Cells outside rows 0 to 3 and
// columns 0 to 2 are refused.
TEST_F(ListCtrlExTest, StaleCellsAreBlankedOnce) {
  EXPECT_FALSE(list.SetCellText(4, 0, "%d", 1));   // no such row
  EXPECT_FALSE(list.SetCellText(0, 3, "%d", 1));   // no such column
  EXPECT_FALSE(list.SetCellText(-1, 0, "%d", 1));
  EXPECT_FALSE(list.WasCellWritten(4, 0));
  // Text put in by SetItemText does not count as a refresh's write, so no later blanking may touch
  // it.
  list.SetItemText(3, 2, "never written");
  // Refresh 1 writes (0,1) and (1,1).
  list.CommitCellUpdates();
  // 1.25 is exact in binary and so lies midway between 1.2 and 1.3; the formatting rounds it to
  // the even digit, hence the "1.2" below.
  EXPECT_TRUE(list.SetCellText(0, 1, "%.1f", 1.25));
  EXPECT_TRUE(list.SetCellText(1, 1, "%s", "x"));
  list.BlankStaleCells();
  EXPECT_EQ(list.GetItemText(0, 1), "1.2");
  // Refresh 2 writes only (0,1): (1,1) is blanked.
  list.CommitCellUpdates();
  list.SetCellText(0, 1, "%d", 2);
  list.BlankStaleCells();
  EXPECT_EQ(list.GetItemText(0, 1), "2");
  EXPECT_EQ(list.GetItemText(1, 1), "");
  // Refresh 3 leaves (1,1) alone: text put there by other means stays.
  list.SetItemText(1, 1, "other");
  list.CommitCellUpdates();
  list.SetCellText(0, 1, "%d", 3);
  list.BlankStaleCells();
  EXPECT_EQ(list.GetItemText(1, 1), "other");
  EXPECT_EQ(list.GetItemText(3, 2), "never written");
}

TEST_F(ListCtrlExTest, HideShowAndFreeze) {
  list.HideColumn(1);
  EXPECT_EQ(list.GetColumnWidth(1), 0);
  // The width given counts only for a column that is hidden, which here means one of width 0;
  // asking again with 20 leaves the 75 alone.
  list.ShowColumn(1, 75);
  EXPECT_EQ(list.GetColumnWidth(1), 75);
  list.ShowColumn(1, 20);  // visible: unchanged
  EXPECT_EQ(list.GetColumnWidth(1), 75);
  list.HideColumn(7);  // no such column: nothing
  list.FreezeAllColumns();
  list.ThawAllColumns();
  EXPECT_GT(list.GetRowHeight(), 0);
}

TEST_F(ListCtrlExTest, ColumnsGrowToHoldTheirTextsAndHeadingsButHiddenOnesStayHidden) {
  list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  const QString wide = "21724275.123 m";
  list.InsertColumn(3, "a heading far wider than sixty pixels", LVCFMT_CENTER, 60);
  list.InsertColumn(4, "another heading as wide as the other", LVCFMT_CENTER, 60);
  // Hidden before any fitting, column 4 to meet FitHeadings and column 2 to meet a wide cell text;
  // growth in either would bring it back into view.
  list.HideColumn(4);
  list.HideColumn(2);

  list.SetCellText(0, 0, "%s", "7");  // fits: the column keeps its width
  EXPECT_EQ(list.GetColumnWidth(0), 60);
  list.SetCellText(1, 1, "%s", wide.toUtf8().constData());
  EXPECT_GT(list.GetColumnWidth(1), 60);
  EXPECT_TRUE(ShowsWhole(list, 1, 1));
  const int widened = list.GetColumnWidth(1);
  list.SetCellText(1, 1, "%s", "1");  // a shorter text later does not narrow it
  EXPECT_EQ(list.GetColumnWidth(1), widened);
  list.SetCellText(0, 2, "%s", wide.toUtf8().constData());  // hidden: stays so
  EXPECT_EQ(list.GetColumnWidth(2), 0);

  // Headings: fitted on asking, and a column shown again takes its heading's room at least.
  const QFontMetrics heading(list.Table()->horizontalHeader()->font());
  list.FitHeadings();
  EXPECT_GT(list.GetColumnWidth(3), heading.horizontalAdvance("a heading far wider than sixty pixels"));
  EXPECT_EQ(list.GetColumnWidth(4), 0);
  list.ShowColumn(4, 60);
  EXPECT_GT(list.GetColumnWidth(4), heading.horizontalAdvance("another heading as wide as the other"));
  // The wide text written into column 2 while it was hidden does not widen it now: on showing,
  // only the heading sets the least width.
  list.ShowColumn(2, 60);
  EXPECT_EQ(list.GetColumnWidth(2), 60);  // "C2" fits
}

TEST_F(ListCtrlExTest, ScrollPartnerFollows) {
  CListCtrlEx other;
  ASSERT_TRUE(other.Create(nullptr, 1002, QRect(0, 0, 300, 60)));
  for (int c = 0; c < 3; ++c) other.InsertColumn(c, "C", LVCFMT_LEFT, 60);
  for (int r = 0; r < 50; ++r) {
    other.InsertItem(r, "x");
    // The fixture's list has rows 0 to 3 already, so adding from 4 on gives both lists 50 rows;
    // with equal heights a scroll position then means the same in both.
    if (r >= 4) list.InsertItem(r, "y");
  }
  list.GetWidget()->resize(300, 60);
  list.GetWidget()->show();
  other.GetWidget()->show();
  // The scroll bars get their ranges as the shown widgets are laid out; before that, setValue(10)
  // would be cut to the range's end.
  QApplication::processEvents();
  list.SetScrollPartner(&other);
  other.Table()->verticalScrollBar()->setValue(10);
  EXPECT_EQ(list.Table()->verticalScrollBar()->value(), 10);
  // Unlinked, the list stays at 10 while the other goes to 3. The other is local to this test and
  // is destroyed before the fixture's list.
  list.SetScrollPartner(nullptr);
  other.Table()->verticalScrollBar()->setValue(3);
  EXPECT_EQ(list.Table()->verticalScrollBar()->value(), 10);
}

// The rows take the palette's text and background (the window's, or the button face's), odd rows
// that background shaded toward the text: with the usual light colours, black on white and on a
// (240, 240, 240) face, the shades are (237, 237, 237) and (223, 223, 223); with light text on a
// dark list, odd rows are a little lighter, never near the text.
TEST(ReportThemeTest, OddRowsShaded) {
  const QPalette before = QApplication::palette();
  // Each call starts from the saved palette, so that only these four roles differ from it.
  const auto use = [&](QColor base, QColor text, QColor button, QColor buttonText) {
    QPalette palette = before;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, buttonText);
    QApplication::setPalette(palette);
  };
  use(QColor(255, 255, 255), QColor(0, 0, 0), QColor(240, 240, 240), QColor(0, 0, 0));
  // TRUE sets the rows on the palette's Base and FALSE on its Button, as the checks of row 0 show.
  const CReportTheme light(TRUE), dark(FALSE);
  for (int row : {1, 3, 5}) {
    // Both shades lie about 7% of the way to the black text: 255 less 18 is 237, and 240 less 17
    // is 223.
    EXPECT_EQ(light.RowBackground(row), RGB(237, 237, 237));
    EXPECT_EQ(dark.RowBackground(row), RGB(223, 223, 223));
  }
  EXPECT_EQ(light.RowBackground(0), RGB(255, 255, 255));
  EXPECT_EQ(dark.RowBackground(0), RGB(240, 240, 240));
  EXPECT_EQ(light.RefreshMetrics().selectedBack, RGB(255, 255, 203));
  EXPECT_EQ(dark.RefreshMetrics().selectedText, RGB(0, 0, 0));

  use(QColor(0x24, 0x24, 0x24), QColor(0xEE, 0xEE, 0xEE), QColor(0x35, 0x35, 0x35), QColor(0xEE, 0xEE, 0xEE));
  // The themes were made under the light palette and are asked again under the dark one, so they
  // must not hold on to the colours they started with.
  for (const CReportTheme& theme : {light, dark}) {
    const ReportTheme colours = theme.RefreshMetrics();
    EXPECT_EQ(colours.text, RGB(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(theme.RowBackground(0), colours.background);
    EXPECT_GT(GetRValue(theme.RowBackground(1)), GetRValue(colours.background));
    // 0x60 lies above both dark backgrounds (0x24 and 0x35) and far below the text's 0xEE, which
    // bounds how light a shaded row may get.
    EXPECT_LT(GetRValue(theme.RowBackground(1)), 0x60);
  }
  // The palette belongs to the whole application, so later tests would otherwise draw in the dark
  // one.
  QApplication::setPalette(before);
}

TEST(ReportThemeTest, PaintsARecordReport) {
  CXTPReportControl report;
  ASSERT_TRUE(report.Create(nullptr, 0, QRect(0, 0, 200, 100)));
  report.SetPaintManager(new CReportThemePaintManager(TRUE));
  CXTPReportPaintManager* paint = report.GetPaintManager();
  EXPECT_EQ(paint->m_clrHighlight, RGB(255, 255, 203));
  EXPECT_EQ(paint->m_clrHighlightText, RGB(0, 0, 0));
  // Rows 1 and 3 shaded, row 0 on the report's background.
  QImage rows(10, 4, QImage::Format_RGB32);
  QPainter painter(&rows);
  // Each row is painted one pixel high at the y of its own number, so the y of a pixel read below
  // is its row.
  for (int row = 0; row < 4; ++row) paint->DrawRowBackground(painter, QRect(0, row, 10, 1), row);
  painter.end();
  EXPECT_EQ(rows.pixelColor(5, 1), QColor(237, 237, 237));
  EXPECT_EQ(rows.pixelColor(5, 3), QColor(237, 237, 237));
  EXPECT_EQ(RGB(rows.pixelColor(5, 0).red(), rows.pixelColor(5, 0).green(), rows.pixelColor(5, 0).blue()),
            paint->m_clrControlBack);
}

}  // namespace
