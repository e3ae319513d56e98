/*
 * Turns XAML-like markup text into a tree of elements, lays the tree out and paints it with
 * QPainter. Context::Parse hands the text to Parser, which builds the elements from the XML tokens
 * and gives them their attributes, text, brushes and children. Context::Render then runs three
 * passes that depend on each other: Measure leaves a desired size in an element, Arrange turns it
 * into a whole-pixel rectangle, and Render paints into that rectangle. Hit tests and tooltips read
 * the rectangles of the last Arrange, so they mean nothing before it. Format and Escape prepare
 * markup text from plain values before it is parsed.
 */
#include "toolkit/Markup.h"

#include "toolkit/Resources.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace markup {

namespace {

// Stands for "no limit" in an available size and in a grid track's maximum. ParseNumber refuses
// infinity, so it comes from the layout code and not from the markup.
constexpr double kInf = std::numeric_limits<double>::infinity();

bool ParseNumber(const QString& text, double& out) {
  bool ok = false;
  out = text.trimmed().toDouble(&ok);  // QString::toDouble reads the C locale, whatever the user's
  return ok && std::isfinite(out);
}

bool ParseInt(const QString& text, int& out) {
  bool ok = false;
  out = text.trimmed().toInt(&ok);
  return ok;
}

// "u" (all sides), "h, v" or "l, t, r, b".
bool ParseThickness(const QString& text, QMarginsF& out) {
  // split keeps empty parts, so "4," or "4,,4" fails on a part that is no number instead of being
  // read as a shorter list.
  const QStringList parts = text.split(',');
  std::vector<double> v;
  for (const QString& p : parts) {
    double d = 0;
    if (!ParseNumber(p, d)) return false;
    v.push_back(d);
  }
  // The four values go in the order QMarginsF takes them: left, top, right, bottom. With two, "4,
  // 2" gives 4 at the left and right and 2 at the top and bottom. Three values, or more than four,
  // are refused, and out keeps its old value.
  if (v.size() == 1) out = QMarginsF(v[0], v[0], v[0], v[0]);
  else if (v.size() == 2) out = QMarginsF(v[0], v[1], v[0], v[1]);
  else if (v.size() == 4) out = QMarginsF(v[0], v[1], v[2], v[3]);
  else return false;
  return true;
}

bool ParsePoint(const QString& text, QPointF& out) {
  const QStringList parts = text.split(',');
  double x = 0, y = 0;
  if (parts.size() != 2 || !ParseNumber(parts[0], x) || !ParseNumber(parts[1], y)) return false;
  out = QPointF(x, y);
  return true;
}

// Takes a hex colour or a colour name. In the nine-character form the alpha comes first:
// "#80ff0000" is red with alpha 128 of 255. The length is checked beforehand because QColor also
// reads longer hex forms that the markup does not allow.
bool ParseColor(const QString& text, QColor& out) {
  const QString t = text.trimmed();
  if (t.startsWith('#')) {
    // #rgb, #rrggbb and #aarrggbb; QColor reads all three.
    if (t.size() != 4 && t.size() != 7 && t.size() != 9) return false;
  } else if (t.isEmpty() || !t.front().isLetter()) {
    return false;
  }
  out = QColor::fromString(t.toLower());
  return out.isValid();
}

// "Auto" empties the optional, which the layout reads as "take the size of the content". A
// negative or unreadable size fails and leaves out as it was.
bool ParseSize(const QString& text, std::optional<double>& out) {
  if (text.trimmed().compare("Auto", Qt::CaseInsensitive) == 0) {
    out.reset();
    return true;
  }
  double d = 0;
  if (!ParseNumber(text, d) || d < 0) return false;
  out = d;
  return true;
}

// Taking margins or borders from a small box can give a negative size; this cuts each side at 0
// before it is handed on.
QSizeF Max0(QSizeF s) { return QSizeF(std::max(0.0, s.width()), std::max(0.0, s.height())); }

// Rounds a box to whole pixels so that edges and fills land on exact pixels.
QRectF Snap(const QRectF& r) {
  // Both edges are rounded, not the position and the width, so two boxes that share an edge still
  // meet after rounding. Boxes from 0 to 10.4 and from 10.4 to 20.8 become 0 to 10 and 10 to 21,
  // with no gap and no overlap.
  const double l = std::round(r.left()), t = std::round(r.top());
  const double rr = std::round(r.left() + std::max(0.0, r.width()));
  const double b = std::round(r.top() + std::max(0.0, r.height()));
  return QRectF(QPointF(l, t), QPointF(rr, b));
}

}  // namespace

// start and end are fractions of the box, so a gradient brush fits just the box it was made for.
// With the box's left at 10, a width of 200 and a start x of 0.5, the gradient starts at x = 110.
QBrush Brush::ToQBrush(const QRectF& box) const {
  if (!gradient) return QBrush(color);
  QLinearGradient g(box.left() + start.x() * box.width(), box.top() + start.y() * box.height(),
                    box.left() + end.x() * box.width(), box.top() + end.y() * box.height());
  // QGradient refuses a stop outside 0 to 1, so an offset beyond the range is moved to its nearer
  // end.
  for (const auto& [offset, c] : stops) g.setColorAt(std::clamp(offset, 0.0, 1.0), c);
  return QBrush(g);
}

// ---------------------------------------------------------------------------------------------
// Element

void Element::AddChild(std::unique_ptr<Element> child) {
  // The tree owns its children through m_children, and m_parent is a plain pointer back. Inherited
  // fonts and colours, and the search for a tooltip, climb along it, so a child must not outlive
  // its parent.
  child->m_parent = this;
  m_children.push_back(std::move(child));
}

// Searches depth first, with the element itself before its children, so of two equal names the
// first in document order wins. An unnamed element never matches, even if an empty name is asked
// for.
Element* Element::FindElementByName(const QString& name) {
  if (!m_name.isEmpty() && m_name == name) return this;
  for (auto& c : m_children) {
    if (Element* e = c->FindElementByName(name)) return e;
  }
  return nullptr;
}

// Children are tried from last to first because later ones are painted over earlier ones, so the
// topmost hit wins. They are asked even when the point lies outside this element's own rectangle,
// as a Canvas can place a child beyond its edges. A hidden element hides its whole subtree from
// the test.
Element* Element::HitTest(QPointF point) {
  if (!m_visible) return nullptr;
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
    if (Element* e = (*it)->HitTest(point)) return e;
  }
  return m_rect.contains(point) ? this : nullptr;
}

// Climbs from the element to the root and takes each font property from the nearest element that
// sets it, separately from the others. A bold TextBlock in a panel with FontSize 14 is thus both
// bold and 14 pixels high. What nobody sets comes from the environment's default font.
QFont Element::ResolveFont(const Environment& env) const {
  QFont font = env.defaultFont;
  std::optional<double> size;
  std::optional<bool> bold, italic;
  std::optional<QString> family;
  for (const Element* e = this; e; e = e->m_parent) {
    if (!size) size = e->m_style.fontSize;
    if (!bold) bold = e->m_style.bold;
    if (!italic) italic = e->m_style.italic;
    if (!family) family = e->m_style.fontFamily;
  }
  // QFont refuses a pixel size of 0 or less, so a size such as 0.3, which rounds to 0, becomes 1.
  if (size) font.setPixelSize(std::max(1, static_cast<int>(std::lround(*size))));
  if (bold) font.setBold(*bold);
  if (italic) font.setItalic(*italic);
  if (family) font.setFamily(*family);
  return font;
}

QColor Element::ResolveForeground(const Environment& env) const {
  for (const Element* e = this; e; e = e->m_parent) {
    if (e->m_style.foreground) return *e->m_style.foreground;
  }
  return env.defaultForeground;
}

