#pragma once
// The width a list's column needs to show a text whole: the text's own width in the list's font
// and the room the style keeps beside it, in a cell (the item view's margin on each side and the
// grid line) or in the heading (the header section's label margins, and its sort indicator's
// where the column shows one). Every list that widens a column to its texts asks here.

class QString;
class QTableWidget;

int ListCellRoom(const QTableWidget& table, const QString& text);
int ListHeadingRoom(const QTableWidget& table, int column, const QString& text);
