#include "views/MarkupPane.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

#include "toolkit/Draw.h"
#include "toolkit/Resources.h"
#include "views/base/ViewGuard.h"

CMarkupPane::CMarkupPane(const char* templateName, QSize minimum)
    : m_strTemplate(QString::fromUtf8(toolkit::LoadTextResource(QString::fromLatin1(templateName))).trimmed()), m_minimum(minimum) {
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    Invalidate(FALSE);
    return 0;
  });
}

CMarkupPane::~CMarkupPane() { DestroyWindow(); }

BOOL CMarkupPane::CreatePaneWindow(CWnd* parentView) {
  if (!Create(parentView, 0, QRect(), true)) return FALSE;
  GetWidget()->setMinimumSize(m_minimum.expandedTo(TextsExtent(m_minimum.width())));
  return TRUE;
}

namespace {

// Beyond the texts, as much room as a row's own spacing.
constexpr int kTextsMargin = 5;

QRectF TextsBounds(const markup::Element& element) {
  QRectF bounds = element.Type() == "TextBlock" ? element.Rect() : QRectF();
  for (const auto& child : element.Children()) bounds |= TextsBounds(*child);
  return bounds;
}

}  // namespace

// Laid out as a paint lays it out, with the texts the pane holds now (the rows and their columns
// are the same whatever texts they show). A pane that cannot make its markup needs no more room:
// its paint reports the failure.
QSize CMarkupPane::TextsExtent(int width) {
  std::unique_ptr<markup::Element> root;
  try {
    root = Parse(FormatMarkup());
  } catch (...) {
    return {};
  }
  if (!root) return {};
  root->Measure(QSizeF(width, QWIDGETSIZE_MAX), Env());
  root->Arrange(QRectF(0, 0, width, root->DesiredSize().height()));
  const QRectF texts = TextsBounds(*root);
  // A text standing below the layout's own box (a scale's last number under its canvas) is cut by
  // twice its overhang once the layout is centred in a taller window: the overhang counts twice.
  const double overhang = std::max(0.0, texts.bottom() - root->DesiredSize().height());
  return {static_cast<int>(std::ceil(texts.right())) + kTextsMargin, static_cast<int>(std::ceil(texts.bottom() + overhang)) + kTextsMargin};
}

QString CMarkupPane::FillTemplate(std::initializer_list<QString> fields) const {
  QString out;
  out.reserve(m_strTemplate.size() + 256);
  auto field = fields.begin();
  for (qsizetype i = 0; i < m_strTemplate.size(); ++i) {
    const QChar c = m_strTemplate[i];
    if (c != '%' || i + 1 == m_strTemplate.size()) {
      out += c;
    } else if (m_strTemplate[i + 1] == 's') {
      if (field != fields.end()) out += markup::Escape(*field++);
      ++i;
    } else if (m_strTemplate[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string CMarkupPane::PaintCaption() const { return ClassNameOf(*this) + "::OnPaint"; }

void CMarkupPane::OnPaint(QPainter& painter) {
  const std::string caption = PaintCaption();
  RunGuarded(this, caption.c_str(), [&] {
    const QRect client = GetClientRect();
    painter.fillRect(client, ColorFromRef(GetSysColor(COLOR_BTNFACE)));
    if (std::unique_ptr<markup::Element> root = Parse(FormatMarkup())) Render(painter, *root, client);
  });
}
