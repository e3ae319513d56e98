/*
 * Adds to a list control cell colours, columns that widen to their text, blanking of cells an
 * update no longer writes, and scrolling in step with a second list. SetCellText shows a text and
 * records its cell; after a round of writes BlankStaleCells has to run before CommitCellUpdates,
 * which makes that round the one the next is compared with. Colours share one list, in which row
 * -1 stands for a whole column. A width of 0 marks a hidden column, and fitting leaves it hidden.
 */
#include "controls/ListCtrlEx.h"

#include "toolkit/ListTextRoom.h"

#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

// Releases the partner as well, which would otherwise keep a pointer to this destroyed list.
CListCtrlEx::~CListCtrlEx() { SetScrollPartner(nullptr); }

void CListCtrlEx::SetAllColumnsResizable(bool resizable) {
  for (int c = 0; c < GetColumnCount(); ++c) SetColumnResizable(c, resizable);
}

void CListCtrlEx::FreezeAllColumns() { SetAllColumnsResizable(false); }

void CListCtrlEx::ThawAllColumns() { SetAllColumnsResizable(true); }

void CListCtrlEx::HideColumn(int column) {
  if (column >= 0 && column < GetColumnCount() && GetColumnWidth(column) > 0) SetColumnWidth(column, 0);
}

// Acts on hidden columns only: one that has a width keeps it. The given width is a minimum, raised
// if the heading needs more.
void CListCtrlEx::ShowColumn(int column, int width) {
  if (column < 0 || column >= GetColumnCount() || GetColumnWidth(column) > 0) return;
  SetColumnWidth(column, width);
  FitHeading(column);
}

void CListCtrlEx::SetCellColor(int row, int column, COLORREF text, COLORREF back) {
  // An existing entry is overwritten rather than a second one added, because FindCellColor answers
  // with the first match.
  auto it = std::find_if(m_listCellColors.begin(), m_listCellColors.end(),
                         [&](const CELLCOLOR& c) { return c.nRow == row && c.nCol == column; });
  if (it != m_listCellColors.end()) {
    it->clrText = text;
    it->clrBack = back;
  } else {
    m_listCellColors.push_back({row, column, back, text});
  }
  if (QWidget* w = GetWidget()) w->update();
}

void CListCtrlEx::SetColumnColor(int column, COLORREF text, COLORREF back) { SetCellColor(-1, column, text, back); }

void CListCtrlEx::RemoveCellColor(int row, int column) {
  std::erase_if(m_listCellColors, [&](const CELLCOLOR& c) { return c.nRow == row && c.nCol == column; });
  if (QWidget* w = GetWidget()) w->update();
}

void CListCtrlEx::RemoveColumnColor(int column) { RemoveCellColor(-1, column); }

void CListCtrlEx::ClearCellColors() {
  m_listCellColors.clear();
  if (QWidget* w = GetWidget()) w->update();
}

std::optional<CListCtrlEx::CELLCOLOR> CListCtrlEx::FindCellColor(int row, int column) const {
  for (const CELLCOLOR& c : m_listCellColors) {
    if (c.nRow == row && c.nCol == column) return c;
  }
  return std::nullopt;
}

// Starts from black on white, then applies the column's colours and last the cell's own, so the
// cell wins over its column. The answer is true even when no colour is set.
bool CListCtrlEx::GetCellColors(int row, int column, COLORREF& text, COLORREF& back) const {
  text = RGB(0, 0, 0);
  back = RGB(255, 255, 255);
  if (auto c = FindCellColor(-1, column)) {
    text = c->clrText;
    back = c->clrBack;
  }
  if (auto c = FindCellColor(row, column)) {
    text = c->clrText;
    back = c->clrBack;
  }
  return true;
}

BOOL CListCtrlEx::SetCellText(int row, int column, const char* format, ...) {
  if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount()) return FALSE;
  // The C library's formatting (under the "C" numeric locale), as every number the program shows.
  va_list args;
  va_start(args, format);
  // Measuring uses up an argument list, so it works on a copy and leaves args for the real
  // formatting.
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative size means the formatting failed; the text is then empty, and the cell is shown
  // blank but still counts as written.
  std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
  // The extra byte is for the terminating null: "12.5" has size 4 and needs 5, or its last digit
  // would be cut off.
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  const QString shown = QString::fromStdString(text);
  SetItemText(row, column, shown);
  RecordCellWritten(row, column);
  if (QTableWidget* table = Table()) WidenShownColumn(column, ListCellRoom(*table, shown));
  return TRUE;
}

