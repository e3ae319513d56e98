/*
 * Builds two navigation controls from Qt widgets: a scrolling panel of collapsible groups with
 * clickable items, and a bar whose buttons choose which client window is shown. The private
 * widgets ask their owner for its theme at each measurement and paint and, where they are buttons,
 * fall back to Qt's look without one; a new theme therefore needs only fresh layout and a repaint.
 * Task panel clicks end in OnClicked, which sends a message to the notify window or the parent.
 * Shortcut bar clicks end in SelectItem. Create must come before groups or items are added, and a
 * group before its items.
 */
#include "toolkit/TaskPanel.h"

#include "toolkit/ListTextRoom.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A group caption or an item of a task panel: drawn by the panel's theme when it has one.
class TaskPanelButton : public QToolButton {
 public:
  // A caption may grow past its hinted height to the lines of its text at the panel's width (a
  // fixed height would hold it to one line); the panel's closing stretch keeps it from growing more.
  TaskPanelButton(const CTaskPanel* panel, bool group) : m_panel(panel), m_group(group) {
    QSizePolicy policy(QSizePolicy::Expanding, group ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    policy.setHeightForWidth(group);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return m_group && m_panel->GetTheme(); }
  int heightForWidth(int width) const override {
    const CTaskPanelPaintTheme* theme = m_panel->GetTheme();
    if (!theme || !m_group) return QToolButton::heightForWidth(width);
    // The theme's caption height is the least: with 24 as that height, a text measured at 40 gets
    // 40, and one measured at 15 still gets 24.
    return std::max(theme->GetCaptionHeight(), theme->MeasureGroupCaption(text(), width));
  }
  QSize sizeHint() const override {
    const CTaskPanelPaintTheme* theme = m_panel->GetTheme();
    if (!theme) return QToolButton::sizeHint();
    if (m_group) return {QToolButton::sizeHint().width(), theme->GetCaptionHeight()};
    // Icon and text in one line, with the item margins (10, 2, 10, 2).
    const int textHeight = fontMetrics().height();
    // Must agree with IconRect and TextRect: 20 is the two side margins and 4 the gap after the
    // icon. A 24 pixel icon and 60 pixels of text give a width of 108.
    return {20 + iconSize().width() + 4 + TextRoom(font(), text()),
            4 + std::max(iconSize().height(), textHeight)};
  }
  // With a theme the width may shrink to nothing, so a narrow panel cuts the text short instead of
  // forcing the button wider.
  QSize minimumSizeHint() const override { return m_panel->GetTheme() ? QSize(0, sizeHint().height()) : QToolButton::minimumSizeHint(); }

  // Serves only the drawing of a caption; whether a group is open is read from its body, and
  // SetGroupExpanded sets both together.
  bool m_expanded = true;

 protected:
  void paintEvent(QPaintEvent* event) override {
    const CTaskPanelPaintTheme* theme = m_panel->GetTheme();
    if (!theme) {
      QToolButton::paintEvent(event);
      return;
    }
    QPainter painter(this);
    if (m_group) {
      theme->DrawGroupCaption(painter, rect(), text(), true, m_expanded, hasFocus());
      return;
    }
    theme->DrawItemBackground(painter, rect(), underMouse() || isDown() || isChecked());
    if (!icon().isNull()) icon().paint(&painter, IconRect());
    painter.setPen(theme->GetItemTextColor());
    painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, TextRect().width()));
  }

  // A caption cut short in a narrow panel shows whole in its tool tip.
  void resizeEvent(QResizeEvent* event) override {
    QToolButton::resizeEvent(event);
    // The empty string clears an earlier tip once the button is wide enough again.
    if (!m_group) setToolTip(TextRoom(font(), text()) > TextRect().width() ? text() : QString());
    else if (const CTaskPanelPaintTheme* theme = m_panel->GetTheme())
      setToolTip(theme->IsGroupCaptionCut(text(), width()) ? text() : QString());
  }

 private:
  // An item's icon and caption inside its margins (10, 2, 10, 2).
  QRect IconRect() const {
    const QRect inner = rect().adjusted(10, 2, -10, -2);
    return {inner.left(), inner.top() + (inner.height() - iconSize().height()) / 2, iconSize().width(), iconSize().height()};
  }
  QRect TextRect() const {
    const QRect inner = rect().adjusted(10, 2, -10, -2);
    // QRect::right() is the last pixel inside, so 5 leaves a gap of 4: an icon at 10 to 33 puts
    // the text at 38.
    const int left = icon().isNull() ? inner.left() : IconRect().right() + 5;
    // In a button 108 wide the inner right edge is 97, so the text gets 97 - 38 + 1 = 60 pixels,
    // just what sizeHint reserved. The max keeps the width from going negative in a very narrow
    // button.
    return {left, inner.top(), std::max(0, inner.right() - left + 1), inner.height()};
  }

  const CTaskPanel* m_panel;
  bool m_group;
};