bool Element::SetAttribute(const QString& name, const QString& value, QString& error) {
  // Sets the message and returns false, so that "Parse...(...) || bad()" is true on success and
  // leaves an error text otherwise. Most branches below rely on this pattern.
  auto bad = [&] {
    error = QString("bad value '%1' for %2 of %3").arg(value, name, m_type);
    return false;
  };
  if (name == "x:Name" || name == "Name") {
    m_name = value.trimmed();
    return true;
  }
  if (name == "Margin") return ParseThickness(value, m_margin) || bad();
  if (name == "Width") return ParseSize(value, m_width) || bad();
  if (name == "Height") return ParseSize(value, m_height) || bad();
  if (name == "MinWidth") return (ParseNumber(value, m_minWidth) && m_minWidth >= 0) || bad();
  if (name == "MinHeight") return (ParseNumber(value, m_minHeight) && m_minHeight >= 0) || bad();
  if (name == "MaxWidth") return ParseNumber(value, m_maxWidth) || bad();
  if (name == "MaxHeight") return ParseNumber(value, m_maxHeight) || bad();
  if (name == "HorizontalAlignment") {
    const QString v = value.trimmed();
    if (v == "Left") m_hAlign = HAlign::Left;
    else if (v == "Center") m_hAlign = HAlign::Center;
    else if (v == "Right") m_hAlign = HAlign::Right;
    else if (v == "Stretch") m_hAlign = HAlign::Stretch;
    else return bad();
    return true;
  }
  if (name == "VerticalAlignment") {
    const QString v = value.trimmed();
    if (v == "Top") m_vAlign = VAlign::Top;
    else if (v == "Center") m_vAlign = VAlign::Center;
    else if (v == "Bottom") m_vAlign = VAlign::Bottom;
    else if (v == "Stretch") m_vAlign = VAlign::Stretch;
    else return bad();
    return true;
  }
  // The Grid.* and Canvas.* values are stored on the child and read by the panel that holds it;
  // under another parent they have no effect. The lower bounds matter because Grid uses the row
  // and column as vector indexes and caps them just at the upper end.
  if (name == "Grid.Row") return (ParseInt(value, m_row) && m_row >= 0) || bad();
  if (name == "Grid.Column") return (ParseInt(value, m_column) && m_column >= 0) || bad();
  if (name == "Grid.RowSpan") return (ParseInt(value, m_rowSpan) && m_rowSpan >= 1) || bad();
  if (name == "Grid.ColumnSpan") return (ParseInt(value, m_columnSpan) && m_columnSpan >= 1) || bad();
  // The offsets are optional so that a Canvas can tell "not set" from 0: an unset Canvas.Left lets
  // Canvas.Right place the child, while a Canvas.Left of 0 overrides it.
  auto canvas = [&](std::optional<double>& slot) {
    double d = 0;
    if (!ParseNumber(value, d)) return bad();
    slot = d;
    return true;
  };
  if (name == "Canvas.Left") return canvas(m_canvasLeft);
  if (name == "Canvas.Top") return canvas(m_canvasTop);
  if (name == "Canvas.Right") return canvas(m_canvasRight);
  if (name == "Canvas.Bottom") return canvas(m_canvasBottom);
  if (name == "ToolTip") {
    m_toolTip = value;
    return true;
  }
  if (name == "Foreground") {
    QColor c;
    if (!ParseColor(value, c)) return bad();
    m_style.foreground = c;
    return true;
  }
  if (name == "FontSize") {
    double d = 0;
    if (!ParseNumber(value, d) || d <= 0) return bad();
    m_style.fontSize = d;
    return true;
  }
  if (name == "FontWeight") {
    const QString v = value.trimmed();
    // QFont is given just bold or not bold here, so the heavier weights count as bold and the
    // lighter ones as normal. A weight outside both lists is an error.
    if (v == "Bold" || v == "SemiBold" || v == "ExtraBold" || v == "Black") m_style.bold = true;
    else if (v == "Normal" || v == "Light" || v == "Thin") m_style.bold = false;
    else return bad();
    return true;
  }
  if (name == "FontStyle") {
    const QString v = value.trimmed();
    if (v == "Italic" || v == "Oblique") m_style.italic = true;
    else if (v == "Normal") m_style.italic = false;
    else return bad();
    return true;
  }
  if (name == "FontFamily") {
    m_style.fontFamily = value.trimmed();
    return true;
  }
  // Derived classes try their own names first and then call this method, so a name arrives here
  // when no class in the chain knows it. A misspelt attribute therefore fails the parse instead of
  // being ignored.
  error = QString("unknown attribute %1 of %2").arg(name, m_type);
  return false;
}

// The base class has no brushes. On false the parser writes the error message itself, so an
// override needs only to refuse names it does not know.
bool Element::SetBrushProperty(const QString&, const Brush&) { return false; }

// The blanks that indent child elements arrive as text too and must pass. Any other text is an
// error unless a class overrides this, as TextBlock does.
bool Element::AddText(const QString& text, QString& error) {
  if (text.trimmed().isEmpty()) return true;
  error = QString("%1 takes no text ('%2')").arg(m_type, text.trimmed());
  return false;
}

// First layout pass. It returns and stores the outer size, margins included, which the parent uses
// to share out its room and Arrange reads later. A hidden element takes no room at all, not even
// its margins.
QSizeF Element::Measure(QSizeF available, const Environment& env) {
  if (!m_visible) {
    m_desired = QSizeF(0, 0);
    return m_desired;
  }
  const double mh = m_margin.left() + m_margin.right();
  const double mv = m_margin.top() + m_margin.bottom();
  QSizeF inner = Max0(QSizeF(available.width() - mh, available.height() - mv));
  // The content is offered the room without the margins, or the fixed size if there is one. The
  // upper bound is raised to at least the minimum because std::clamp requires its bounds in order;
  // where the two conflict, the minimum wins. With 100 available and margins of 5 on each side,
  // the content is offered 90.
  inner.setWidth(m_width ? *m_width : std::clamp(inner.width(), m_minWidth, std::max(m_minWidth, m_maxWidth)));
  inner.setHeight(m_height ? *m_height : std::clamp(inner.height(), m_minHeight, std::max(m_minHeight, m_maxHeight)));
  const QSizeF content = MeasureContent(inner, env);
  // A fixed size replaces the measured one, and the limits are then applied to either. Width 50
  // with MinWidth 80 therefore comes to 80, plus the margins.
  double w = m_width ? *m_width : content.width();
  double h = m_height ? *m_height : content.height();
  w = std::clamp(w, m_minWidth, std::max(m_minWidth, m_maxWidth));
  h = std::clamp(h, m_minHeight, std::max(m_minHeight, m_maxHeight));
  m_desired = Max0(QSizeF(w + mh, h + mv));
  return m_desired;
}

// Second layout pass: places the element in the slot its parent gives it. Measure must have run
// before, since the natural size is taken back out of m_desired.
void Element::Arrange(const QRectF& slot) {
  const QRectF area(slot.left() + m_margin.left(), slot.top() + m_margin.top(),
                    std::max(0.0, slot.width() - m_margin.left() - m_margin.right()),
                    std::max(0.0, slot.height() - m_margin.top() - m_margin.bottom()));
  const double naturalW = std::max(0.0, m_desired.width() - m_margin.left() - m_margin.right());
  const double naturalH = std::max(0.0, m_desired.height() - m_margin.top() - m_margin.bottom());
  // A stretched element fills the area but never falls below its natural size before the limits,
  // so content that is too big runs over the slot instead of being squeezed. Other alignments keep
  // the natural size.
  double w = m_width ? *m_width : (m_hAlign == HAlign::Stretch ? std::max(area.width(), naturalW) : naturalW);
  double h = m_height ? *m_height : (m_vAlign == VAlign::Stretch ? std::max(area.height(), naturalH) : naturalH);
  if (!m_width && m_hAlign == HAlign::Stretch && area.width() < naturalW) w = naturalW;
  w = std::clamp(w, m_minWidth, std::max(m_minWidth, m_maxWidth));
  h = std::clamp(h, m_minHeight, std::max(m_minHeight, m_maxHeight));
  // A stretched element with a fixed size is centred, as a stretched box cannot grow.
  HAlign ha = m_hAlign;
  VAlign va = m_vAlign;
  // Alignment is settled after the size limits, when the final size is known. An area of 100 with
  // a stretched element of Width 40 leaves 60 over, so the element starts 30 from the left. When
  // nothing is left over it starts at the left or top, and any excess runs out to the right or
  // bottom.
  if (ha == HAlign::Stretch) ha = w < area.width() ? HAlign::Center : HAlign::Left;
  if (va == VAlign::Stretch) va = h < area.height() ? VAlign::Center : VAlign::Top;
  double x = area.left(), y = area.top();
  if (ha == HAlign::Center) x += (area.width() - w) / 2;
  else if (ha == HAlign::Right) x = area.right() - w;
  if (va == VAlign::Center) y += (area.height() - h) / 2;
  else if (va == VAlign::Bottom) y = area.bottom() - h;
  // The content is arranged in the rounded rectangle, not the exact one, so the children start
  // from the same whole pixels that the background is painted on.
  m_rect = Snap(QRectF(x, y, w, h));
  ArrangeContent(m_rect);
}

