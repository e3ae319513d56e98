#include "toolkit/ListTextRoom.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QString>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>

#include <cmath>

int TextRoom(const QFont& font, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

int ListCellRoom(const QTableWidget& table, const QString& text) {
  // The item view elides a text wider than the cell less the margins.
  const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
  return TextRoom(table.font(), text) + 2 * margin + (table.showGrid() ? 1 : 0);
}

int ListHeadingRoom(const QTableWidget& table, int column, const QString& text) {
  const QHeaderView* header = table.horizontalHeader();
  // What the style takes from a section for its label's margins and indicator: measured on a
  // section of a known width, as the header draws it.
  QStyleOptionHeader option;
  option.initFrom(header);
  option.orientation = Qt::Horizontal;
  option.section = column;
  option.text = text;
  option.rect = QRect(0, 0, 1000, header->height());
  if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
    option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
  const int beside = option.rect.width() - header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
  return TextRoom(header->font(), text) + beside;
}
