#pragma once
// Whether an edit control shows its text whole, as a refusal must be read: its start in view, and
// the rest in view or within reach of its own vertical scroll bar, nothing cut sideways. A
// one-line edit whose text is wider than its room shows only a part of it (its end, once the text
// was set), and so does a multi-line edit scrolled down or one that cannot be scrolled.
//
// Header only, for the test programs that have windows: the shared support library stays free of Qt.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <string>

// What of the control's text is hidden from the user ("" when nothing is).
inline std::string TextHiddenIn(const QWidget* control) {
  if (!control || !control->isVisible()) return "the control is not shown";
  if (const auto* line = qobject_cast<const QLineEdit*>(control)) {
    // The line edit keeps its frame and a margin of two pixels on each side of the text.
    const int room = line->contentsRect().width() - 2 * line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
    if (line->fontMetrics().horizontalAdvance(line->text()) > room) return "one line is too narrow for it";
    return {};
  }
  if (const auto* text = qobject_cast<const QPlainTextEdit*>(control)) {
    if (text->horizontalScrollBar()->maximum() > 0) return "its lines run past the right edge";
    if (text->verticalScrollBar()->value() > 0) return "its start is scrolled away";
    // Its scroll bar comes as it is needed, once the edit has laid its lines out.
    if (text->verticalScrollBar()->maximum() > 0 &&
        (text->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff || !text->isEnabled()))
      return "its end lies below, out of reach";
    return {};
  }
  return "the control is no edit";
}