void Element::Render(QPainter& painter, const Environment& env) const {
  if (!m_visible) return;
  RenderContent(painter, env);
}

// The defaults suit a leaf without content: it asks for no room of its own and has nothing to
// place. Painting goes through the children in document order, which HitTest mirrors backwards.
QSizeF Element::MeasureContent(QSizeF, const Environment&) { return QSizeF(0, 0); }
void Element::ArrangeContent(const QRectF&) {}
void Element::RenderContent(QPainter& painter, const Environment& env) const {
  for (const auto& c : m_children) c->Render(painter, env);
}

// ---------------------------------------------------------------------------------------------
// Panels

class Panel : public Element {
 public:
  using Element::Element;
  bool AcceptsChildren() const override { return true; }
  bool SetAttribute(const QString& name, const QString& value, QString& error) override {
    if (name == "Background") {
      if (!ParseColor(value, m_background.color)) {
        error = QString("bad colour '%1' for Background of %2").arg(value, m_type);
        return false;
      }
      // A colour given as an attribute is a solid fill, so the gradient flag must be off or
      // ToQBrush would ignore the colour.
      m_background.gradient = false;
      return true;
    }
    return Element::SetAttribute(name, value, error);
  }
  bool SetBrushProperty(const QString& property, const Brush& brush) override {
    if (property != "Background") return false;
    m_background = brush;
    return true;
  }

 protected:
  void RenderContent(QPainter& painter, const Environment& env) const override {
    // The background goes down before the children and fills the whole rectangle inside the
    // margins. A gradient is spread over that same rectangle.
    if (m_background.IsSet()) painter.fillRect(m_rect, m_background.ToQBrush(m_rect));
    Element::RenderContent(painter, env);
  }
  Brush m_background;
};

class StackPanel : public Panel {
 public:
  StackPanel() : Panel("StackPanel") {}
  bool SetAttribute(const QString& name, const QString& value, QString& error) override {
    if (name == "Orientation") {
      const QString v = value.trimmed();
      if (v == "Horizontal") m_horizontal = true;
      else if (v == "Vertical") m_horizontal = false;
      else {
        error = QString("bad value '%1' for Orientation").arg(value);
        return false;
      }
      return true;
    }
    return Panel::SetAttribute(name, value, error);
  }

 protected:
  // Along the stacking direction children are offered unlimited room, so they report their full
  // length; across it they get the panel's limit. Two children of 30 x 10 and 50 x 20 in a
  // vertical stack make it 50 x 30: the widest width and the sum of the heights.
  QSizeF MeasureContent(QSizeF available, const Environment& env) override {
    double along = 0, across = 0;
    for (auto& c : m_children) {
      const QSizeF s = m_horizontal ? c->Measure(QSizeF(kInf, available.height()), env)
                                    : c->Measure(QSizeF(available.width(), kInf), env);
      along += m_horizontal ? s.width() : s.height();
      across = std::max(across, m_horizontal ? s.height() : s.width());
    }
    return m_horizontal ? QSizeF(along, across) : QSizeF(across, along);
  }
  // Places children one after another at their measured length and gives each the panel's full
  // extent across, where its own alignment applies. Room left at the end stays empty, and a hidden
  // child adds 0. The lengths come from the measure pass, so that must be up to date.
  void ArrangeContent(const QRectF& box) override {
    double pos = m_horizontal ? box.left() : box.top();
    for (auto& c : m_children) {
      const QSizeF s = c->DesiredSize();
      if (m_horizontal) {
        c->Arrange(QRectF(pos, box.top(), s.width(), box.height()));
        pos += s.width();
      } else {
        c->Arrange(QRectF(box.left(), pos, box.width(), s.height()));
        pos += s.height();
      }
    }
  }

 private:
  bool m_horizontal = false;
};

class Canvas : public Panel {
 public:
  Canvas() : Panel("Canvas") {}

 protected:
  // Children are measured without limits because they are placed freely, and the canvas itself
  // asks for no room. It gets its size from Width and Height or from being stretched by its
  // parent.
  QSizeF MeasureContent(QSizeF, const Environment& env) override {
    for (auto& c : m_children) c->Measure(QSizeF(kInf, kInf), env);
    return QSizeF(0, 0);
  }
  void ArrangeContent(const QRectF& box) override {
    for (auto& c : m_children) {
      const QSizeF s = c->DesiredSize();
      double x = box.left(), y = box.top();
      // Left wins over Right and Top over Bottom; with neither set the child sits at the left or
      // top edge. The size includes the child's margins: with the right edge at 100, Canvas.Right
      // 10 and a width of 30, the child starts at x = 60.
      if (c->m_canvasLeft) x = box.left() + *c->m_canvasLeft;
      else if (c->m_canvasRight) x = box.right() - *c->m_canvasRight - s.width();
      if (c->m_canvasTop) y = box.top() + *c->m_canvasTop;
      else if (c->m_canvasBottom) y = box.bottom() - *c->m_canvasBottom - s.height();
      c->Arrange(QRectF(x, y, s.width(), s.height()));
    }
  }
};

// One row or column of a grid: Auto, a pixel size or a star weight.
struct GridDefinition {
  // The kind decides how value is read: pixels for Pixel, a share of the spare room for Star, and
  // nothing for Auto. The defaults describe a single "*" track without limits.
  enum Kind { Auto, Pixel, Star } kind = Star;
  double value = 1;
  double min = 0, max = kInf;
};

// Reads the attributes of one RowDefinition or ColumnDefinition. It is an Element just so that the
// parser's ApplyAttributes can fill it; it never joins the tree, and the parser copies def into
// the grid. Since it does not pass names on to Element, a Margin or Name here is an error.
class Definition : public Element {
 public:
  Definition(QString type, bool column) : Element(std::move(type)), m_isColumn(column) {}
  bool SetAttribute(const QString& name, const QString& value, QString& error) override {
    const QString size = m_isColumn ? "Width" : "Height";
    auto bad = [&] {
      error = QString("bad value '%1' for %2 of %3").arg(value, name, m_type);
      return false;
    };
    if (name == size) {
      const QString v = value.trimmed();
      if (v.compare("Auto", Qt::CaseInsensitive) == 0) {
        def.kind = GridDefinition::Auto;
      } else if (v.endsWith('*')) {
        def.kind = GridDefinition::Star;
        // A bare "*" has weight 1. Otherwise the star is cut off and the rest must be a number of
        // at least 0, so "2*" gives weight 2.
        def.value = 1;
        if (v.size() > 1 && (!ParseNumber(v.chopped(1), def.value) || def.value < 0)) return bad();
      } else {
        def.kind = GridDefinition::Pixel;
        if (!ParseNumber(v, def.value) || def.value < 0) return bad();
      }
      return true;
    }
    if (name == "Min" + size) return ParseNumber(value, def.min) || bad();
    if (name == "Max" + size) return ParseNumber(value, def.max) || bad();
    error = QString("unknown attribute %1 of %2").arg(name, m_type);
    return false;
  }
  GridDefinition def;

 private:
  bool m_isColumn;
};

class Grid : public Panel {
 public:
  Grid() : Panel("Grid") {}
  // Filled by the parser in document order, and the index in these lists is the number that
  // Grid.Row and Grid.Column refer to. They stay as declared; the layout works on the copies that
  // Prepare makes.
  std::vector<GridDefinition> rows, columns;

