#pragma once
// The program's own looks of the command bars, the views navigator's task panel and its shortcut
// bar: the colours, metrics and drawing steps that differ from the toolkit's plain widgets. Each
// theme draws with a QPainter into the rectangle it is given, so any widget can paint through it.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "toolkit/Controls.h"
#include "toolkit/FrameWnd.h"
#include "toolkit/TaskPanel.h"

class QPainter;

// Menu bar and tool bars: a selected or pressed control on a tool bar shows black text on a light
// face of its own (whatever the desktop's colours); popup menus and controls at rest keep the
// base colours.
class CCommandBarsTheme : public CCommandBarsPaintTheme {
 public:
  static constexpr COLORREF HOT_FACE = 0xC2EEFF;  // RGB(255, 238, 194)

  COLORREF GetControlTextColor(bool popupBar, bool selected, bool pressed, COLORREF baseColor) const override;
  COLORREF GetControlFaceColor(bool popupBar, bool selected, bool pressed, COLORREF baseColor) const override;
};

// A gradient from its first colour at the top to the second at the bottom.
struct ThemeGradient {
  QColor top;
  QColor bottom;
};

class CTaskPanelWndTheme : public CTaskPanelPaintTheme {
 public:
  CTaskPanelWndTheme();

  // Caption height from the caption font: the height of a blank plus 6, at least 35 pixels.
  void RefreshMetrics(const QFont& captionFont);
  int GetCaptionHeight() const override { return m_nCaptionHeight; }

  // Fills a group caption and draws its expand triangle; answers the rectangle left for the text.
  QRect DrawGroupCaptionBackground(QPainter& painter, const QRect& caption, bool collapsible, bool expanded) const;
  // The room a caption's text is drawn in, inside the caption's rectangle: past the triangle, with
  // margins of 5 above and below. Drawing and measuring both take it from here, so a caption is
  // made as high as the lines it is drawn in.
  QRect GroupCaptionTextRect(const QRect& caption) const;
  const QFont& GetCaptionFont() const { return m_fontCaption; }
  // Draws a whole caption (background, text in white, focus rectangle). The text wraps at its
  // blanks; where a word of it is wider than the room, it is cut ("...") on one line instead.
  void DrawGroupCaption(QPainter& painter, const QRect& caption, const QString& text, bool collapsible, bool expanded,
                        bool focused) const override;
  // The height a caption of this text takes in a panel of the given width.
  int MeasureGroupCaption(const QString& text, int panelWidth) const override;
  bool IsGroupCaptionCut(const QString& text, int panelWidth) const override;
  // Hot, pressed or selected items: the highlight gradient with a border; others: a dotted line
  // along the bottom.
  void DrawItemBackground(QPainter& painter, const QRect& item, bool highlighted) const override;
  QColor GetBackgroundColor() const override { return m_clrBackground; }
  QColor GetItemTextColor() const override { return m_clrItemText; }

  QColor m_clrBackground{229, 234, 240};
  // The captions' white text reads on every row of the gradient (4.5:1 and more): its light top
  // is a deeper blue than the bar's items have.
  ThemeGradient m_grcCaption{{66, 116, 158}, {56, 106, 141}};
  QColor m_clrCaptionBorder{58, 125, 170};
  QColor m_clrCaptionText{255, 255, 255};
  QColor m_clrTriangle{169, 190, 207};
  ThemeGradient m_grcHighlight{{253, 247, 214}, {247, 208, 77}};
  QColor m_clrHighlightBorder{205, 205, 204};
  QColor m_clrItemLine{242, 245, 247};
  QColor m_clrItemText{0, 0, 0};

 private:
  QFont m_fontCaption;
  int m_nCaptionHeight = 35;
};

class CShortcutBarWndTheme : public CShortcutBarPaintTheme {
 public:
  ThemeGradient m_grcItem{{145, 184, 213}, {56, 106, 141}};
  ThemeGradient m_grcHighlight{{253, 247, 214}, {247, 208, 77}};
  ThemeGradient m_grcGripper{{176, 177, 181}, {119, 120, 125}};
  QColor m_clrItemText{0, 0, 0};
  QColor m_clrFrame{52, 52, 52};

  // A button: the item gradient, or the highlight gradient when hot, pressed or selected, framed,
  // with its caption in the item text colour.
  void DrawItem(QPainter& painter, const QRect& item, const QString& text, bool highlighted) const override;
  void DrawGripper(QPainter& painter, const QRect& gripper) const override;
};

// Fills a rectangle with a top-to-bottom gradient.
void FillGradient(QPainter& painter, const QRect& rect, const ThemeGradient& gradient);
