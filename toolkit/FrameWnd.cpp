#include "toolkit/FrameWnd.h"

#include "toolkit/DockingPane.h"
#include "toolkit/ListTextRoom.h"
#include "toolkit/WindowFrame.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusBar>
#include <QStyleOption>
#include <QToolBar>
#include <QToolTip>

#include <algorithm>

namespace {

// The application style with the command-bar theme's colours for menu-bar items, menu items and
// tool-bar buttons: their text, and the face behind it.
class CommandBarsStyle : public QProxyStyle {
 public:
  std::unique_ptr<CCommandBarsPaintTheme> m_theme;

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (!m_theme || control != CC_ToolButton || !button || !OnToolBar(widget)) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // The face the button's panel is drawn in; the label follows in drawControl.
    QStyleOptionToolButton copy(*button);
    const QColor face = Face(false, Selected(option->state, true), Pressed(option->state), option->palette.color(QPalette::Button));
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Window}) copy.palette.setColor(role, face);
    QProxyStyle::drawComplexControl(control, &copy, painter, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const bool toolButton = element == CE_ToolButtonLabel && OnToolBar(widget);
    const bool menuItem = element == CE_MenuItem || element == CE_MenuBarItem;
    if (!m_theme || !(toolButton || menuItem)) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    const bool popup = element == CE_MenuItem;
    const bool selected = Selected(option->state, toolButton);
    const bool pressed = Pressed(option->state);
    const QColor base = option->palette.color(QPalette::ButtonText);
    const COLORREF colour = m_theme->GetControlTextColor(popup, selected, pressed, RGB(base.red(), base.green(), base.blue()));
    const QColor text(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    auto recolour = [&](QStyleOption& copy) {
      for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text}) {
        copy.palette.setColor(role, text);
      }
      if (!popup) copy.palette.setColor(QPalette::HighlightedText, text);
    };
    if (toolButton) {
      if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
        QStyleOptionToolButton copy(*button);
        recolour(copy);
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
      }
    } else if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
      QStyleOptionMenuItem copy(*item);
      recolour(copy);
      if (!popup) {
        // A menu-bar item is drawn on the window colour, an open one on the highlight.
        const QColor face = Face(false, selected, pressed, option->palette.color(QPalette::Window));
        if (face != option->palette.color(QPalette::Window)) {
          painter->fillRect(option->rect, face);
          for (QPalette::ColorRole role : {QPalette::Window, QPalette::Highlight}) copy.palette.setColor(role, face);
        }
      }
      QProxyStyle::drawControl(element, &copy, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

 private:
  static bool OnToolBar(const QWidget* widget) { return widget && qobject_cast<QToolBar*>(widget->parentWidget()); }
  static bool Selected(QStyle::State state, bool toolButton) {
    return state & (State_Selected | (toolButton ? State_MouseOver : State_None));
  }
  static bool Pressed(QStyle::State state) { return state & (State_Sunken | State_On); }

  QColor Face(bool popup, bool selected, bool pressed, const QColor& base) const {
    return ColorFromRef(m_theme->GetControlFaceColor(popup, selected, pressed, RefFromColor(base)));
  }
};

// A status pane's text: when the bar has not room for all of it, it ends in "..." and the whole
// text shows as the pane's tool tip.
class PaneText : public QLabel {
 public:
  using QLabel::QLabel;

  // A text shrinks to its cut-off mark; no text keeps no room from the others.
  QSize minimumSizeHint() const override {
    return {text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(QStringLiteral("...")), QLabel::minimumSizeHint().height()};
  }

  // The tool tip holds the text while it is cut.
  void FollowText() { setToolTip(TextRoom(font(), text()) > contentsRect().width() ? text() : QString()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect box = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, box.width());
    style()->drawItemText(&painter, box, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
  }

  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    FollowText();
  }
};

// The status bar's row of panes, laid out by CStatusBar's rule. A pane whose minimum is its size
// hint (the clock) keeps it; the stretching pane takes what is left.
class PaneRow : public QWidget {
 public:
  using QWidget::QWidget;

  void AddPane(QWidget* box, bool stretch) {
    m_panes.push_back({box, stretch});
    Arrange();
    updateGeometry();
  }

  QSize sizeHint() const override { return Sum(&QWidget::sizeHint); }
  QSize minimumSizeHint() const override { return Sum(&QWidget::minimumSizeHint); }

 protected:
  bool event(QEvent* event) override {
    // A pane's text changed its size hint.
    if (event->type() == QEvent::LayoutRequest) {
      Arrange();
      updateGeometry();
    }
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Arrange();
  }

