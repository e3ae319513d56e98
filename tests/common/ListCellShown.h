#pragma once
// Whether a list's cell shows its text whole: the style's item view elides a text wider than the
// cell's rectangle less a margin on each side.
//
// Header only, for the test programs that have windows: the shared support library stays free of Qt.

#include <QString>
#include <QStyle>
#include <QTableWidget>

#include "controls/ListCtrlEx.h"

// The cell's text as the item view draws it in the cell's room: elided where it is too wide.
inline QString CellTextAsShown(CListCtrlEx& list, int row, int column) {
  QTableWidget* table = list.Table();
  const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
  const int room = table->visualItemRect(table->item(row, column)).width() - 2 * margin;
  return table->fontMetrics().elidedText(list.GetItemText(row, column), Qt::ElideRight, room);
}

inline bool ShowsWhole(CListCtrlEx& list, int row, int column) {
  return CellTextAsShown(list, row, column) == list.GetItemText(row, column);
}