void CListCtrlEx::FitHeadings() {
  for (int c = 0; c < GetColumnCount(); ++c) FitHeading(c);
}

void CListCtrlEx::FitHeading(int column) {
  QTableWidget* table = Table();
  const QTableWidgetItem* heading = table ? table->horizontalHeaderItem(column) : nullptr;
  if (!heading) return;
  WidenShownColumn(column, ListHeadingRoom(*table, column, heading->text()));
}

// Never narrows: with 75 needed, a width of 60 becomes 75, 90 stays 90, and 0 stays 0.
void CListCtrlEx::WidenShownColumn(int column, int needed) {
  const int width = GetColumnWidth(column);
  if (width > 0 && width < needed) SetColumnWidth(column, needed);
}

void CListCtrlEx::RecordCellWritten(int row, int column) { m_arrCellsWritten.push_back({row, column}); }

bool CListCtrlEx::WasCellWritten(int row, int column) const {
  return std::find(m_arrCellsWritten.begin(), m_arrCellsWritten.end(), CELL{row, column}) != m_arrCellsWritten.end();
}

// If the last round wrote cells (0, 1) and (2, 1) and this one only (0, 1), then (2, 1) is
// emptied. The blanking does not record the cell as written.
void CListCtrlEx::BlankStaleCells() {
  for (const CELL& cell : m_arrCellsWrittenBefore) {
    if (!WasCellWritten(cell.nRow, cell.nCol)) SetItemText(cell.nRow, cell.nCol, QString());
  }
}

// Run before BlankStaleCells, this would leave the current round empty, and the cells just written
// would be blanked.
void CListCtrlEx::CommitCellUpdates() {
  m_arrCellsWrittenBefore = m_arrCellsWritten;
  m_arrCellsWritten.clear();
}

// Bar 0 is the horizontal one, 1 the vertical one and 3 both; with another value, or with hide
// false, both are shown.
void CListCtrlEx::SetHideScrollBars(bool hide, int bar) {
  m_bHideScrollBars = hide;
  m_nHideScrollBar = bar;
  const bool hideHorizontal = hide && (bar == 0 || bar == 3);
  const bool hideVertical = hide && (bar == 1 || bar == 3);
  SetScrollBarsVisible(!hideHorizontal, !hideVertical);
}

// Clears this list's side only; SetScrollPartner sees to the partner's.
void CListCtrlEx::Unlink() {
  for (const auto& link : m_scrollLinks) QObject::disconnect(link);
  m_scrollLinks.clear();
  m_pScrollFirst = nullptr;
  m_pScrollSecond = nullptr;
}

// Null or the list itself just undoes the present link.
void CListCtrlEx::SetScrollPartner(CListCtrlEx* partner) {
  CListCtrlEx* old = m_pScrollSecond;
  Unlink();
  // The old partner is released only if it still points back here, so a link it has since made
  // elsewhere survives.
  if (old && old->m_pScrollSecond == this) old->Unlink();
  if (!partner || partner == this) return;
  m_pScrollFirst = this;
  m_pScrollSecond = partner;
  partner->m_pScrollFirst = partner;
  partner->m_pScrollSecond = this;
  QTableWidget* mine = Table();
  QTableWidget* theirs = partner->Table();
  if (!mine || !theirs) return;
  // Each bar follows the other's position; setting an equal value emits nothing, so the pair
  // settles at once.
  for (auto [a, b] : {std::pair{mine, theirs}, std::pair{theirs, mine}}) {
    m_scrollLinks.push_back(QObject::connect(a->horizontalScrollBar(), &QScrollBar::valueChanged,
                                             b->horizontalScrollBar(), &QScrollBar::setValue));
    m_scrollLinks.push_back(QObject::connect(a->verticalScrollBar(), &QScrollBar::valueChanged,
                                             b->verticalScrollBar(), &QScrollBar::setValue));
  }
  // Both lists hold the same four connections, so either can cut the link; disconnecting one again
  // has no effect.
  partner->m_scrollLinks = m_scrollLinks;
}

// Measures cell (1, 1), counted from 0, so a list with fewer than two rows or two columns gives 0.
int CListCtrlEx::GetRowHeight() const {
  if (GetItemCount() <= 1 || GetColumnCount() <= 1) return 0;
  return GetCellRect(1, 1).height();
}