 private:
  struct Pane {
    QWidget* box;
    bool stretch;
  };

  QSize Sum(QSize (QWidget::*size)() const) const {
    QSize total(0, 0);
    for (const Pane& pane : m_panes) {
      const QSize one = (pane.box->*size)();
      total = QSize(total.width() + (pane.stretch ? 0 : one.width()), std::max(total.height(), one.height()));
    }
    return total;
  }

  void Arrange() {
    std::vector<int> widths(m_panes.size(), 0);
    // The room the panes of fixed width leave; each other pane is cut to the same width, the
    // largest with which they all fit, and the pixels that width leaves go one each to the cut ones.
    int room = width();
    std::vector<std::size_t> flexible;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
      if (m_panes[i].stretch) continue;
      const QWidget* box = m_panes[i].box;
      if (box->minimumSizeHint().width() >= box->sizeHint().width()) {
        widths[i] = box->sizeHint().width();
        room -= widths[i];
      } else {
        flexible.push_back(i);
      }
    }
    const auto widthAt = [this](std::size_t i, int cap) {
      const QWidget* box = m_panes[i].box;
      return std::max(box->minimumSizeHint().width(), std::min(box->sizeHint().width(), cap));
    };
    const auto total = [&](int cap) {
      int sum = 0;
      for (const std::size_t i : flexible) sum += widthAt(i, cap);
      return sum;
    };
    int low = 0, high = 0;
    for (const std::size_t i : flexible) high = std::max(high, m_panes[i].box->sizeHint().width());
    while (low < high) {
      const int cap = (low + high + 1) / 2;
      if (total(cap) <= room) low = cap;
      else high = cap - 1;
    }
    int left = room - total(low);
    for (const std::size_t i : flexible) {
      widths[i] = widthAt(i, low);
      if (left > 0 && widths[i] < m_panes[i].box->sizeHint().width() && widths[i] == low) {
        ++widths[i];
        --left;
      }
    }
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
      if (m_panes[i].stretch) widths[i] = std::max(0, left);
    }
    int x = 0;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
      m_panes[i].box->setGeometry(x, 0, widths[i], height());
      x += widths[i];
    }
  }

  std::vector<Pane> m_panes;
};

}  // namespace

void CFrameWnd::SetCommandBarsTheme(std::unique_ptr<CCommandBarsPaintTheme> theme) {
  // Swapping the theme of the installed style keeps the application's palette and polish as they are.
  if (auto* style = dynamic_cast<CommandBarsStyle*>(QApplication::style())) {
    style->m_theme = std::move(theme);
    return;
  }
  auto* style = new CommandBarsStyle;
  style->m_theme = std::move(theme);
  QApplication::setStyle(style);
}

// ---------------------------------------------------------------------------------------------

void CStatusBar::AddPane(UINT id, const QString& text, const QPixmap& icon, bool stretch) {
  if (m_panes.count(id)) return;
  auto* box = new QWidget;
  box->setObjectName(QString("pane%1").arg(id));
  box->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(box);
  // The stretching pane is the bar's spare room: it keeps none where the others need it.
  layout->setContentsMargins(stretch ? 0 : 4, 0, stretch ? 0 : 4, 0);
  layout->setSpacing(4);
  auto* iconLabel = new QLabel(box);
  iconLabel->setPixmap(icon);
  iconLabel->setVisible(!icon.isNull());
  auto* textLabel = new PaneText(text, box);
  textLabel->setTextFormat(Qt::PlainText);
  layout->addWidget(iconLabel);
  layout->addWidget(textLabel, 1);
  if (!m_row) {
    m_row = new PaneRow(m_bar);
    m_bar->addPermanentWidget(m_row, 1);
  }
  box->setParent(m_row);
  static_cast<PaneRow*>(m_row)->AddPane(box, stretch);
  box->show();
  m_panes[id] = {box, iconLabel, textLabel};
}

QWidget* CStatusBar::Pane(UINT id) const {
  auto it = m_panes.find(id);
  return it == m_panes.end() ? nullptr : it->second.box;
}

void CStatusBar::SetPaneText(UINT id, const QString& text) {
  if (auto it = m_panes.find(id); it != m_panes.end()) {
    it->second.text->setText(text);
    static_cast<PaneText*>(it->second.text)->FollowText();
  }
}

QString CStatusBar::GetPaneText(UINT id) const {
  auto it = m_panes.find(id);
  return it == m_panes.end() ? QString() : it->second.text->text();
}

