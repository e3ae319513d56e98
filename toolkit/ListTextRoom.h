#pragma once
// The width a list's column needs to show a text whole: the text's own width in the list's font
// and the room the style keeps beside it, in a cell (the item view's margin on each side and the
// grid line) or in the heading (the header section's label margins, and its sort indicator's
// where the column shows one). Every list that widens a column to its texts asks here.

class QFont;
class QString;
class QTableWidget;

// The whole pixels a text needs to be drawn uncut in that font: its exact width, rounded up. Text
// is laid out and cut ("...") to the last fraction of a pixel, so a room of the width rounded to
// the nearest pixel cuts a text whose width lies just above it. Every decision whether a text is
// cut, or how wide its room must be, measures here.
int TextRoom(const QFont& font, const QString& text);

int ListCellRoom(const QTableWidget& table, const QString& text);
int ListHeadingRoom(const QTableWidget& table, int column, const QString& text);
