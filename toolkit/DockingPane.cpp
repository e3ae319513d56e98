#include "toolkit/DockingPane.h"

#include "toolkit/Dialog.h"
#include "toolkit/Resources.h"
#include "toolkit/WindowFrame.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A 20 x 20 caption button drawn from a strip of three frames: normal, hot and pressed.
class CaptionButton : public QAbstractButton {
 public:
  CaptionButton(UINT id, const QString& image, QWidget* parent) : QAbstractButton(parent), m_id(id) {
    m_strip = QPixmap::fromImage(toolkit::LoadImageResource(image));
    setFixedSize(20, 20);
    setObjectName(QString("captionButton%1").arg(id));
    setAttribute(Qt::WA_Hover, true);
    setCursor(Qt::ArrowCursor);
  }
  UINT Id() const { return m_id; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int frame = isDown() ? 2 : underMouse() ? 1 : 0;
    if (!m_strip.isNull()) painter.drawPixmap(QRect(0, 0, 20, 20), m_strip, QRect(0, frame * 20, 20, 20));
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  UINT m_id;
  QPixmap m_strip;
};

// The pane's caption: its title, the Refresh button of the panes that ask for one, and the menu
// and close buttons.
class CDockingPaneTabbedContainer : public QWidget {
 public:
  explicit CDockingPaneTabbedContainer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, true);
    setObjectName("paneCaption");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 0, 0);
    layout->setSpacing(0);
    title = new QLabel(this);
    title->setObjectName("paneTitle");
    setFixedHeight(ShownHeight());
    layout->addWidget(title, 1);
    refresh = new CaptionButton(DOCKPANE_BUTTON_REFRESH, "IDS_DOCKINGPANE_REFRESH_IMAGE", this);
    menu = new CaptionButton(DOCKPANE_BUTTON_MENU, "IDS_DOCKINGPANE_MENU_IMAGE", this);
    close = new CaptionButton(DOCKPANE_BUTTON_CLOSE, "IDS_DOCKINGPANE_CLOSE_IMAGE", this);
    layout->addWidget(refresh);
    layout->addWidget(menu);
    layout->addWidget(close);
  }
  // The dock lays its content out below the height its caption hints, so the hint is the height
  // the caption paints (ShownHeight, or nothing when the caption is hidden).
  QSize sizeHint() const override { return {QWidget::sizeHint().width(), maximumHeight()}; }
  QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), maximumHeight()}; }
  // The height of a shown caption: DOCKPANE_CAPTION_HEIGHT, or more where the title's font needs it.
  int ShownHeight() const { return std::max(DOCKPANE_CAPTION_HEIGHT, title->fontMetrics().height() + 2); }

  QLabel* title;
  CaptionButton* refresh;
  CaptionButton* menu;
  CaptionButton* close;
};

}  // namespace

