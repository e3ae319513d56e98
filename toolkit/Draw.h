#pragma once
// Drawing in place of GDI/GDI+: colour references, the system colours the program names,
// gradients, images with a mask colour and off-screen buffers with pixel access. Pens, brushes,
// anti-aliased lines, arcs and text are QPainter's own (QPen, QBrush, drawArc, drawText).

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <memory>

using COLORREF = std::uint32_t;  // 0x00BBGGRR: red in the low byte

inline constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
inline constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
inline constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }
inline QColor ColorFromRef(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF RefFromColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// System colour indexes.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;

// The program's fixed system colours (the same on every desktop, so panes look as designed).
COLORREF GetSysColor(int index);

// The contrast between two colours on the web's accessibility scale, 1 (none) to 21.
double ContrastRatio(const QColor& a, const QColor& b);
// The contrast text needs to be read at a glance on that scale.
inline constexpr double kReadableContrast = 4.5;
// The text colour that reads on the background: the ink itself when it stands out at least that
// much, else the ink made lighter or darker (whichever way the background leaves more room)
// until it does, keeping its hue.
QColor ReadableOn(const QColor& ink, const QColor& background, double least = kReadableContrast);
// Black or white, whichever stands out more on the background.
QColor InkOn(const QColor& background);

// Fills the rectangle with a two-colour gradient, top to bottom (or left to right).
void FillGradient(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to, bool vertical = true);

// Draws the image with every pixel of the mask colour left out.
void DrawImageMasked(QPainter& painter, const QPoint& at, const QImage& image, COLORREF mask);

// An off-screen picture to draw into and copy to the screen in one step, with pixel access.
class CBufferDC {
 public:
  explicit CBufferDC(const QSize& size, const QColor& fill = Qt::white);
  ~CBufferDC();
  CBufferDC(const CBufferDC&) = delete;
  CBufferDC& operator=(const CBufferDC&) = delete;

  QPainter& Painter() { return *m_painter; }
  QSize Size() const { return m_image.size(); }
  // Outside the buffer: GetPixel answers 0xFFFFFFFF (CLR_INVALID) and SetPixel does nothing.
  COLORREF GetPixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF color);
  // Ends drawing and answers the picture.
  const QImage& Image();
  void CopyTo(QPainter& target, const QPoint& at = QPoint());

 private:
  QImage m_image;
  std::unique_ptr<QPainter> m_painter;
};

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
