/*
 * Paints the looks of tool bar controls, task panel captions and items, and shortcut bar buttons.
 * Backgrounds go through FillGradient first, and borders, triangles and text are drawn over them.
 * Task panel captions share one font, set by RefreshMetrics: the cut test, the measuring and the
 * drawing all read it, so a font change has to come before captions are measured again. The
 * drawing methods are const and put the painter's pen, brush and font back before they return.
 */
#include "app/KitThemes.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>
#include <QStringList>

#include <algorithm>

#include "toolkit/ListTextRoom.h"

COLORREF CCommandBarsTheme::GetControlTextColor(bool popupBar, bool selected, bool pressed, COLORREF baseColor) const {
  if (popupBar || (!selected && !pressed)) return baseColor;
  return RGB(0, 0, 0);
}

// Tests the same condition as GetControlTextColor, so black text and the light face come together;
// change both or neither.
COLORREF CCommandBarsTheme::GetControlFaceColor(bool popupBar, bool selected, bool pressed, COLORREF baseColor) const {
  if (popupBar || (!selected && !pressed)) return baseColor;
  return HOT_FACE;
}

void FillGradient(QPainter& painter, const QRect& rect, const ThemeGradient& gradient) {
  QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
  fill.setColorAt(0, gradient.top);
  fill.setColorAt(1, gradient.bottom);
  painter.fillRect(rect, fill);
}

// Gives the font and the caption height matching values before a caller supplies a caption font.
CTaskPanelWndTheme::CTaskPanelWndTheme() { RefreshMetrics(QFont()); }

void CTaskPanelWndTheme::RefreshMetrics(const QFont& captionFont) {
  m_fontCaption = captionFont;
  const QFontMetrics metrics(captionFont);
  // A blank 20 pixels high gives 26, raised to 35; one 32 high gives 38.
  m_nCaptionHeight = std::max(35, metrics.size(0, QStringLiteral(" ")).height() + 6);
}

QRect CTaskPanelWndTheme::DrawGroupCaptionBackground(QPainter& painter, const QRect& caption, bool collapsible,
                                                      bool expanded) const {
  FillGradient(painter, caption, m_grcCaption);
  painter.save();
  painter.setPen(m_clrCaptionBorder);
  painter.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so both shrink by
  // 1 to keep the border inside the caption.
  painter.drawRect(caption.adjusted(0, 0, -1, -1));
  if (collapsible) {
    const int x = caption.left() + 12, y = caption.top() + caption.height() / 2;
    // Expanded points down, collapsed points right. With the caption's left at 0, x is 12 and the
    // expanded triangle spans 11 to 21, clear of the text, which starts at 29.
    const QPolygon triangle = expanded ? QPolygon({QPoint(x + 4, y + 3), QPoint(x + 9, y - 2), QPoint(x - 1, y - 2)})
                                       : QPolygon({QPoint(x + 3, y + 5), QPoint(x + 8, y), QPoint(x + 3, y - 5)});
    painter.setPen(m_clrTriangle);
    painter.setBrush(m_clrTriangle);
    painter.drawPolygon(triangle);
  }
  painter.restore();
  return caption.adjusted(16, 0, 0, 0);
}

void CTaskPanelWndTheme::DrawGroupCaption(QPainter& painter, const QRect& caption, const QString& text, bool collapsible,
                                          bool expanded, bool focused) const {
  if (caption.isEmpty()) return;
  DrawGroupCaptionBackground(painter, caption, collapsible, expanded);
  const QRect textRect = GroupCaptionTextRect(caption);
  painter.save();
  painter.setFont(m_fontCaption);
  painter.setPen(m_clrCaptionText);
  QRect drawn;
  if (IsGroupCaptionCut(text, caption.width())) {
    const QString elided = QFontMetrics(m_fontCaption).elidedText(text, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop, elided, &drawn);
  } else {
    painter.drawText(textRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text, &drawn);
  }
  if (focused) {
    painter.setPen(QPen(m_clrCaptionText, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // drawText left the text's real bounds in drawn, so the focus frame hugs the words and not the
    // whole caption.
    painter.drawRect(drawn.adjusted(-1, -1, 0, 0));
  }
  painter.restore();
}

// A caption 200 wide leaves 158 for text (200 - 29 - 13).
QRect CTaskPanelWndTheme::GroupCaptionTextRect(const QRect& caption) const { return caption.adjusted(29, 5, -13, -5); }

// Wrapping breaks only at blanks, so a word wider than the room would run past its edge.
bool CTaskPanelWndTheme::IsGroupCaptionCut(const QString& text, int panelWidth) const {
  const int room = GroupCaptionTextRect(QRect(0, 0, panelWidth, 0)).width();
  // Empty or all-blank text yields no words and so counts as not cut.
  const QStringList words = text.split(' ', Qt::SkipEmptyParts);
  return std::any_of(words.begin(), words.end(),
                     [&](const QString& word) { return TextRoom(m_fontCaption, word) > room; });
}

int CTaskPanelWndTheme::MeasureGroupCaption(const QString& text, int panelWidth) const {
  const QFontMetrics metrics(m_fontCaption);
  // A panel of 42 pixels or less leaves no room, so the width is held at 1 or more.
  const int room = std::max(1, GroupCaptionTextRect(QRect(0, 0, panelWidth, 0)).width());
  const int flags = IsGroupCaptionCut(text, panelWidth) ? Qt::TextSingleLine : Qt::TextWordWrap;
  // The 10 restores the margins of 5 above and below that GroupCaptionTextRect takes off: two
  // lines totalling 32 pixels give 42. Change the two together.
  return metrics.boundingRect(QRect(0, 0, room, 10000), flags, text).height() + 10;
}

void CTaskPanelWndTheme::DrawItemBackground(QPainter& painter, const QRect& item, bool highlighted) const {
  painter.save();
  if (highlighted) {
    FillGradient(painter, item, m_grcHighlight);
    painter.setPen(m_clrHighlightBorder);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(item.adjusted(0, 0, -1, -1));
  } else {
    painter.setPen(QPen(m_clrItemLine, 1, Qt::DotLine));
    // QRect's bottom() is the last row inside the item, so the line stays within it.
    painter.drawLine(item.left(), item.bottom(), item.right(), item.bottom());
  }
  painter.restore();
}

void CShortcutBarWndTheme::DrawItem(QPainter& painter, const QRect& item, const QString& text, bool highlighted) const {
  FillGradient(painter, item, highlighted ? m_grcHighlight : m_grcItem);
  painter.save();
  painter.setPen(m_clrFrame);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(item.adjusted(0, 0, -1, -1));
  painter.setPen(m_clrItemText);
  // The same width limits the drawing and the eliding: an item 100 wide gives its text 84. The
  // text is measured in the painter's current font, which the caller chooses.
  const QRect textRect = item.adjusted(8, 0, -8, 0);
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
  painter.restore();
}

void CShortcutBarWndTheme::DrawGripper(QPainter& painter, const QRect& gripper) const {
  FillGradient(painter, gripper, m_grcGripper);
}