// Shares the host's room among the panes in proportion to their initial sizes whenever the host
// is resized (its first real size comes from the page it fills, after a few smaller ones), until
// the user drags a splitter between the panes: from then on the layout is the user's.
class HostSizer : public QObject {
 public:
  HostSizer(CDockingPaneManager* manager, QMainWindow* host) : QObject(host), m_manager(manager) { host->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* host = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonPress) {
      host->removeEventFilter(this);
      deleteLater();
    } else if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && host->isVisible() &&
               !host->size().isEmpty()) {
      // Once the host's layout has taken the new size.
      QMetaObject::invokeMethod(this, [this] { m_manager->ApplyInitialSizes(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  CDockingPaneManager* m_manager;
};

// Sizes the host to the scroll area's view port, or to the least room its panes take where that
// is more. It leaves the host alone until the site has a size: laid out smaller than its panes'
// least room, the docking layout squeezes a pane to nothing and never gives it back.
// The filter asks the scroll area nothing of its own: it also hears the events of the scroll
// area's teardown (a child removed), when the scroll area is no longer one.
// Hidden (its page behind another, Close All, the window hidden), the docking layout takes the
// panes' shown sizes as the sizes to keep at its next pass. For a column of fixed-size panes whose
// last pane had the room below it, those sizes leave room over, and that pass shares it out
// above and between the panes: shown again at another size (a tab bar of another height) or
// resized later, the column stood spread apart. The host spends that pass as soon as it is
// hidden, and a second one lays the panes out as they were.
class HostFitter : public QObject {
 public:
  HostFitter(CDockingPaneManager* manager, QScrollArea* scroller, QMainWindow* host)
      : QObject(host), m_manager(manager), m_scroller(scroller), m_viewport(scroller->viewport()), m_host(host) {
    m_viewport->installEventFilter(this);
    host->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_host && event->type() == QEvent::Hide) {
      // Once the panes are hidden too (a host hidden itself hears of it before its panes).
      QMetaObject::invokeMethod(this, [this] {
        if (QLayout* layout = m_host->layout())
          for (int pass = 0; pass < 2; ++pass) layout->setGeometry(m_host->rect());
      }, Qt::QueuedConnection);
      return false;
    }
    const bool portResized = watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Show);
    const bool panesChanged = watched == m_host && event->type() == QEvent::LayoutRequest;
    if ((portResized || panesChanged) && m_scroller->isVisible()) {
      const QSize size = m_viewport->size().expandedTo(m_host->minimumSizeHint());
      // A new size lays the panes out anew. While the size stays, the docking layout does not
      // share the room out again by itself, and may leave a pane whose least room grew beyond
      // the host: only then is it made to.
      if (size != m_host->size()) m_host->resize(size);
      else if (m_host->layout() && PaneOutside()) m_host->layout()->setGeometry(m_host->rect());
      // A pane shown after its neighbours took the room may be left with none at all.
      m_manager->GiveBackSqueezedPanes();
    }
    return false;
  }

 private:
  bool PaneOutside() const {
    const QList<QDockWidget*> docks = m_host->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly);
    return std::any_of(docks.begin(), docks.end(), [this](const QDockWidget* dock) {
      return !dock->isHidden() && !dock->isFloating() && !m_host->rect().contains(dock->geometry());
    });
  }

  CDockingPaneManager* m_manager;
  QWidget* m_scroller;
  QWidget* m_viewport;
  QMainWindow* m_host;
};

namespace {

CDockingPaneTabbedContainer* CaptionOf(QDockWidget* dock) { return dynamic_cast<CDockingPaneTabbedContainer*>(dock->findChild<CDockingPaneTabbedContainer*>("paneCaption")); }

}  // namespace

// ---------------------------------------------------------------------------------------------

QMenu* toolkit::PaneSiteWindow::createPopupMenu() {
  auto menu = std::make_unique<QMenu>(this);
  for (QDockWidget* dock : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
    if (dock->features().testFlag(QDockWidget::DockWidgetClosable) && !dock->windowTitle().isEmpty())
      menu->addAction(dock->toggleViewAction());
  }
  return menu->isEmpty() ? nullptr : menu.release();
}

void toolkit::PaneSiteWindow::setVisible(bool visible) {
  if (visible) DecideBeforeShowing(this);
  QMainWindow::setVisible(visible);
}

// ---------------------------------------------------------------------------------------------

QString CDockingPane::GetTitle() const { return m_dock->windowTitle(); }

void CDockingPane::SetTitle(const QString& title) {
  m_dock->setWindowTitle(title);
  UpdateCaption();
}

void CDockingPane::SetOptions(DWORD options) {
  m_options = options;
  UpdateCaption();
}

DWORD CDockingPane::GetEffectiveOptions() const { return m_options | m_manager->m_defaultOptions; }

void CDockingPane::UpdateCaption() {
  const DWORD options = GetEffectiveOptions();
  QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetMovable;
  if (!(options & PANE_OPTION_NO_CLOSE)) features |= QDockWidget::DockWidgetClosable;
  if (!(options & PANE_OPTION_NO_FLOAT)) features |= QDockWidget::DockWidgetFloatable;
  m_dock->setFeatures(features);
  CDockingPaneTabbedContainer* caption = CaptionOf(m_dock);
  if (!caption) return;
  caption->title->setText(m_dock->windowTitle());
  caption->refresh->setVisible((options & PANE_OPTION_REFRESH_BUTTON) != 0);
  caption->menu->setVisible((options & PANE_OPTION_MENU_BUTTON) != 0);
  caption->close->setVisible(!(options & PANE_OPTION_NO_CLOSE));
  const bool captionShown = !(options & PANE_OPTION_NO_CAPTION);
  caption->setVisible(captionShown);
  caption->setFixedHeight(captionShown ? caption->ShownHeight() : 0);
  ApplyTrackSizes();
}

