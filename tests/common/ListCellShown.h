#pragma once
// Whether a list's cell or heading shows its text whole: the style's item view elides a text wider
// than the cell's rectangle less a margin on each side, and a heading draws its text in the label
// room the style leaves in its section.
//
// Header only, for the test programs that have windows: the shared support library stays free of Qt.

#include <QHeaderView>
#include <QString>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>

#include "controls/ListCtrlEx.h"

// The cell's text as the item view draws it in the cell's room: elided where it is too wide.
inline QString CellTextAsShown(QTableWidget& table, int row, int column) {
  const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
  const int room = table.visualItemRect(table.item(row, column)).width() - 2 * margin;
  const QString text = table.item(row, column)->text();
  return table.fontMetrics().elidedText(text, Qt::ElideRight, room);
}

inline bool CellShowsWhole(QTableWidget& table, int row, int column) {
  return CellTextAsShown(table, row, column) == table.item(row, column)->text();
}

inline QString CellTextAsShown(CListCtrlEx& list, int row, int column) { return CellTextAsShown(*list.Table(), row, column); }

inline bool ShowsWhole(CListCtrlEx& list, int row, int column) { return CellShowsWhole(*list.Table(), row, column); }

// The heading of the column fits the room its section leaves for the label.
inline bool HeadingShowsWhole(QTableWidget& table, int column) {
  QHeaderView* header = table.horizontalHeader();
  QStyleOptionHeader option;
  option.initFrom(header);
  option.section = column;
  option.orientation = Qt::Horizontal;
  option.text = table.model()->headerData(column, Qt::Horizontal).toString();
  option.rect = QRect(0, 0, header->sectionSize(column), header->height());
  if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
    option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
  const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
  return header->fontMetrics().horizontalAdvance(option.text) <= label.width();
}