// The panel's background behind its groups, in the theme's colour.
class TaskPanelBody : public QWidget {
 public:
  explicit TaskPanelBody(const CTaskPanel* panel) : m_panel(panel) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (const CTaskPanelPaintTheme* theme = m_panel->GetTheme()) QPainter(this).fillRect(rect(), theme->GetBackgroundColor());
  }

 private:
  const CTaskPanel* m_panel;
};

// A shortcut bar's button, drawn by the bar's theme when it has one.
class ShortcutButton : public QToolButton {
 public:
  explicit ShortcutButton(const CShortcutBar* bar, QWidget* parent) : QToolButton(parent), m_bar(bar) {}
  QSize sizeHint() const override {
    if (!m_bar->GetTheme()) return QToolButton::sizeHint();
    return {TextRoom(font(), text()) + 16, fontMetrics().height() + 14};
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const CShortcutBarPaintTheme* theme = m_bar->GetTheme();
    if (!theme) {
      QToolButton::paintEvent(event);
      return;
    }
    QPainter painter(this);
    painter.setFont(font());
    theme->DrawItem(painter, rect(), text(), underMouse() || isDown() || isChecked());
  }

 private:
  const CShortcutBar* m_bar;
};

// The band between a shortcut bar's client and its buttons; shown only with a theme.
class ShortcutGripper : public QWidget {
 public:
  explicit ShortcutGripper(const CShortcutBar* bar, QWidget* parent) : QWidget(parent), m_bar(bar) {
    setFixedHeight(7);
    // Starts hidden; CShortcutBar::SetTheme shows it when a theme arrives and hides it when the
    // theme goes.
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (const CShortcutBarPaintTheme* theme = m_bar->GetTheme()) {
      QPainter painter(this);
      theme->DrawGripper(painter, rect());
    }
  }

 private:
  const CShortcutBar* m_bar;
};

}  // namespace

QString CTaskPanelItem::GetCaption() const { return m_button->text(); }

BOOL CTaskPanel::Create(CWnd* parent, UINT id, const QRect& rect) {
  auto* scroll = new QScrollArea(parent ? parent->GetWidget() : nullptr);
  scroll->setObjectName("taskPanel");
  if (!rect.isNull()) scroll->setGeometry(rect);
  // Lets the body follow the width of the view, which is what makes captions wrap and items
  // stretch with the panel.
  scroll->setWidgetResizable(true);
  auto* body = new TaskPanelBody(this);
  body->setObjectName("taskPanelBody");
  m_layout = new QVBoxLayout(body);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  // Takes the spare height so that groups stay packed at the top; it must remain the last entry,
  // since AddGroup inserts in front of it.
  m_layout->addStretch(1);
  scroll->setWidget(body);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->show();
  return Attach(scroll, id);
}