// The dock's own limits are the content's plus the caption above it. The least room never falls
// below what the content's window itself needs, or the layout would lay neighbours over it.
void CDockingPane::ApplyTrackSizes() {
  CDockingPaneTabbedContainer* caption = CaptionOf(m_dock);
  const QSize extra(0, caption ? caption->maximumHeight() : 0);
  const QSize content = (m_child && m_child->GetWidget() ? m_child->GetWidget()->minimumSize() : QSize(0, 0)).expandedTo(m_formRoom);
  if (m_minTrack.isValid()) m_dock->setMinimumSize(m_minTrack.expandedTo(content) + extra);
  if (m_maxTrack.isValid()) m_dock->setMaximumSize(m_maxTrack + extra);
}

void CDockingPane::Attach(CWnd* window) {
  if (!window || !window->GetWidget()) return;
  m_child = window;
  if (auto* form = dynamic_cast<CDialog*>(window)) m_formRoom = form->GetLeastRoom();
  m_dock->setWidget(window->GetWidget());
  window->GetWidget()->show();
  ApplyTrackSizes();
}

bool CDockingPane::IsHidden() const { return m_dock->isHidden(); }
bool CDockingPane::IsFloating() const { return m_dock->isFloating(); }
void CDockingPane::SetMinTrackSize(const QSize& size) {
  m_minTrack = size;
  ApplyTrackSizes();
}

void CDockingPane::SetMaxTrackSize(const QSize& size) {
  m_maxTrack = size;
  ApplyTrackSizes();
}

bool CDockingPane::IsCaptionButtonVisible(UINT button) const {
  CDockingPaneTabbedContainer* caption = CaptionOf(m_dock);
  if (!caption || caption->isHidden()) return false;
  for (CaptionButton* b : {caption->refresh, caption->menu, caption->close}) {
    if (b->Id() == button) return !b->isHidden();
  }
  return false;
}