 protected:
  // Finds the size of each track from the children and ignores the offered room, so star tracks
  // are measured by their content as well. The room really given is shared out in ArrangeContent.
  // Prepare must come first, because the row and column lookups read its lists.
  QSizeF MeasureContent(QSizeF, const Environment& env) override {
    Prepare();
    for (auto& c : m_children) {
      const double aw = FixedSpan(m_columnDefs, ColumnOf(*c), c->m_columnSpan);
      const double ah = FixedSpan(m_rowDefs, RowOf(*c), c->m_rowSpan);
      c->Measure(QSizeF(aw, ah), env);
    }
    m_colSizes = SizesFor(m_columnDefs, true);
    m_rowSizes = SizesFor(m_rowDefs, false);
    double w = 0, h = 0;
    for (double s : m_colSizes) w += s;
    for (double s : m_rowSizes) h += s;
    return QSizeF(w, h);
  }
  void ArrangeContent(const QRectF& box) override {
    // Starts from the sizes the measure pass stored. Distribute takes its own copy of them, so
    // arranging again with another box does not build on an earlier result.
    std::vector<double> cols = Distribute(m_columnDefs, m_colSizes, box.width());
    std::vector<double> rows = Distribute(m_rowDefs, m_rowSizes, box.height());
    for (auto& c : m_children) {
      const int col = ColumnOf(*c), row = RowOf(*c);
      double x = box.left(), y = box.top(), w = 0, h = 0;
      for (int i = 0; i < col; ++i) x += cols[i];
      for (int i = 0; i < row; ++i) y += rows[i];
      // The end of the span is capped at the last track, so a ColumnSpan that reaches beyond the
      // grid covers the columns that exist.
      for (int i = col; i < std::min<int>(col + c->m_columnSpan, static_cast<int>(cols.size())); ++i) w += cols[i];
      for (int i = row; i < std::min<int>(row + c->m_rowSpan, static_cast<int>(rows.size())); ++i) h += rows[i];
      c->Arrange(QRectF(x, y, w, h));
    }
  }

 private:
  void Prepare() {
    // A grid without definitions acts as if it had one "*" track in that direction. This also
    // keeps the lists from being empty, which the lookups below need.
    m_columnDefs = columns.empty() ? std::vector<GridDefinition>(1) : columns;
    m_rowDefs = rows.empty() ? std::vector<GridDefinition>(1) : rows;
  }
  // An index beyond the last track falls back to the last one: Grid.Column 5 in a grid of three
  // columns means column 2.
  int ColumnOf(const Element& e) const { return std::min<int>(e.m_column, static_cast<int>(m_columnDefs.size()) - 1); }
  int RowOf(const Element& e) const { return std::min<int>(e.m_row, static_cast<int>(m_rowDefs.size()) - 1); }

  // The room a child can be offered before the tracks are measured. It is a known sum when all the
  // spanned tracks are in pixels, so 20 and 30 give 50; a single Auto or star track makes it
  // unlimited, because its size still depends on the content.
  static double FixedSpan(const std::vector<GridDefinition>& defs, int first, int span) {
    double total = 0;
    for (int i = first; i < std::min<int>(first + span, static_cast<int>(defs.size())); ++i) {
      if (defs[i].kind != GridDefinition::Pixel) return kInf;
      total += defs[i].value;
    }
    return total;
  }

  // Measured sizes: pixel rows keep their size, Auto and star rows take their content.
  std::vector<double> SizesFor(const std::vector<GridDefinition>& defs, bool columns) const {
    std::vector<double> sizes(defs.size(), 0.0);
    for (size_t i = 0; i < defs.size(); ++i) {
      if (defs[i].kind == GridDefinition::Pixel) sizes[i] = defs[i].value;
    }
    // Single-span children first, then spanning ones take what the spanned rows still lack.
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& c : m_children) {
        const int first = columns ? ColumnOf(*c) : RowOf(*c);
        // first is already within the list, so the cut span is at least 1 and the loop below stays
        // inside sizes.
        const int span = std::min<int>(columns ? c->m_columnSpan : c->m_rowSpan, static_cast<int>(defs.size()) - first);
        // Pass 0 handles children in a single track and pass 1 the spanning ones. A spanning child
        // can thus use what the others already claimed, whatever their order in the markup.
        if ((pass == 0) != (span == 1)) continue;
        const double want = columns ? c->DesiredSize().width() : c->DesiredSize().height();
        double have = 0;
        int lastFlexible = -1;
        for (int i = first; i < first + span; ++i) {
          have += sizes[i];
          if (defs[i].kind != GridDefinition::Pixel) lastFlexible = i;
        }
        // The whole shortfall goes to the last spanned track that is not in pixels. Two Auto
        // columns of 20 and 30 under a child that wants 70 become 20 and 50. If all the spanned
        // tracks are in pixels nothing grows, and the child has to live with their size.
        if (lastFlexible >= 0 && want > have) sizes[lastFlexible] += want - have;
      }
    }
    // The limits come last, after all children have had their say, and hold for pixel tracks too.
    // A maximum can therefore leave a track smaller than its content.
    for (size_t i = 0; i < defs.size(); ++i) sizes[i] = std::clamp(sizes[i], defs[i].min, std::max(defs[i].min, defs[i].max));
    return sizes;
  }

  // Final sizes: room beyond the measured total goes to the star rows by weight; a shortfall is
  // taken from them the same way.
  static std::vector<double> Distribute(const std::vector<GridDefinition>& defs, std::vector<double> sizes, double total) {
    // Star weights share the spare room, not the final size. With a total of 100, an Auto track of
    // 20 and "*" and "2*" tracks measured at 10 each, 60 is left for a weight of 3: the star
    // tracks get 20 and 40 more and end at 30 and 50.
    double used = 0, weight = 0;
    for (size_t i = 0; i < defs.size(); ++i) {
      used += sizes[i];
      if (defs[i].kind == GridDefinition::Star) weight += defs[i].value;
    }
    const double extra = total - used;
    // Without star weight there is nothing to divide by, so the sizes stay as measured and spare
    // room remains empty at the end. Under a shortfall extra is negative, and the lower bound of 0
    // keeps a track from turning inside out.
    if (weight > 0 && std::isfinite(extra)) {
      for (size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].kind == GridDefinition::Star) sizes[i] = std::max(0.0, sizes[i] + extra * defs[i].value / weight);
      }
    }
    return sizes;
  }

  std::vector<GridDefinition> m_columnDefs, m_rowDefs;
  std::vector<double> m_colSizes, m_rowSizes;
};

class Border : public Element {
 public:
  Border() : Element("Border") {}
  // A border holds one child at most. The parser asks before it reads a child, so the answer
  // changes from true to false once the first has been added.
  bool AcceptsChildren() const override { return m_children.empty(); }
  bool SetAttribute(const QString& name, const QString& value, QString& error) override {
    auto bad = [&] {
      error = QString("bad value '%1' for %2 of Border").arg(value, name);
      return false;
    };
    if (name == "Background") {
      // Starting from a fresh Brush drops a former gradient with its stops, so the colour alone
      // counts.
      m_background = Brush{};
      return ParseColor(value, m_background.color) || bad();
    }
    if (name == "BorderBrush") {
      m_borderBrush = Brush{};
      return ParseColor(value, m_borderBrush.color) || bad();
    }
    if (name == "BorderThickness") return ParseThickness(value, m_thickness) || bad();
    if (name == "Padding") return ParseThickness(value, m_padding) || bad();
    return Element::SetAttribute(name, value, error);
  }
  bool SetBrushProperty(const QString& property, const Brush& brush) override {
    if (property == "Background") m_background = brush;
    else if (property == "BorderBrush") m_borderBrush = brush;
    else return false;
    return true;
  }