CTaskPanelItem* CTaskPanel::AddGroup(UINT id, const QString& caption) {
  // Groups and items share one map, so an id used by either is refused for both. A null layout
  // means Create has not run.
  if (!m_layout || m_items.count(id)) return nullptr;
  auto* button = new TaskPanelButton(this, true);
  button->setText(caption);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* body = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 6);
  bodyLayout->setSpacing(0);
  // The last position belongs to the stretch. For the first group the caption goes in at 0 and the
  // body at 1, which leaves the stretch at 2; the body must directly follow its caption.
  m_layout->insertWidget(m_layout->count() - 1, button);
  m_layout->insertWidget(m_layout->count() - 1, body);
  auto item = std::unique_ptr<CTaskPanelItem>(new CTaskPanelItem(id, true, button));
  item->m_body = body;
  // The map owns the item through a unique_ptr, so this pointer stays good for the click handler
  // and the caller while the entry exists, even as others are added.
  CTaskPanelItem* raw = item.get();
  m_items[id] = std::move(item);
  QObject::connect(button, &QToolButton::clicked, button, [this, raw] {
    // Toggles before telling anyone, so a receiver that asks IsGroupExpanded gets the new state.
    SetGroupExpanded(raw->GetID(), !IsGroupExpanded(raw->GetID()));
    OnClicked(raw);
  });
  return raw;
}

CTaskPanelItem* CTaskPanel::AddItem(UINT groupId, UINT id, const QString& caption) {
  CTaskPanelItem* group = FindItem(groupId);
  // The parent must be a group, not an item, because only groups are given a body to hold buttons.
  if (!group || !group->IsGroup() || m_items.count(id)) return nullptr;
  auto* button = new TaskPanelButton(this, false);
  button->setText(caption);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIconSize(QSize(24, 24));
  button->setAutoRaise(true);
  group->m_body->layout()->addWidget(button);
  auto item = std::unique_ptr<CTaskPanelItem>(new CTaskPanelItem(id, false, button));
  CTaskPanelItem* raw = item.get();
  m_items[id] = std::move(item);
  QObject::connect(button, &QToolButton::clicked, button, [this, raw] { OnClicked(raw); });
  return raw;
}

CTaskPanelItem* CTaskPanel::FindItem(UINT id) const {
  auto it = m_items.find(id);
  return it == m_items.end() ? nullptr : it->second.get();
}

void CTaskPanel::SetItemIcon(UINT id, const QPixmap& icon) {
  if (CTaskPanelItem* item = FindItem(id)) item->m_button->setIcon(QIcon(icon));
}

void CTaskPanel::SetIcons(const CImageList& images, const std::vector<UINT>& ids) {
  // Pairs images with ids by position and stops at the shorter: five images and three ids set
  // three icons. Ids the panel does not know are passed over by SetItemIcon.
  for (size_t i = 0; i < ids.size() && static_cast<int>(i) < images.GetImageCount(); ++i) {
    SetItemIcon(ids[i], images.GetImage(static_cast<int>(i)));
  }
}

void CTaskPanel::SetGroupExpanded(UINT groupId, bool expanded) {
  CTaskPanelItem* group = FindItem(groupId);
  if (!group || !group->IsGroup()) return;
  group->m_body->setVisible(expanded);
  // The cast holds because the check above lets only groups through, and AddGroup gives each of
  // them a TaskPanelButton.
  static_cast<TaskPanelButton*>(group->m_button)->m_expanded = expanded;
  // Setting the plain field repaints nothing, so the caption is asked to redraw its expanded
  // state.
  group->m_button->update();
}

void CTaskPanel::SetTheme(std::unique_ptr<CTaskPanelPaintTheme> theme) {
  // Stored even before Create; the buttons then find it when they are first measured.
  m_theme = std::move(theme);
  auto* scroll = qobject_cast<QScrollArea*>(GetWidget());
  if (!scroll) return;
  // Size hints depend on the theme and layouts cache them, so each button must report the change
  // or the old heights would stay.
  for (auto& [id, item] : m_items) item->m_button->updateGeometry();
  scroll->widget()->layout()->invalidate();
  scroll->update();
}

