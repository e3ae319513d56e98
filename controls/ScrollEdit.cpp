#include "controls/ScrollEdit.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// The edit keeps its lines with line feeds; callers write CR LF.
QString Normalised(QString text) { return text.replace("\r\n", "\n"); }

// Whether the font draws narrow and wide characters alike, judged by what it draws: a desktop's
// monospace font need not say it is fixed-pitch (one with a few double-width glyphs says it is not).
bool DrawsOneWidth(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal width = metrics.horizontalAdvance(QLatin1Char('M'));
  if (width <= 0) return false;
  for (const QChar c : QStringLiteral("ilW0.")) {
    if (!qFuzzyCompare(metrics.horizontalAdvance(c), width)) return false;
  }
  return true;
}

}  // namespace

CScrollEdit::CScrollEdit() = default;

BOOL CScrollEdit::Create(CWnd* parent, UINT id, const QRect& rect) {
  if (!CEdit::Create(parent, id, rect, QString(), {"multiline", "vscroll", "hscroll"})) return FALSE;
  if (QPlainTextEdit* edit = TextEdit()) edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  return TRUE;
}

QString CScrollEdit::TrimAndAppend(const QString& text) const {
  QString content = GetWindowText();
  const QStringList lines = content.split('\n');
  const int count = static_cast<int>(lines.size());
  if (count > m_nMaxLines) {
    content = lines.mid(count - std::max(0, m_nMaxLines)).join('\n');
  }
  return content + Normalised(text);
}

void CScrollEdit::AppendText(const QString& text, bool append) {
  const QString content = append ? TrimAndAppend(text) : Normalised(text);
  QWidget* widget = GetWidget();
  if (widget) widget->setUpdatesEnabled(false);
  SetWindowText(content);
  ScrollToEnd();
  if (widget) {
    widget->setUpdatesEnabled(true);
    widget->update();
  }
}

void CScrollEdit::ApplyFont(const QString* face, const int* height) {
  QWidget* widget = GetWidget();
  QFont font = widget ? widget->font() : QFont();
  if (face) font.setFamily(face->left(31));
  if (height) font.setPixelSize(std::max(1, *height));
  m_font = font;
  if (widget) widget->setFont(m_font);
}

void CScrollEdit::SetDesktopFixedFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // A desktop that names no fixed-width font: the system's monospace family at the general size.
  if (!DrawsOneWidth(font)) {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
  }
  m_font = font;
  if (QWidget* widget = GetWidget()) widget->setFont(m_font);
}

void CScrollEdit::SetTextFont(const QString& face, int height) { ApplyFont(&face, &height); }
void CScrollEdit::SetTextFontFace(const QString& face) { ApplyFont(&face, nullptr); }
void CScrollEdit::SetTextFontHeight(int height) { ApplyFont(nullptr, &height); }

QString CScrollEdit::GetTextFontFace() const { return GetWidget() ? GetWidget()->font().family() : QString(); }

int CScrollEdit::GetTextFontHeight() const { return GetWidget() ? GetWidget()->font().pixelSize() : 0; }

void CScrollEdit::ShowHorzScrollBar(bool show) {
  if ((m_bHorzScrollBar != 0) == show) return;
  m_bHorzScrollBar = show ? 1 : 0;
  if (QPlainTextEdit* edit = TextEdit()) edit->setHorizontalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void CScrollEdit::ShowVertScrollBar(bool show) {
  if ((m_bVertScrollBar != 0) == show) return;
  m_bVertScrollBar = show ? 1 : 0;
  if (QPlainTextEdit* edit = TextEdit()) edit->setVerticalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void CScrollEdit::UpdateScrollBars(const QString& text) {
  QPlainTextEdit* edit = TextEdit();
  if (!edit) {
    ShowHorzScrollBar(false);
    ShowVertScrollBar(false);
    return;
  }
  const QFontMetrics metrics(edit->font());
  const QSize client = edit->viewport()->size();
  const int lineHeight = metrics.height();
  QStringList pieces = text.split('\n');
  bool horizontal = false;
  for (QString& piece : pieces) {
    if (piece.endsWith('\r')) piece.chop(1);
    if (metrics.horizontalAdvance(piece) >= client.width()) {
      horizontal = true;
      break;
    }
  }
  const bool vertical = lineHeight * static_cast<int>(pieces.size()) >= client.height();
  ShowHorzScrollBar(horizontal);
  ShowVertScrollBar(vertical);
}