 protected:
  // The distance from the outer edge to the child. Measuring adds it to the child's size and
  // arranging takes it off the box, so both must use this same sum.
  QMarginsF Inset() const { return m_thickness + m_padding; }
  QSizeF MeasureContent(QSizeF available, const Environment& env) override {
    const QMarginsF in = Inset();
    QSizeF child(0, 0);
    if (!m_children.empty()) {
      child = m_children.front()->Measure(
          Max0(QSizeF(available.width() - in.left() - in.right(), available.height() - in.top() - in.bottom())), env);
    }
    return QSizeF(child.width() + in.left() + in.right(), child.height() + in.top() + in.bottom());
  }
  void ArrangeContent(const QRectF& box) override {
    if (!m_children.empty()) m_children.front()->Arrange(box.marginsRemoved(Inset()));
  }
  void RenderContent(QPainter& painter, const Environment& env) const override {
    if (m_background.IsSet()) painter.fillRect(m_rect, m_background.ToQBrush(m_rect));
    if (m_borderBrush.IsSet()) {
      const QBrush b = m_borderBrush.ToQBrush(m_rect);
      const QRectF r = m_rect;
      // The sides are filled strips inside the rectangle, not pen strokes, so each can have its
      // own thickness and falls on whole pixels when the thickness is whole. They share one brush
      // made for the full rectangle, so a gradient runs on from side to side.
      if (m_thickness.top() > 0) painter.fillRect(QRectF(r.left(), r.top(), r.width(), m_thickness.top()), b);
      if (m_thickness.bottom() > 0) painter.fillRect(QRectF(r.left(), r.bottom() - m_thickness.bottom(), r.width(), m_thickness.bottom()), b);
      if (m_thickness.left() > 0) painter.fillRect(QRectF(r.left(), r.top(), m_thickness.left(), r.height()), b);
      if (m_thickness.right() > 0) painter.fillRect(QRectF(r.right() - m_thickness.right(), r.top(), m_thickness.right(), r.height()), b);
    }
    Element::RenderContent(painter, env);
  }

 private:
  Brush m_background, m_borderBrush;
  QMarginsF m_thickness, m_padding;
};

// ---------------------------------------------------------------------------------------------
// Text

class TextBlock : public Element {
 public:
  struct Inline {
    bool lineBreak = false;
    QString text;
    TextStyle style;
    bool raised = false;  // BaselineAlignment Top / Superscript: the run's top meets the line's top
  };

  TextBlock() : Element("TextBlock") {}

  bool SetAttribute(const QString& name, const QString& value, QString& error) override {
    if (name == "Text") {
      // The Text attribute becomes an inline like any other. The parser applies attributes before
      // it reads the content, so this text comes first and the content of the element follows it.
      Inline in;
      in.text = value;
      m_inlines.push_back(in);
      return true;
    }
    if (name == "TextAlignment") {
      const QString v = value.trimmed();
      if (v == "Left") m_align = Qt::AlignLeft;
      else if (v == "Right") m_align = Qt::AlignRight;
      else if (v == "Center") m_align = Qt::AlignHCenter;
      else {
        error = QString("bad value '%1' for TextAlignment").arg(value);
        return false;
      }
      return true;
    }
    if (name == "Padding") {
      if (!ParseThickness(value, m_padding)) {
        error = QString("bad value '%1' for Padding of TextBlock").arg(value);
        return false;
      }
      return true;
    }
    if (name == "Background") {
      if (!ParseColor(value, m_background)) {
        error = QString("bad colour '%1' for Background of TextBlock").arg(value);
        return false;
      }
      return true;
    }
    return Element::SetAttribute(name, value, error);
  }
  // The text is kept with all its blanks. Whether a blank survives depends on its neighbours,
  // which are not known until the element is complete and NormalizeWhitespace runs.
  bool AddText(const QString& text, QString&) override {
    Inline in;
    in.text = text;
    m_inlines.push_back(in);
    return true;
  }
  void AddInline(Inline in) { m_inlines.push_back(std::move(in)); }
  QString Text() const override {
    QString out;
    for (const auto& in : m_inlines) out += in.lineBreak ? QString("\n") : in.text;
    return out;
  }

  // XAML whitespace: runs of blanks become one blank, and none survives at the start or end of
  // the block or next to a line break.
  void NormalizeWhitespace() {
    // The flag carries over from one inline to the next, so blanks on both sides of a Run's border
    // also become one. The text "  a  b " followed by a Run " c" gives "a b " and "c". Leading
    // blanks vanish because the flag starts as true and is set again after a line break.
    bool lastWasSpace = true;  // the start of the block swallows blanks
    for (auto& in : m_inlines) {
      if (in.lineBreak) {
        lastWasSpace = true;
        continue;
      }
      QString out;
      for (QChar ch : in.text) {
        if (ch.isSpace()) {
          if (!lastWasSpace) out += ' ';
          lastWasSpace = true;
        } else {
          out += ch;
          lastWasSpace = false;
        }
      }
      in.text = out;
    }
    // Trailing blanks before a break or the end.
    bool atLineEnd = true;
    // The second pass runs backwards because whether a blank is the last of its line depends on
    // what follows it. An inline that ends up empty leaves the flag set, so the blanks of the
    // inline before it are trimmed too.
    for (auto it = m_inlines.rbegin(); it != m_inlines.rend(); ++it) {
      if (it->lineBreak) {
        atLineEnd = true;
        continue;
      }
      if (atLineEnd) {
        while (it->text.endsWith(' ')) it->text.chop(1);
        if (!it->text.isEmpty()) atLineEnd = false;
      }
    }
  }

 protected:
  struct Segment {
    QString text;
    QFont font;
    QColor color;
    bool raised;
  };
  // width is the exact sum of the text widths, while ascent and height are rounded up to whole
  // pixels.
  struct Line {
    std::vector<Segment> segments;
    double width = 0, ascent = 0, height = 0;
  };

  // Builds the lines with their fonts, colours and sizes. Measuring and painting both call it, so
  // they agree as long as the same environment is passed. Lines end at a LineBreak alone: text is
  // not wrapped to the room available.
  std::vector<Line> Layout(const Environment& env) const {
    const QFont base = ResolveFont(env);
    const QColor fg = ResolveForeground(env);
    std::vector<Line> lines(1);
    for (const auto& in : m_inlines) {
      if (in.lineBreak) {
        lines.emplace_back();
        continue;
      }
      if (in.text.isEmpty()) continue;
      QFont f = base;
      // What the run sets itself goes over the font already resolved for the block; what it leaves
      // open keeps the block's value.
      if (in.style.fontSize) f.setPixelSize(std::max(1, static_cast<int>(std::lround(*in.style.fontSize))));
      if (in.style.bold) f.setBold(*in.style.bold);
      if (in.style.italic) f.setItalic(*in.style.italic);
      if (in.style.fontFamily) f.setFamily(*in.style.fontFamily);
      lines.back().segments.push_back({in.text, f, in.style.foreground.value_or(fg), in.raised});
    }
    const QFontMetricsF baseMetrics(base);
    for (auto& line : lines) {
      double ascent = 0, descent = 0, raisedHeight = 0;
      bool any = false;
      for (const auto& s : line.segments) {
        const QFontMetricsF fm(s.font);
        line.width += fm.horizontalAdvance(s.text);
        // A raised run hangs from the top of the line, so it must not push the baseline down. It
        // just makes the line higher if it is taller than the rest.
        if (s.raised) {
          raisedHeight = std::max(raisedHeight, fm.height());
        } else {
          ascent = std::max(ascent, fm.ascent());
          descent = std::max(descent, fm.descent());
          any = true;
        }
      }
      // An empty line, or one with nothing but raised runs, takes the ascent and descent of the
      // block's own font. Two line breaks in a row therefore leave a blank line of normal height.
      if (!any) {
        ascent = baseMetrics.ascent();
        descent = baseMetrics.descent();
      }
      // Ascent and descent are rounded up separately, so baselines are whole pixels below the
      // line's top and nothing is cut. An ascent of 10.2 and a descent of 2.6 give 11 + 3 = 14.
      line.ascent = std::ceil(ascent);
      line.height = std::max(std::ceil(ascent) + std::ceil(descent), std::ceil(raisedHeight));
    }
    return lines;
  }

  QSizeF MeasureContent(QSizeF, const Environment& env) override {
    double w = 0, h = 0;
    for (const auto& line : Layout(env)) {
      w = std::max(w, line.width);
      h += line.height;
    }
    // Rounded up, because a width even a fraction below the text's would be too narrow to hold it.
    return QSizeF(std::ceil(w) + m_padding.left() + m_padding.right(), h + m_padding.top() + m_padding.bottom());
  }

