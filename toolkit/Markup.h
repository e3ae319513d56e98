#pragma once
// A small XAML-like markup engine: panes and cards are written as markup text, parsed into an
// element tree, measured and arranged into a rectangle and painted with QPainter.
//
// Elements: StackPanel, Grid (with Grid.RowDefinitions / Grid.ColumnDefinitions), Border, Canvas,
// TextBlock (with Run and LineBreak), Image, Rectangle, Ellipse. Brushes: colours ("#rgb",
// "#rrggbb", "#aarrggbb", names such as "Blue") and LinearGradientBrush with GradientStops, given
// as an attribute or as a property element (Border.Background, Rectangle.Fill ...).
// Every attribute the engine does not know, every value it cannot read and every unknown element
// is a parse error: a template never renders half-understood.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace markup {

// A solid colour or a linear gradient whose points are relative to the painted box (0..1).
struct Brush {
  bool gradient = false;
  QColor color;
  QPointF start{0, 0};
  QPointF end{0, 1};
  std::vector<std::pair<double, QColor>> stops;

  bool IsSet() const { return gradient || color.isValid(); }
  QBrush ToQBrush(const QRectF& box) const;
};

enum class HAlign { Stretch, Left, Center, Right };
enum class VAlign { Stretch, Top, Center, Bottom };

// Text properties that pass from an element to everything inside it.
struct TextStyle {
  std::optional<QColor> foreground;
  std::optional<double> fontSize;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<QString> fontFamily;
};

class Element;

// How the engine reaches the world: images by their source text and the default font.
struct Environment {
  std::function<QImage(const QString& source)> loadImage;  // null image: not found
  QFont defaultFont;
  QColor defaultForeground = Qt::black;
};

class Element {
 public:
  explicit Element(QString type) : m_type(std::move(type)) {}
  virtual ~Element() = default;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const QString& Type() const { return m_type; }
  const QString& Name() const { return m_name; }
  Element* Parent() const { return m_parent; }
  const std::vector<std::unique_ptr<Element>>& Children() const { return m_children; }

  // Panels and borders take children; a border takes one.
  virtual bool AcceptsChildren() const { return false; }
  void AddChild(std::unique_ptr<Element> child);

  // Depth-first search by x:Name, this element included.
  Element* FindElementByName(const QString& name);

  // The content box (margins excluded) given by the last Arrange, in the coordinates of the
  // rectangle the tree was rendered into.
  QRectF Rect() const { return m_rect; }

  // The deepest visible element whose box holds the point, or null.
  Element* HitTest(QPointF point);
  const QString& ToolTip() const { return m_toolTip; }
  // The text an element shows (a TextBlock's runs, line breaks as "\n"); empty for others.
  virtual QString Text() const { return QString(); }

  void SetCanvasPosition(std::optional<double> left, std::optional<double> top) {
    m_canvasLeft = left;
    m_canvasTop = top;
  }

  // Layout: Measure answers the size wanted (margins included) within the space given;
  // Arrange places the element in the slot given by its parent.
  QSizeF Measure(QSizeF available, const Environment& env);
  void Arrange(const QRectF& slot);
  void Render(QPainter& painter, const Environment& env) const;
  QSizeF DesiredSize() const { return m_desired; }

  // Attribute reading; answers false for an attribute this element does not know or a value it
  // cannot read, with the reason in error.
  virtual bool SetAttribute(const QString& name, const QString& value, QString& error);
  // Property elements such as Border.Background; answers false for unknown ones.
  virtual bool SetBrushProperty(const QString& property, const Brush& brush);
  // Text content directly inside the element.
  virtual bool AddText(const QString& text, QString& error);

  TextStyle m_style;

 protected:
  virtual QSizeF MeasureContent(QSizeF available, const Environment& env);
  virtual void ArrangeContent(const QRectF& box);
  virtual void RenderContent(QPainter& painter, const Environment& env) const;
  QFont ResolveFont(const Environment& env) const;
  QColor ResolveForeground(const Environment& env) const;

  friend class Grid;
  friend class Canvas;
  friend class StackPanel;

  QString m_type;
  QString m_name;
  QString m_toolTip;
  Element* m_parent = nullptr;
  std::vector<std::unique_ptr<Element>> m_children;

  QMarginsF m_margin;
  std::optional<double> m_width, m_height;
  double m_minWidth = 0, m_minHeight = 0;
  double m_maxWidth = std::numeric_limits<double>::infinity();
  double m_maxHeight = std::numeric_limits<double>::infinity();
  HAlign m_hAlign = HAlign::Stretch;
  VAlign m_vAlign = VAlign::Stretch;
  bool m_visible = true;

  int m_row = 0, m_column = 0, m_rowSpan = 1, m_columnSpan = 1;
  std::optional<double> m_canvasLeft, m_canvasTop, m_canvasRight, m_canvasBottom;

  QSizeF m_desired;
  QRectF m_rect;
};

// Parses markup text into an element tree and renders trees; one per pane or card. A pane can
// be both a window and its own context:  class CPVTPanePVT : public CWnd, public markup::Context.
// Images come from the compiled-in resources ("res://NAME"); parse failures are written to the
// warning log unless another handler is set.
class Context {
 public:
  Context();

  // The parsed root, or null when the text is not valid markup. A failure is reported through
  // the error handler once: further failures stay silent until a parse succeeds again, so a pane
  // that repaints a broken template cannot flood the user with reports.
  std::unique_ptr<Element> Parse(const QString& text);
  const QString& LastError() const { return m_lastError; }

  void SetErrorHandler(std::function<void(const QString& error)> handler) { m_onError = std::move(handler); }

  // Measures the tree with the rectangle's size, arranges it into the rectangle and paints it.
  void Render(QPainter& painter, Element& root, const QRectF& rect);

  Environment& Env() { return m_env; }

 private:
  Environment m_env;
  QString m_lastError;
  bool m_errorReported = false;
  std::function<void(const QString&)> m_onError;
};

// Shows, over a widget that renders a tree, the tooltip of the element under the mouse (the
// innermost one that has a ToolTip). root answers the tree last rendered (null: none); the
// helper lives as long as the widget.
void InstallToolTips(QWidget* widget, std::function<Element*()> root);

// Makes text safe to insert into markup: it can only ever be text, never markup.
QString Escape(const QString& text);

// printf-style formatting of a markup template; every %s argument (UTF-8) is escaped first.
// Supports the usual conversions (d i u x X o c f e g s %% with flags, width and precision).
QString Format(const char* format, ...);

}  // namespace markup
