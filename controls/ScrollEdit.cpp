/*
 * Buffers log text and hands it to the edit in one go. AppendText builds the complete new content
 * in m_strAppended and starts a zero-length timer; ShowAppended moves that content into the edit
 * and scrolls to its end. While m_strAppended holds a value the edit is out of date, so
 * GetWindowText shows it first and SetWindowText discards it. The rest chooses the font and
 * decides from text measurements which scroll bars are needed.
 */
#include "controls/ScrollEdit.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <utility>

namespace {

// The edit keeps its lines with line feeds; callers write CR LF.
QString Normalised(QString text) { return text.replace("\r\n", "\n"); }

// Whether the font draws narrow and wide characters alike, judged by what it draws: a desktop's
// monospace font need not say it is fixed-pitch (one with a few double-width glyphs says it is not).
bool DrawsOneWidth(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal width = metrics.horizontalAdvance(QLatin1Char('M'));
  // qFuzzyCompare is unreliable against zero, so a font without a usable width is refused first.
  if (width <= 0) return false;
  for (const QChar c : QStringLiteral("ilW0.")) {
    if (!qFuzzyCompare(metrics.horizontalAdvance(c), width)) return false;
  }
  return true;
}

}  // namespace

CScrollEdit::CScrollEdit() {
  m_showTimer.setSingleShot(true);
  // A zero interval fires once the event loop has handled what is already waiting, which gathers a
  // burst of appends into one update.
  m_showTimer.setInterval(0);
  QObject::connect(&m_showTimer, &QTimer::timeout, [this] { ShowAppended(); });
}

BOOL CScrollEdit::Create(CWnd* parent, UINT id, const QRect& rect) {
  if (!CEdit::Create(parent, id, rect, QString(), {"multiline", "vscroll", "hscroll"})) return FALSE;
  if (QPlainTextEdit* edit = TextEdit()) edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  return TRUE;
}

QString CScrollEdit::TrimAndAppend(const QString& text) const {
  // The base reader is called on purpose: this class's own would push pending text into the edit
  // at every append.
  QString content = m_strAppended ? *m_strAppended : CEdit::GetWindowText();
  const QStringList lines = content.split('\n');
  const int count = static_cast<int>(lines.size());
  if (count > m_nMaxLines) {
    // Trimming comes before the new text is added, and a final line feed counts as one more, empty
    // line. With a maximum of 3, "a\nb\nc\n" splits into 4 pieces and becomes "b\nc\n". A maximum
    // of 0 or less drops the whole old content.
    content = lines.mid(count - std::max(0, m_nMaxLines)).join('\n');
  }
  return content + Normalised(text);
}

void CScrollEdit::AppendText(const QString& text, bool append) {
  m_strAppended = append ? TrimAndAppend(text) : Normalised(text);
  if (!m_showTimer.isActive()) m_showTimer.start();
}

void CScrollEdit::ShowAppended() const {
  if (!m_strAppended) return;
  // Reading the text shows it, so the readers stay const.
  auto* self = const_cast<CScrollEdit*>(this);
  // Emptied before the edit is written, so a handler that reads the text during the change does
  // not start a second update.
  const QString content = *std::exchange(self->m_strAppended, std::nullopt);
  self->m_showTimer.stop();
  QWidget* widget = GetWidget();
  // Painting is held back so the jump from the new text's start to its end does not show.
  if (widget) widget->setUpdatesEnabled(false);
  self->CEdit::SetWindowText(content);
  self->ScrollToEnd();
  if (widget) {
    widget->setUpdatesEnabled(true);
    widget->update();
  }
}

QString CScrollEdit::GetWindowText() const {
  ShowAppended();
  return CEdit::GetWindowText();
}

void CScrollEdit::SetWindowText(const QString& text) {
  // Pending text left here would overwrite the new text when the timer fires.
  m_strAppended.reset();
  m_showTimer.stop();
  CEdit::SetWindowText(text);
}

// A null face or height leaves that property as the widget has it. Heights below 1 become 1,
// because QFont refuses a pixel size of zero or less.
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

// QFont reports -1 when its size was set in points, which a desktop font's may be.
int CScrollEdit::GetTextFontHeight() const { return GetWidget() ? GetWidget()->font().pixelSize() : 0; }

void CScrollEdit::ShowHorzScrollBar(bool show) {
  // Both flags start as shown, so the first call that changes anything is one that hides a bar.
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
    // This text comes straight from the caller, and a carriage return must not add to the measured
    // width.
    if (piece.endsWith('\r')) piece.chop(1);
    if (metrics.horizontalAdvance(piece) >= client.width()) {
      horizontal = true;
      break;
    }
  }
  // Text that exactly fills the height already brings the bar: at 16 pixels a line, 10 lines in a
  // 160-pixel viewport do, 9 do not. Empty text counts as one line.
  const bool vertical = lineHeight * static_cast<int>(pieces.size()) >= client.height();
  ShowHorzScrollBar(horizontal);
  ShowVertScrollBar(vertical);
}
