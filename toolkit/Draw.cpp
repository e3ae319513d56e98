/*
 * Supplies fixed system colours, contrast arithmetic for legible text, gradient and colour-keyed
 * image drawing, and an off-screen pixel buffer. The contrast helpers build on one another:
 * luminance feeds the ratio, and the ratio decides which ink is kept, shifted or replaced.
 * CBufferDC pairs an image with a painter open on it, and closes that painter before its pixels
 * are written directly or the image is handed out.
 */
#include "toolkit/Draw.h"

#include <QLinearGradient>

#include <algorithm>
#include <cmath>

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    // An unlisted index gives black, the same value as COLOR_WINDOWTEXT, so callers cannot detect
    // it.
    default: return RGB(0, 0, 0);
  }
}

namespace {

// Undoes the sRGB curve per channel before weighting; the weights sum to 1, so black gives 0 and
// white 1.
double RelativeLuminance(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

// The order of the arguments does not matter: equal colours give 1, and black with white gives
// 1.05 / 0.05 = 21, the maximum.
double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& ink, const QColor& background, double least) {
  if (ContrastRatio(ink, background) >= least) return ink;
  // Toward white on a dark background, toward black on a light one: the side with more room.
  const bool lighter = ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background);
  const QColor hsl = ink.toHsl();
  for (int step = 1; step <= 100; ++step) {
    // Hue and saturation stay put while lightness covers step percent of the way to the end: from
    // 0.5, step 50 gives 0.75 when lightening and 0.25 when darkening. The first passing step
    // wins, so the ink changes as little as possible.
    const double lightness = lighter ? hsl.lightnessF() + (1 - hsl.lightnessF()) * step / 100 : hsl.lightnessF() * (100 - step) / 100;
    // In whole 8-bit steps, as the colour is drawn and written.
    const QColor candidate(QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).rgb());
    if (ContrastRatio(candidate, background) >= least) return candidate;
  }
  // Reached when even the pure white or black of step 100 misses the ratio, for example when least
  // is above 21.
  return InkOn(background);
}

QColor InkOn(const QColor& background) {
  return ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background) ? QColor(Qt::white) : QColor(Qt::black);
}

void FillGradient(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to, bool vertical) {
  if (rect.isEmpty()) return;
  // Edge pixels carry the end colours exactly.
  QLinearGradient g(rect.topLeft(), vertical ? QPointF(rect.left(), rect.bottom()) : QPointF(rect.right(), rect.top()));
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  painter.fillRect(rect, g);
}

void DrawImageMasked(QPainter& painter, const QPoint& at, const QImage& image, COLORREF mask) {
  QImage copy = image.convertToFormat(QImage::Format_ARGB32);
  // COLORREF keeps red in the low byte and QRgb keeps blue there, so the key is rebuilt by
  // channel. Alpha is left out of the match.
  const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask)) & 0xFFFFFF;
  for (int y = 0; y < copy.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x) {
      if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
  }
  painter.drawImage(at, copy);
}

// A null image cannot be painted on, so an empty size becomes 1 by 1.
CBufferDC::CBufferDC(const QSize& size, const QColor& fill) : m_image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32) {
  m_image.fill(fill);
  m_painter = std::make_unique<QPainter>(&m_image);
}

CBufferDC::~CBufferDC() = default;

COLORREF CBufferDC::GetPixel(int x, int y) const {
  if (!m_image.rect().contains(x, y)) return CLR_INVALID;
  const QRgb p = m_image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

void CBufferDC::SetPixel(int x, int y, COLORREF color) {
  if (!m_image.rect().contains(x, y)) return;
  if (m_painter && m_painter->isActive()) m_painter->end();  // the painter may hold pending drawing
  m_image.setPixel(x, y, qRgb(GetRValue(color), GetGValue(color), GetBValue(color)));
  // Reopening resets pen, brush, font and transform to their defaults.
  m_painter->begin(&m_image);
}

const QImage& CBufferDC::Image() {
  if (m_painter && m_painter->isActive()) m_painter->end();
  return m_image;
}

void CBufferDC::CopyTo(QPainter& target, const QPoint& at) { target.drawImage(at, Image()); }