bool CDockingPane::PressCaptionButton(UINT button) {
  if (!IsCaptionButtonVisible(button)) return false;
  CDockingPaneTabbedContainer* caption = CaptionOf(m_dock);
  for (CaptionButton* b : {caption->refresh, caption->menu, caption->close}) {
    if (b->Id() == button) b->click();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------

CDockingPaneManager::CDockingPaneManager() = default;

CDockingPaneManager::~CDockingPaneManager() {
  // Either may already be gone with the site's window; the guarded pointers are then null.
  for (auto& [id, pane] : m_panes) delete pane->m_dock.data();
  m_panes.clear();
  delete m_scroller.data();
}

BOOL CDockingPaneManager::InstallDockingPanes(CWnd* site) {
  if (!site || !site->GetWidget() || m_site) return FALSE;
  m_site = site;
  if (auto* main = qobject_cast<QMainWindow*>(site->GetWidget())) {
    m_host = main;
  } else {
    // The host fills its site, and never shrinks below the least room its panes take: a site
    // smaller than that scrolls, so that no pane is ever laid over another.
    m_scroller = new QScrollArea(site->GetWidget());
    m_scroller->setObjectName("dockScroller");
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_host = new toolkit::PaneSiteWindow;
    // QMainWindow makes itself a top-level window whatever its parent; the host is a child that
    // is shown and hidden with its site.
    m_host->setWindowFlags(Qt::Widget);
    m_host->setObjectName("dockHost");
    m_scroller->setWidget(m_host);
    new HostFitter(this, m_scroller, m_host);
    auto* layout = site->GetWidget()->layout();
    if (!layout) {
      layout = new QVBoxLayout(site->GetWidget());
      layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(m_scroller);
    m_host->show();
  }
  m_host->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  m_host->setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::South);
  ApplyTheme();
  return TRUE;
}

CDockingPane* CDockingPaneManager::CreatePane(UINT id, const QRect& rect, DockDirection direction, CDockingPane* neighbour) {
  if (!m_host || m_panes.count(id)) return nullptr;
  auto* dock = new QDockWidget(toolkit::LoadString(id).section('\n', 0, 0), m_host);
  dock->setObjectName(QString("pane%1").arg(id));
  auto* caption = new CDockingPaneTabbedContainer(dock);
  dock->setTitleBarWidget(caption);
  auto pane = std::unique_ptr<CDockingPane>(new CDockingPane(this, id, dock));
  CDockingPane* raw = pane.get();
  m_panes[id] = std::move(pane);

  QObject::connect(caption->refresh, &QAbstractButton::clicked, dock, [this, raw] {
    DOCKPANE_NOTIFY_RECORD record{raw, nullptr, QPoint(), QRect()};
    Notify(DOCKPANE_NOTIFY_REFRESH, reinterpret_cast<LPARAM>(&record));
  });
  QObject::connect(caption->close, &QAbstractButton::clicked, dock, [this, raw] { ClosePane(raw->GetID()); });
  QObject::connect(caption->menu, &QAbstractButton::clicked, dock, [this, raw, caption] {
    DOCKPANE_CLICK_RECORD record{raw, caption->menu->mapToGlobal(QPoint(0, caption->menu->height()))};
    Notify(DOCKPANE_NOTIFY_CONTEXTMENU, reinterpret_cast<LPARAM>(&record));
  });
  QObject::connect(dock, &QDockWidget::visibilityChanged, dock, [this, raw](bool visible) {
    if (visible && !raw->m_child) Notify(DOCKPANE_NOTIFY_SHOWWINDOW, reinterpret_cast<LPARAM>(raw));
  });

  const Qt::Orientation orientation = direction == DOCK_LEFT || direction == DOCK_RIGHT ? Qt::Horizontal : Qt::Vertical;
  if (neighbour && neighbour->m_dock) {
    const Qt::DockWidgetArea area = m_host->dockWidgetArea(neighbour->m_dock);
    m_host->addDockWidget(area, dock);
    if (direction == DOCK_RIGHT || direction == DOCK_BOTTOM) m_host->splitDockWidget(neighbour->m_dock, dock, orientation);
    else m_host->splitDockWidget(dock, neighbour->m_dock, orientation);
  } else {
    const Qt::DockWidgetArea area = direction == DOCK_LEFT    ? Qt::LeftDockWidgetArea
                                    : direction == DOCK_RIGHT ? Qt::RightDockWidgetArea
                                    : direction == DOCK_TOP   ? Qt::TopDockWidgetArea
                                                              : Qt::BottomDockWidgetArea;
    m_host->addDockWidget(area, dock, orientation == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal);
  }
  raw->m_orientation = orientation;
  m_initialSizes.emplace_back(id, rect.size());
  raw->m_minTrack = rect.size().boundedTo(QSize(DOCKPANE_LEAST_WIDTH, DOCKPANE_LEAST_HEIGHT)).expandedTo(QSize(0, 0));
  if (rect.width() > 0 && (direction == DOCK_LEFT || direction == DOCK_RIGHT)) m_host->resizeDocks({dock}, {rect.width()}, Qt::Horizontal);
  if (rect.height() > 0 && (direction == DOCK_TOP || direction == DOCK_BOTTOM)) m_host->resizeDocks({dock}, {rect.height()}, Qt::Vertical);
  raw->UpdateCaption();
  ApplyTheme();
  return raw;
}

CDockingPane* CDockingPaneManager::FindPane(UINT id) const {
  auto it = m_panes.find(id);
  return it == m_panes.end() ? nullptr : it->second.get();
}

void CDockingPaneManager::ShowPane(UINT id) {
  CDockingPane* pane = FindPane(id);
  if (!pane) return;
  pane->m_dock->show();
  pane->m_dock->raise();
  if (pane->m_child && pane->m_child->GetWidget()) pane->m_child->GetWidget()->setFocus(Qt::OtherFocusReason);
}

void CDockingPaneManager::ClosePane(UINT id) {
  if (CDockingPane* pane = FindPane(id)) pane->m_dock->hide();
}

void CDockingPaneManager::AttachPane(CDockingPane* pane, CDockingPane* neighbour) {
  if (m_host && pane && neighbour) m_host->tabifyDockWidget(neighbour->m_dock, pane->m_dock);
}

void CDockingPaneManager::FloatPane(CDockingPane* pane, const QRect& screenRect) {
  if (!pane || (pane->GetEffectiveOptions() & PANE_OPTION_NO_FLOAT)) return;
  pane->m_dock->setFloating(true);
  if (!screenRect.isNull()) pane->m_dock->setGeometry(screenRect);
}

void CDockingPaneManager::ShareRoomByInitialSizes() {
  if (!m_host || !m_scroller || m_bSharesRoom) return;
  m_bSharesRoom = true;
  new HostSizer(this, m_host);
}

namespace {

// Shares the room among parts in proportion to their weights, none below its least or above its
// most: a part whose share would pass a bound is held at it and the rest is shared again among
// the others. The shares fill the room wherever the bounds allow it.
std::vector<int> ShareInProportion(int room, const std::vector<int>& weights, const std::vector<int>& least, const std::vector<int>& most) {
  const std::size_t count = weights.size();
  std::vector<int> shares(count, 0);
  std::vector<bool> held(count, false);
  // Each round holds at least one more part at a bound, or ends.
  for (std::size_t round = 0; round <= count; ++round) {
    long long weight = 0, left = room;
    for (std::size_t i = 0; i < count; ++i) {
      if (held[i]) left -= shares[i];
      else weight += weights[i];
    }
    if (weight <= 0) break;
    // Each share rounded so that together they make what is left.
    long long before = 0, given = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (held[i]) continue;
      before += weights[i];
      const long long upTo = left * before / weight;
      shares[i] = static_cast<int>(upTo - given);
      given = upTo;
    }
    // The parts short of their least room first (it comes from the others), then those past
    // their most (what they leave goes to the others).
    const auto hold = [&](auto passes, const std::vector<int>& bound) {
      bool any = false;
      for (std::size_t i = 0; i < count; ++i) {
        if (held[i] || !passes(shares[i], bound[i])) continue;
        shares[i] = bound[i];
        held[i] = any = true;
      }
      return any;
    };
    if (!hold(std::less<int>(), least) && !hold(std::greater<int>(), most)) break;
  }
  return shares;
}

}  // namespace

// Each orientation at once: the room the panes of a row (or a column) take is shared among them in
// proportion to their initial sizes, each given at least its least room and at most its most.
// The docking layout keeps the sizes it is asked for and lays the panes out by them again each
// time the page is shown: a size below a pane's least room lays the pane's window over its
// neighbour, and room left over goes to whichever pane the layout picks. So the sizes asked for
// are the ones shown, and add up to the room.
void CDockingPaneManager::ApplyInitialSizes() {
  if (!m_host) return;
  // The docks' places decide which panes share a column or a row: lay them out first.
  if (m_host->layout()) m_host->layout()->activate();
  std::vector<std::pair<QDockWidget*, QSize>> shown;
  for (const auto& [id, size] : m_initialSizes) {
    CDockingPane* pane = FindPane(id);
    if (pane && pane->m_dock && !pane->m_dock->isHidden() && !pane->IsFloating()) shown.emplace_back(pane->m_dock.data(), size);
  }
  const auto overlap = [](std::pair<int, int> a, std::pair<int, int> b) { return std::max(a.first, b.first) < std::min(a.second, b.second); };
  const auto horizontal = [](QDockWidget* d) { return std::pair{d->geometry().left(), d->geometry().right()}; };
  const auto vertical = [](QDockWidget* d) { return std::pair{d->geometry().top(), d->geometry().bottom()}; };
  for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
    // Heights are shared among panes stacked in one column, widths among panes side by side in one
    // row: a pane counts when another lies across from it, and only the first of the panes lying
    // along the same stretch (one column's panes for widths, one row's for heights).
    const auto across = orientation == Qt::Vertical ? horizontal : vertical;
    const auto along = orientation == Qt::Vertical ? vertical : horizontal;
    const auto extent = [orientation](QSize size) { return orientation == Qt::Vertical ? size.height() : size.width(); };
    QList<QDockWidget*> docks;
    std::vector<int> weights;
    for (const auto& [dock, size] : shown) {
      QDockWidget* self = dock;
      const bool stacked = std::any_of(shown.begin(), shown.end(), [&](const auto& other) {
        return other.first != self && overlap(across(self), across(other.first));
      });
      const bool repeated = std::any_of(docks.begin(), docks.end(), [&](QDockWidget* taken) { return overlap(along(self), along(taken)); });
      if (extent(size) <= 0 || !stacked || repeated) continue;
      docks << dock;
      weights.push_back(extent(size));
    }
    // A pane's stretch holds the panes that lie along it and along no other's (the panes of its
    // column, for widths): it needs the most least room of them, and takes no more than the least
    // most room.
    std::vector<int> least, most;
    int room = 0;
    for (QDockWidget* member : docks) {
      int lo = 0, hi = QWIDGETSIZE_MAX;
      for (const auto& [dock, size] : shown) {
        QDockWidget* self = dock;
        const bool ownStretch = overlap(along(self), along(member)) && std::none_of(docks.begin(), docks.end(), [&](QDockWidget* other) {
                                  return other != member && overlap(along(self), along(other));
                                });
        if (!ownStretch) continue;
        lo = std::max(lo, extent(self->minimumSize().expandedTo(self->minimumSizeHint())));
        hi = std::min(hi, extent(self->maximumSize()));
      }
      least.push_back(lo);
      most.push_back(std::max(lo, hi));
      room += extent(member->size());
    }
    const std::vector<int> shares = ShareInProportion(room, weights, least, most);
    if (!docks.isEmpty()) m_host->resizeDocks(docks, QList<int>(shares.begin(), shares.end()), orientation);
  }
}