void CStatusBar::SetPaneColors(UINT id, COLORREF text, COLORREF back) {
  auto it = m_panes.find(id);
  if (it == m_panes.end()) return;
  QPalette palette = it->second.box->palette();
  palette.setColor(QPalette::Window, ColorFromRef(back));
  palette.setColor(QPalette::WindowText, ColorFromRef(text));
  it->second.box->setPalette(palette);
  it->second.text->setPalette(palette);
}

void CStatusBar::SetPaneIcon(UINT id, const QPixmap& icon) {
  if (auto it = m_panes.find(id); it != m_panes.end()) {
    it->second.icon->setPixmap(icon);
    it->second.icon->setVisible(!icon.isNull());
  }
}

void CStatusBar::SetPaneWidthToText(UINT id) {
  if (auto it = m_panes.find(id); it != m_panes.end()) {
    // Its text's width exactly: room kept beyond it would stand free while other panes are cut.
    it->second.text->setMinimumWidth(it->second.text->sizeHint().width());
  }
}

// ---------------------------------------------------------------------------------------------

QAction* CToolBar::AddButton(UINT id, const QPixmap& icon, const QString& text, const QString& toolTip) {
  QAction* action = m_bar->addAction(QIcon(icon), text);
  action->setData(id);
  action->setToolTip(toolTip.isEmpty() ? text : toolTip);
  const HWND target = m_owner ? m_owner->GetSafeHwnd() : NULL_HWND;
  QObject::connect(action, &QAction::triggered, action, [target, id] {
    if (CWnd* wnd = CWnd::FromHandle(target)) wnd->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
  });
  return action;
}

void CToolBar::AddSeparator() { m_bar->addSeparator(); }

void CToolBar::AddWindow(CWnd* window) {
  if (window && window->GetWidget()) m_bar->addWidget(window->GetWidget());
}