  void RenderContent(QPainter& painter, const Environment& env) const override {
    if (m_background.isValid()) painter.fillRect(m_rect, m_background);
    const QRectF box = m_rect.marginsRemoved(m_padding);
    double y = box.top();
    for (const auto& line : Layout(env)) {
      double x = box.left();
      if (m_align == Qt::AlignRight) x = box.right() - line.width;
      else if (m_align == Qt::AlignHCenter) x = box.left() + (box.width() - line.width) / 2;
      for (const auto& s : line.segments) {
        const QFontMetricsF fm(s.font);
        painter.setFont(s.font);
        painter.setPen(s.color);
        // An ordinary run stands on the line's common baseline. A raised one gets a baseline of
        // its own, its font's ascent below the line's top, so that its top meets the top of the
        // line.
        const double baseline = s.raised ? y + fm.ascent() : y + line.ascent;
        painter.drawText(QPointF(x, baseline), s.text);
        x += fm.horizontalAdvance(s.text);
      }
      y += line.height;
    }
  }

 private:
  std::vector<Inline> m_inlines;
  Qt::Alignment m_align = Qt::AlignLeft;
  QMarginsF m_padding;
  QColor m_background;
};

// ---------------------------------------------------------------------------------------------
// Image and shapes

class Image : public Element {
 public:
  Image() : Element("Image") {}
  // Kept apart from SetAttribute because loading needs the environment; the parser sends Source
  // here. A missing loader gives a null image and so ends in the same error as an unknown source,
  // which fails the parse.
  bool SetSource(const QString& source, const Environment& env, QString& error) {
    m_image = env.loadImage ? env.loadImage(source.trimmed()) : QImage();
    if (m_image.isNull()) {
      error = QString("image not found: %1").arg(source);
      return false;
    }
    return true;
  }

 protected:
  // An unlimited direction does not force any shrinking. A 200 x 100 image with 100 of width and
  // unlimited height becomes 100 x 50.
  QSizeF MeasureContent(QSizeF available, const Environment&) override {
    QSizeF s = m_image.size();
    // Images keep their own size; they shrink to fit a box given to them, never grow.
    if (s.width() > available.width() || s.height() > available.height()) {
      s = s.scaled(available, Qt::KeepAspectRatio);
    }
    return s;
  }
  void RenderContent(QPainter& painter, const Environment&) const override {
    QSizeF s = m_image.size();
    // The final rectangle can differ from the room offered when measuring, so the size is fitted
    // again here by the same rule.
    if (s.width() > m_rect.width() || s.height() > m_rect.height()) s = s.scaled(m_rect.size(), Qt::KeepAspectRatio);
    // The image is centred, and the offset is rounded down so that an unscaled image stays on
    // whole pixels and sharp: 16 pixels in a width of 21 leave 5, and the image starts at 2
    // instead of 2.5.
    const QRectF target(m_rect.left() + std::floor((m_rect.width() - s.width()) / 2),
                        m_rect.top() + std::floor((m_rect.height() - s.height()) / 2), s.width(), s.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, m_image);
  }

 private:
  QImage m_image;
};

// Common base of the shapes: it holds the fill and the stroke and leaves the painting to the
// derived class. A shape has no natural size, so it shows when it has a Width and Height or is
// stretched by its parent.
class Shape : public Element {
 public:
  using Element::Element;
  bool SetAttribute(const QString& name, const QString& value, QString& error) override {
    auto bad = [&] {
      error = QString("bad value '%1' for %2 of %3").arg(value, name, m_type);
      return false;
    };
    if (name == "Fill") {
      m_fill = Brush{};
      return ParseColor(value, m_fill.color) || bad();
    }
    if (name == "Stroke") {
      m_stroke = Brush{};
      return ParseColor(value, m_stroke.color) || bad();
    }
    if (name == "StrokeThickness") return (ParseNumber(value, m_strokeThickness) && m_strokeThickness >= 0) || bad();
    return Element::SetAttribute(name, value, error);
  }
  bool SetBrushProperty(const QString& property, const Brush& brush) override {
    if (property == "Fill") m_fill = brush;
    else if (property == "Stroke") m_stroke = brush;
    else return false;
    return true;
  }

 protected:
  Brush m_fill, m_stroke;
  double m_strokeThickness = 1;
};

class Rectangle : public Shape {
 public:
  Rectangle() : Shape("Rectangle") {}

 protected:
  void RenderContent(QPainter& painter, const Environment&) const override {
    const QRectF r = m_rect;
    if (m_fill.IsSet()) painter.fillRect(r, m_fill.ToQBrush(r));
    if (m_stroke.IsSet() && m_strokeThickness > 0) {
      const QBrush b = m_stroke.ToQBrush(r);
      // The stroke lies wholly inside the rectangle and is capped at half the shorter side, so
      // that opposite strips cannot reach past each other. A thickness of 3 on a 10 x 4 rectangle
      // is drawn as 2.
      const double t = std::min({m_strokeThickness, r.width() / 2, r.height() / 2});
      painter.fillRect(QRectF(r.left(), r.top(), r.width(), t), b);
      painter.fillRect(QRectF(r.left(), r.bottom() - t, r.width(), t), b);
      painter.fillRect(QRectF(r.left(), r.top(), t, r.height()), b);
      painter.fillRect(QRectF(r.right() - t, r.top(), t, r.height()), b);
    }
  }
};

class Ellipse : public Shape {
 public:
  Ellipse() : Shape("Ellipse") {}

 protected:
  void RenderContent(QPainter& painter, const Environment&) const override {
    const bool stroked = m_stroke.IsSet() && m_strokeThickness > 0;
    // A pen is centred on the outline, so half of it would fall outside. Moving the outline in by
    // half the thickness keeps the stroke within the rectangle: a thickness of 4 moves it in by 2.
    const double inset = stroked ? m_strokeThickness / 2 : 0;
    const QRectF r = m_rect.adjusted(inset, inset, -inset, -inset);
    // Antialiasing, pen and brush must not leak into the elements painted next, whose edges rely
    // on exact pixels.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(m_fill.IsSet() ? m_fill.ToQBrush(m_rect) : QBrush(Qt::NoBrush));
    painter.setPen(stroked ? QPen(m_stroke.ToQBrush(m_rect), m_strokeThickness) : QPen(Qt::NoPen));
    painter.drawEllipse(r);
    painter.restore();
  }
};

// ---------------------------------------------------------------------------------------------
// Parser

class Parser {
 public:
  // The environment is held by reference and must outlive the parser.
  Parser(const QString& text, const Environment& env) : m_reader(text), m_env(env) {
    m_reader.setNamespaceProcessing(false);  // "x:Name" is read as it is written
  }

  // Returns the root, or null with error filled. The loop goes on after the root has been read, so
  // a second root or text after it is noticed.
  std::unique_ptr<Element> Run(QString& error) {
    std::unique_ptr<Element> root;
    while (!m_reader.atEnd()) {
      const auto token = m_reader.readNext();
      if (token == QXmlStreamReader::StartElement) {
        if (root) return Fail(error, "more than one root element");
        root = ParseElement();
        if (!root) break;
      } else if (token == QXmlStreamReader::Characters && !Blank()) {
        return Fail(error, QString("text outside the root element: '%1'").arg(m_reader.text().toString().trimmed()));
      }
    }
    // Covers malformed XML and also the parser's own complaints, since Error raises them in the
    // reader. That is how these messages get their line and column.
    if (m_reader.hasError()) {
      error = QString("%1 (line %2, column %3)").arg(m_reader.errorString()).arg(m_reader.lineNumber()).arg(m_reader.columnNumber());
      return nullptr;
    }
    if (!m_error.isEmpty()) {
      error = m_error;
      return nullptr;
    }
    if (!root) {
      error = "no element";
      return nullptr;
    }
    return root;
  }

 private:
  std::unique_ptr<Element> Fail(QString& error, const QString& why) {
    error = why;
    return nullptr;
  }
  // Raising the error makes the reader report its end, so the reading loops of all the callers
  // stop. The null result turns into an empty element pointer; functions that return bool write
  // "Error(...), false" instead.
  std::nullptr_t Error(const QString& why) {
    if (m_error.isEmpty()) m_error = why;
    m_reader.raiseError(why);
    return nullptr;
  }