// The docking layout lays a pane it squeezed to nothing outside the host and never gives its room
// back by itself: the pane takes its least room back from its neighbours, along its split.
void CDockingPaneManager::GiveBackSqueezedPanes() {
  if (!m_host) return;
  for (const auto& [id, pane] : m_panes) {
    QDockWidget* dock = pane->m_dock;
    if (!dock || dock->isHidden() || dock->isFloating() || m_host->rect().contains(dock->geometry())) continue;
    const int least = pane->m_orientation == Qt::Vertical ? dock->minimumHeight() : dock->minimumWidth();
    m_host->resizeDocks({dock}, {least}, pane->m_orientation);
  }
}

void CDockingPaneManager::AllowDragTabbing(bool allow) {
  if (!m_host) return;
  QMainWindow::DockOptions options = m_host->dockOptions();
  options.setFlag(QMainWindow::AllowTabbedDocks, allow);
  m_host->setDockOptions(options);
}

void CDockingPaneManager::SetDefaultPaneOptions(DWORD options) {
  m_defaultOptions = options;
  for (auto& [id, pane] : m_panes) pane->UpdateCaption();
}

void CDockingPaneManager::SetTheme(bool light) {
  m_light = light;
  ApplyTheme();
}

void CDockingPaneManager::ApplyTheme() {
  if (!m_host) return;
  // Pane face, caption and splitter bars of the two themes.
  const QString face = m_light ? "#ffffff" : "#868686";
  const int splitter = m_light ? 10 : 3;
  const QString caption = m_light ? "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfbfb, stop:1 #e4e8ee)"
                                  : "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6e6e6e, stop:1 #555555)";
  const QString title = m_light ? "#333333" : "#ffffff";
  m_host->setStyleSheet(QString("QMainWindow#%1::separator { background: %2; width: %3px; height: %3px; }"
                                "QDockWidget { background: %2; }"
                                "QWidget#paneCaption { background: %4; border: 1px solid #505050; }"
                                "QLabel#paneTitle { color: %5; background: transparent; }")
                            .arg(m_host->objectName().isEmpty() ? "dockHost" : m_host->objectName(), face)
                            .arg(splitter)
                            .arg(caption, title));
  if (m_host->objectName().isEmpty()) m_host->setObjectName("dockHost");
}

void CDockingPaneManager::Notify(WPARAM code, LPARAM record) {
  if (m_site) m_site->SendMessage(WM_DOCKPANE_NOTIFY, code, record);
}