QAction* CToolBar::FindButton(UINT id) const {
  for (QAction* a : m_bar->actions()) {
    if (a->data().toUInt() == id && !a->isSeparator()) return a;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
  m_toolBars.clear();
  m_statusBar.reset();
  DestroyWindow();
}

BOOL CFrameWnd::CreateFrame(const QString& title, const QSize& size) {
  auto* main = new toolkit::PaneSiteWindow;
  main->setWindowTitle(title);
  // Never larger than the room the screen leaves to windows: a screen too small for the size
  // gets the window maximised, and restored it fits there with its frame.
  const QSize room = main->screen()->availableGeometry().size();
  main->resize(size.boundedTo(room));
  if (size.width() > room.width() || size.height() > room.height()) main->setWindowState(Qt::WindowMaximized);
  toolkit::KeepOnScreen(main);
  main->setDockNestingEnabled(true);
  if (!Attach(main, 0)) return FALSE;
  m_statusBar = std::make_unique<CStatusBar>(main->statusBar());
  return TRUE;
}

QMainWindow* CFrameWnd::MainWindow() const { return qobject_cast<QMainWindow*>(GetWidget()); }

void CFrameWnd::SetClientWindow(CWnd* window) {
  if (MainWindow() && window && window->GetWidget()) {
    MainWindow()->setCentralWidget(window->GetWidget());
    window->GetWidget()->show();
  }
}

void CFrameWnd::AddTopBand(CWnd* window, int height) {
  if (!MainWindow() || !window || !window->GetWidget()) return;
  auto* band = new QToolBar(MainWindow());
  band->setObjectName(QString("band%1").arg(MainWindow()->findChildren<QToolBar*>().size()));
  band->setMovable(false);
  band->setFloatable(false);
  band->setContextMenuPolicy(Qt::PreventContextMenu);
  window->GetWidget()->setMinimumHeight(height);
  band->addWidget(window->GetWidget());
  window->GetWidget()->show();
  MainWindow()->addToolBar(Qt::TopToolBarArea, band);
  MainWindow()->addToolBarBreak(Qt::TopToolBarArea);
}

BOOL CFrameWnd::LoadMenuBar(UINT menuId) {
  const auto nodes = LoadMenuResource(menuId);
  if (!nodes || !MainWindow()) return FALSE;
  FillMenuBar(MainWindow()->menuBar(), *nodes, this);
  return TRUE;
}

BOOL CFrameWnd::LoadAccelerators(UINT tableId) {
  const auto table = LoadAcceleratorResource(tableId);
  if (!table || !MainWindow()) return FALSE;
  InstallAccelerators(MainWindow(), *table, this);
  return TRUE;
}

QAction* CFrameWnd::FindMenuItem(UINT id) const {
  if (!MainWindow()) return nullptr;
  for (QAction* a : MainWindow()->menuBar()->findChildren<QAction*>()) {
    if (!a->menu() && !a->isSeparator() && a->data().isValid() && a->data().toUInt() == id) return a;
  }
  return nullptr;
}

CToolBar* CFrameWnd::AddToolBar(const QString& title) {
  if (!MainWindow()) return nullptr;
  QToolBar* bar = MainWindow()->addToolBar(title);
  bar->setObjectName(title);
  m_toolBars.push_back(std::make_unique<CToolBar>(bar, this));
  return m_toolBars.back().get();
}

CStatusBar* CFrameWnd::GetStatusBar() { return MainWindow() ? m_statusBar.get() : nullptr; }

void CFrameWnd::ShowStatusBar(bool show) {
  if (MainWindow()) MainWindow()->statusBar()->setVisible(show);
}

bool CFrameWnd::IsStatusBarVisible() const { return MainWindow() && !MainWindow()->statusBar()->isHidden(); }

void CFrameWnd::SetMinTrackSize(const QSize& size) {
  if (GetWidget()) GetWidget()->setMinimumSize(size);
}

void CFrameWnd::SetIcon(const QPixmap& icon) {
  if (GetWidget()) GetWidget()->setWindowIcon(QIcon(icon));
}

BOOL CFrameWnd::DestroyWindow() {
  const bool quit = m_quitOnDestroy && IsWindow();
  const BOOL destroyed = CWnd::DestroyWindow();
  // Ended, not asked to end: a quit is refused while any other window is open.
  if (quit) QCoreApplication::exit(0);
  return destroyed;
}

namespace {

// A plain tool tip's text in lines no wider than width: each broken after the last blank or path
// separator that leaves a line that fits, or where the line is full when none does. Without its
// line breaks it is the text again.
QString WrappedToolTip(const QString& text, const QFontMetrics& metrics, int width) {
  const auto fits = [&](const QString& line) {
    QString shown = line;
    while (shown.endsWith(' ')) shown.chop(1);
    return metrics.horizontalAdvance(shown) <= width;
  };
  QStringList lines;
  for (QString rest : text.split('\n')) {
    while (!fits(rest)) {
      // The longest beginning that fits, of one character at least.
      qsizetype low = 1, high = rest.size() - 1;
      while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(rest.left(middle))) low = middle;
        else high = middle - 1;
      }
      qsizetype cut = low;
      for (qsizetype k = low; k > 0; --k) {
        if (QStringLiteral(" /\\,;").contains(rest.at(k - 1))) {
          cut = k;
          break;
        }
      }
      if (rest.at(cut - 1).isHighSurrogate() && cut > 1) --cut;
      lines << rest.left(cut);
      rest = rest.mid(cut);
    }
    lines << rest;
  }
  return lines.join('\n');
}

// Shows every plain tool tip of a widget wrapped to the tips' widest: Qt cuts a line it cannot
// wrap (a path has no blank) where a style sheet bounds the tip, and lets it run past the screen
// where none does.
class ToolTipWrapper : public QObject {
 public:
  explicit ToolTipWrapper(int width) : m_width(width) {}
  void SetWidth(int width) { m_width = width; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const QString text = widget->toolTip();
    if (text.isEmpty() || Qt::mightBeRichText(text)) return false;
    const QString wrapped = WrappedToolTip(text, QFontMetrics(QToolTip::font()), m_width);
    if (wrapped == text) return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), wrapped, widget, QRect(), widget->toolTipDuration());
    return true;
  }

 private:
  int m_width;
};

}  // namespace

void SetToolTipLook(int margin, int maxWidth, const QFont& font) {
  QToolTip::setFont(font);
  const QString rule = QString("QToolTip { padding: %1px; }").arg(margin);
  if (!qApp->styleSheet().contains(rule)) qApp->setStyleSheet(qApp->styleSheet() + "\n" + rule);
  // One for the application, living as long as it does.
  static QPointer<ToolTipWrapper> wrapper;
  if (!wrapper) {
    wrapper = new ToolTipWrapper(maxWidth);
    wrapper->setParent(qApp);
    qApp->installEventFilter(wrapper);
  }
  wrapper->SetWidth(maxWidth);
}

bool ApplySkin(const QString& name) {
  const QByteArray sheet = toolkit::LoadTextResource(name);
  if (sheet.isEmpty()) return false;
  qApp->setStyleSheet(QString::fromUtf8(sheet));
  return true;
}