  // Names must match exactly, including case. A new kind of element needs a line here before the
  // markup can use it; null makes the caller report an unknown element.
  static std::unique_ptr<Element> Create(const QString& type) {
    if (type == "StackPanel") return std::make_unique<StackPanel>();
    if (type == "Grid") return std::make_unique<Grid>();
    if (type == "Canvas") return std::make_unique<Canvas>();
    if (type == "Border") return std::make_unique<Border>();
    if (type == "TextBlock") return std::make_unique<TextBlock>();
    if (type == "Image") return std::make_unique<Image>();
    if (type == "Rectangle") return std::make_unique<Rectangle>();
    if (type == "Ellipse") return std::make_unique<Ellipse>();
    return nullptr;
  }

  bool ApplyAttributes(Element& e) {
    for (const auto& a : m_reader.attributes()) {
      const QString name = a.qualifiedName().toString();
      const QString value = a.value().toString();
      QString why;
      bool ok;
      // The cast holds because the type name "Image" is given by the Image class, which Create
      // makes for that name.
      if (name == "Source" && e.Type() == "Image") ok = static_cast<Image&>(e).SetSource(value, m_env, why);
      else ok = e.SetAttribute(name, value, why);
      if (!ok) {
        Error(why);
        return false;
      }
    }
    return true;
  }

  // At a StartElement: reads the element and everything inside it.
  std::unique_ptr<Element> ParseElement() {
    // Counts the depth on entry and gives it back on every return, including the early ones on
    // errors. The limit bounds the recursion: with 64 allowed, the 65th nested element is refused.
    struct Depth {
      int& d;
      explicit Depth(int& depth) : d(++depth) {}
      ~Depth() { --d; }
    } depth(m_depth);
    if (m_depth > kMaxDepth) return Error("elements nested too deeply");
    const QString type = m_reader.qualifiedName().toString();
    std::unique_ptr<Element> element = Create(type);
    if (!element) return Error(QString("unknown element %1").arg(type));
    if (!ApplyAttributes(*element)) return nullptr;
    auto* text = dynamic_cast<TextBlock*>(element.get());
    while (!m_reader.atEnd()) {
      const auto token = m_reader.readNext();
      // This is the element's own end tag, because each branch below reads a child up to and
      // including its end before it returns.
      if (token == QXmlStreamReader::EndElement) break;
      if (token == QXmlStreamReader::Characters) {
        QString why;
        if (!element->AddText(m_reader.text().toString(), why)) return Error(why);
        continue;
      }
      if (token != QXmlStreamReader::StartElement) continue;
      const QString child = m_reader.qualifiedName().toString();
      // A child named after its owner and a dot is a property, not an element: within Grid,
      // "Grid.RowDefinitions" is passed on as "RowDefinitions".
      if (child.startsWith(type + ".")) {
        if (!ParseProperty(*element, child.mid(type.size() + 1))) return nullptr;
      } else if (text && (child == "Run" || child == "LineBreak")) {
        if (!ParseInline(*text, child)) return nullptr;
      } else {
        if (!element->AcceptsChildren()) return Error(QString("%1 cannot hold %2").arg(type, child));
        std::unique_ptr<Element> c = ParseElement();
        if (!c) return nullptr;
        element->AddChild(std::move(c));
      }
    }
    if (m_reader.hasError()) return nullptr;
    // Must wait until all inlines are in, as a blank at the end of one may be followed by text in
    // the next.
    if (text) text->NormalizeWhitespace();
    return element;
  }

  bool ParseInline(TextBlock& block, const QString& kind) {
    TextBlock::Inline in;
    if (kind == "LineBreak") {
      if (!m_reader.attributes().isEmpty()) return Error("LineBreak takes no attributes"), false;
      in.lineBreak = true;
      if (!SkipEmpty("LineBreak")) return false;
      block.AddInline(in);
      return true;
    }
    // A Run reads its text properties through a scratch element so that the rules match.
    Element scratch("Run");
    for (const auto& a : m_reader.attributes()) {
      const QString name = a.qualifiedName().toString();
      const QString value = a.value().toString();
      // The attribute and the content of a Run add up, with the attribute first.
      if (name == "Text") {
        in.text += value;
        continue;
      }
      if (name == "BaselineAlignment") {
        const QString v = value.trimmed();
        if (v == "Top" || v == "Superscript" || v == "TextTop") in.raised = true;
        else if (v != "Baseline") return Error(QString("bad value '%1' for BaselineAlignment").arg(value)), false;
        continue;
      }
      // The scratch element would also accept a Margin or a Width, which a Run cannot honour, so
      // the names are checked before it sees them.
      if (name != "Foreground" && name != "FontSize" && name != "FontWeight" && name != "FontStyle" && name != "FontFamily") {
        return Error(QString("unknown attribute %1 of Run").arg(name)), false;
      }
      QString why;
      if (!scratch.SetAttribute(name, value, why)) return Error(why), false;
    }
    // Properties the Run did not set stay empty here, and Layout then takes them from the block.
    in.style = scratch.m_style;
    while (!m_reader.atEnd()) {
      const auto token = m_reader.readNext();
      if (token == QXmlStreamReader::EndElement) break;
      if (token == QXmlStreamReader::Characters) in.text += m_reader.text().toString();
      else if (token == QXmlStreamReader::StartElement) return Error("Run holds text only"), false;
    }
    block.AddInline(in);
    return !m_reader.hasError();
  }

  // Reads up to the end tag and leaves the reader there, so the caller's loop does not take it for
  // its own. Blanks and comments inside are allowed.
  bool SkipEmpty(const QString& what) {
    while (!m_reader.atEnd()) {
      const auto token = m_reader.readNext();
      if (token == QXmlStreamReader::EndElement) return true;
      if (token == QXmlStreamReader::StartElement || (token == QXmlStreamReader::Characters && !Blank())) {
        return Error(QString("%1 must be empty").arg(what)), false;
      }
    }
    return false;
  }

  // Property elements: Grid.RowDefinitions, Grid.ColumnDefinitions and brushes.
  bool ParseProperty(Element& owner, const QString& property) {
    if (!m_reader.attributes().isEmpty()) return Error("property elements take no attributes"), false;
    auto* grid = dynamic_cast<Grid*>(&owner);
    const bool rowDefs = property == "RowDefinitions", colDefs = property == "ColumnDefinitions";
    if ((rowDefs || colDefs) && !grid) return Error(QString("%1 has no %2").arg(owner.Type(), property)), false;
    bool haveBrush = false;
    while (!m_reader.atEnd()) {
      const auto token = m_reader.readNext();
      if (token == QXmlStreamReader::EndElement) return true;
      if (token == QXmlStreamReader::Characters && !Blank()) return Error("unexpected text in a property element"), false;
      if (token != QXmlStreamReader::StartElement) continue;
      const QString name = m_reader.qualifiedName().toString();
      if (rowDefs || colDefs) {
        const QString expected = rowDefs ? "RowDefinition" : "ColumnDefinition";
        if (name != expected) return Error(QString("%1 holds %2 only").arg(property, expected)), false;
        Definition def(expected, colDefs);
        // The order matters: the attributes belong to the current start tag and are gone once
        // SkipEmpty moves the reader on.
        if (!ApplyAttributes(def) || !SkipEmpty(expected)) return false;
        (rowDefs ? grid->rows : grid->columns).push_back(def.def);
        continue;
      }
      if (haveBrush) return Error(QString("%1.%2 holds one brush").arg(owner.Type(), property)), false;
      Brush brush;
      if (!ParseBrush(name, brush)) return false;
      // The owner decides whether it has such a brush property, for instance Fill on a Rectangle;
      // a refusal becomes an error here.
      if (!owner.SetBrushProperty(property, brush)) return Error(QString("%1 has no property %2").arg(owner.Type(), property)), false;
      haveBrush = true;
    }
    return false;
  }