bool CTaskPanel::IsGroupExpanded(UINT groupId) const {
  CTaskPanelItem* group = FindItem(groupId);
  // Tests isHidden rather than isVisible, since the latter is also false for an open group while
  // the panel itself is not shown.
  return group && group->IsGroup() && !group->m_body->isHidden();
}

void CTaskPanel::ClickItem(UINT id) {
  // Takes the same path as a mouse click, so a group toggles and the target is notified; Qt
  // ignores the click on a disabled button.
  if (CTaskPanelItem* item = FindItem(id)) item->m_button->click();
}

void CTaskPanel::OnClicked(CTaskPanelItem* item) {
  CWnd* target = m_notify ? m_notify : GetParent();
  // The item travels as a bare pointer that the panel still owns. With neither a notify window nor
  // a parent the click is dropped.
  if (target) target->SendMessage(WM_TASKPANEL_NOTIFY, TASKPANEL_NOTIFY_CLICK, reinterpret_cast<LPARAM>(item));
}

// ---------------------------------------------------------------------------------------------

BOOL CShortcutBar::Create(CWnd* parent, UINT id, const QRect& rect) {
  auto* box = new QWidget(parent ? parent->GetWidget() : nullptr);
  if (!rect.isNull()) box->setGeometry(rect);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* stack = new QStackedWidget(box);
  // AddItem and SelectItem find the stack again by this name, so it must match in all three
  // places.
  stack->setObjectName("shortcutClient");
  // The stretch of 1 gives spare height to the client; the gripper and the buttons added later
  // line up below it.
  layout->addWidget(stack, 1);
  auto* gripper = new ShortcutGripper(this, box);
  gripper->setObjectName("shortcutGripper");
  layout->addWidget(gripper);
  box->show();
  return Attach(box, id);
}

void CShortcutBar::AddItem(UINT id, const QString& caption, CWnd* client) {
  QWidget* box = GetWidget();
  if (!box || !client || !client->GetWidget() || m_items.count(id)) return;
  auto* stack = box->findChild<QStackedWidget*>("shortcutClient");
  // Qt makes the stack the parent of the client's widget, so the client moves into the bar.
  stack->addWidget(client->GetWidget());
  auto* button = new ShortcutButton(this, box);
  button->setObjectName("shortcutButton");
  button->setText(caption);
  button->setCheckable(true);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  box->layout()->addWidget(button);
  m_items[id] = {button, client};
  QObject::connect(button, &QToolButton::clicked, button, [this, id] { SelectItem(id); });
  // The first item is selected at once, so its button is checked and m_selected is set without a
  // click.
  if (m_items.size() == 1) SelectItem(id);
}

void CShortcutBar::SelectItem(UINT id) {
  auto it = m_items.find(id);
  if (it == m_items.end() || !GetWidget()) return;
  auto* stack = GetWidget()->findChild<QStackedWidget*>("shortcutClient");
  stack->setCurrentWidget(it->second.second->GetWidget());
  // The buttons are checkable on their own, so a click on the selected one would uncheck it;
  // setting each of them here keeps exactly the chosen one checked.
  for (auto& [other, parts] : m_items) parts.first->setChecked(other == id);
  m_selected = id;
}

void CShortcutBar::SetTheme(std::unique_ptr<CShortcutBarPaintTheme> theme) {
  m_theme = std::move(theme);
  QWidget* box = GetWidget();
  if (!box) return;
  if (auto* gripper = box->findChild<QWidget*>("shortcutGripper")) gripper->setVisible(m_theme != nullptr);
  // The themed and plain size hints differ, so the layout has to measure the buttons again.
  for (auto& [id, parts] : m_items) parts.first->updateGeometry();
  box->update();
}