  // Called at the brush's start tag and returns at its end tag. An attribute that is not expected
  // is an error, as elsewhere in the parser.
  bool ParseBrush(const QString& kind, Brush& brush) {
    if (kind == "SolidColorBrush") {
      for (const auto& a : m_reader.attributes()) {
        if (a.qualifiedName() != QLatin1String("Color") || !ParseColor(a.value().toString(), brush.color)) {
          return Error("SolidColorBrush takes one Color"), false;
        }
      }
      return SkipEmpty(kind);
    }
    if (kind != "LinearGradientBrush") return Error(QString("unknown brush %1").arg(kind)), false;
    brush.gradient = true;
    for (const auto& a : m_reader.attributes()) {
      const QString name = a.qualifiedName().toString();
      QPointF p;
      if ((name != "StartPoint" && name != "EndPoint") || !ParsePoint(a.value().toString(), p)) {
        return Error(QString("bad attribute %1 of LinearGradientBrush").arg(name)), false;
      }
      (name == "StartPoint" ? brush.start : brush.end) = p;
    }
    while (!m_reader.atEnd()) {
      const auto token = m_reader.readNext();
      if (token == QXmlStreamReader::EndElement) return true;
      if (token == QXmlStreamReader::Characters && !Blank()) return Error("unexpected text in a brush"), false;
      if (token != QXmlStreamReader::StartElement) continue;
      if (m_reader.qualifiedName() != QLatin1String("GradientStop")) return Error("LinearGradientBrush holds GradientStops only"), false;
      QColor color;
      // A stop without an Offset sits at 0. The Color has no default and must be given.
      double offset = 0;
      bool haveColor = false;
      for (const auto& a : m_reader.attributes()) {
        const QString name = a.qualifiedName().toString();
        if (name == "Color" && ParseColor(a.value().toString(), color)) haveColor = true;
        else if (!(name == "Offset" && ParseNumber(a.value().toString(), offset))) {
          return Error(QString("bad attribute %1 of GradientStop").arg(name)), false;
        }
      }
      if (!haveColor) return Error("GradientStop without a Color"), false;
      brush.stops.emplace_back(offset, color);
      if (!SkipEmpty("GradientStop")) return false;
    }
    return false;
  }

  // Blank text between elements; tabs and line ends arrive as character references.
  bool Blank() const { return m_reader.text().trimmed().isEmpty(); }

  static constexpr int kMaxDepth = 64;
  QXmlStreamReader m_reader;
  const Environment& m_env;
  // Keeps the first complaint, in case a later one is raised while the calls unwind.
  QString m_error;
  int m_depth = 0;
};

}  // namespace markup

// ---------------------------------------------------------------------------------------------

namespace markup {

Context::Context() {
  // The size is set in pixels, not points, so text measures do not follow the screen's resolution.
  m_env.defaultFont = QFont("Liberation Sans");
  m_env.defaultFont.setPixelSize(11);
  m_env.loadImage = [](const QString& source) { return toolkit::LoadImageSource(source); };
  m_onError = [](const QString& error) { qWarning("markup: %s", qPrintable(error)); };
}

std::unique_ptr<Element> Context::Parse(const QString& text) {
  // Line ends and tabs inside attribute values stay what they are (a tooltip's line break);
  // between elements and in text they are blanks either way.
  QString prepared = text;
  // An XML reader turns raw line ends and tabs in attribute values into blanks, but keeps those
  // written as character references. Carriage returns go first, so that a Windows line end yields
  // one "&#10;" and not two breaks.
  prepared.replace('\r', QString()).replace('\n', "&#10;").replace('\t', "&#9;");
  QString error;
  std::unique_ptr<Element> root = Parser(prepared, m_env).Run(error);
  if (root) {
    // A success clears the error and arms the report again. Until then repeated failures call the
    // handler once, while m_lastError follows the latest failure.
    m_lastError.clear();
    m_errorReported = false;
    return root;
  }
  m_lastError = error;
  if (!m_errorReported) {
    m_errorReported = true;
    if (m_onError) m_onError(error);
  }
  return nullptr;
}

// Repeats the whole layout on each call, so changes to the tree or the rectangle take effect
// without further steps. The order is fixed: Arrange needs the sizes from Measure, and painting
// needs the rectangles from Arrange. Saving the painter shields the caller from the fonts, pens
// and hints set on the way.
void Context::Render(QPainter& painter, Element& root, const QRectF& rect) {
  root.Measure(rect.size(), m_env);
  root.Arrange(rect);
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  root.Render(painter, m_env);
  painter.restore();
}

namespace {

class ToolTipFilter : public QObject {
 public:
  // The filter is a child of the widget and is deleted with it. It keeps a function instead of a
  // root pointer and asks for the root at each event, so the tree may be replaced in between.
  ToolTipFilter(QWidget* widget, std::function<Element*()> root) : QObject(widget), m_root(std::move(root)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    Element* root = m_root ? m_root() : nullptr;
    // The position is in the widget's coordinates, so it matches the element rectangles when the
    // tree was rendered in those coordinates too.
    Element* hit = root ? root->HitTest(help->pos()) : nullptr;
    while (hit && hit->ToolTip().isEmpty()) hit = hit->Parent();
    // hit is now the nearest element, from the one under the pointer upwards, that has a tooltip.
    // A panel's tooltip therefore also serves the children that have none.
    if (hit) QToolTip::showText(help->globalPos(), hit->ToolTip(), static_cast<QWidget*>(watched));
    else QToolTip::hideText();
    // Reports the event as handled even when nothing is shown, so the widget's own tooltip does
    // not appear.
    return true;
  }

 private:
  std::function<Element*()> m_root;
};

}  // namespace

void InstallToolTips(QWidget* widget, std::function<Element*()> root) {
  if (widget) widget->installEventFilter(new ToolTipFilter(widget, std::move(root)));
}

// Makes plain text fit for markup, in content as well as in quoted attribute values: "a<b&c"
// becomes "a&lt;b&amp;c". It must be applied once, since a second pass would escape the new
// ampersands and the entities would show as text.
QString Escape(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar ch : text) {
    switch (ch.unicode()) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

namespace {

// snprintf into a string of whatever length the conversion needs.
template <typename T>
std::string FormatOne(const std::string& conversion, T value) {
  // The first call just counts, and the second writes into a buffer with one more place for the
  // terminating zero, which is then cut off. "%05d" with 42 counts 5, takes a buffer of 6 and
  // returns "00042". An error and an empty result both give an empty string.
  const int n = std::snprintf(nullptr, 0, conversion.c_str(), value);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), conversion.c_str(), value);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

// A printf for markup: the format is taken as markup and stays as it is, while string arguments
// are escaped, so a "<" in a value cannot open a tag. The arguments must match the conversions in
// type and order, as with printf.
QString Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    // One conversion: '%' flags width .precision length conversion.
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.')) ++p;
    std::string length;
    while (*p && std::strchr("hlLqjzt", *p)) length += *p++;
    const char kind = *p ? *p++ : '\0';
    // The conversion is cut out as written, with flags, width and precision, and passed to
    // snprintf for one argument at a time.
    std::string conversion(start, p);
    switch (kind) {
      case 's': {
        // Strings are read as UTF-8, and a null pointer counts as empty. A width or precision is
        // applied after the escaping, to the escaped text.
        const char* s = va_arg(args, const char*);
        const std::string escaped = Escape(QString::fromUtf8(s ? s : "")).toStdString();
        out += conversion == "%s" ? escaped : FormatOne(conversion, escaped.c_str());
        break;
      }
      case 'd': case 'i': case 'c':
        // The type fetched must be the one that was passed, or the following arguments would be
        // read wrongly. Values of type char and short arrive as int, so "c" and the "h" lengths
        // share the last branch.
        if (length == "ll") out += FormatOne(conversion, va_arg(args, long long));
        else if (length == "l") out += FormatOne(conversion, va_arg(args, long));
        else out += FormatOne(conversion, va_arg(args, int));
        break;
      case 'u': case 'x': case 'X': case 'o':
        if (length == "ll") out += FormatOne(conversion, va_arg(args, unsigned long long));
        else if (length == "l") out += FormatOne(conversion, va_arg(args, unsigned long));
        else out += FormatOne(conversion, va_arg(args, unsigned int));
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        // A float is passed as a double in a variable argument list, so one type serves both.
        out += FormatOne(conversion, va_arg(args, double));
        break;
      default:
        // No argument is consumed here. A lone "%" at the end of the format also comes this way
        // and is printed as "%".
        out += conversion;  // not a conversion: kept as written
    }
  }
  va_end(args);
  return QString::fromStdString(out);
}

}  // namespace markup
