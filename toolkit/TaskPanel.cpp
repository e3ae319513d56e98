#include "toolkit/TaskPanel.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The navigator's colours: flat blue-grey panel, blue gradient captions, warm highlighted items.
const char* kTaskPanelStyle =
    "QScrollArea#taskPanel, QWidget#taskPanelBody { background: rgb(229, 234, 240); border: none; }"
    "QToolButton[group=\"true\"] { color: white; font-weight: bold; text-align: left; padding: 5px 13px 5px 16px;"
    "  min-height: 25px; border: 1px solid rgb(58, 125, 170);"
    "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(145, 184, 213), stop:1 rgb(56, 106, 141)); }"
    "QToolButton[group=\"false\"] { color: black; text-align: left; padding: 2px 10px; border: none;"
    "  border-bottom: 1px dotted rgb(242, 245, 247); background: transparent; }"
    "QToolButton[group=\"false\"]:hover, QToolButton[group=\"false\"]:pressed { border: 1px solid rgb(205, 205, 204);"
    "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(253, 247, 214), stop:1 rgb(247, 208, 77)); }";

}  // namespace

QString CTaskPanelItem::GetCaption() const { return m_button->text(); }

BOOL CTaskPanel::Create(CWnd* parent, UINT id, const QRect& rect) {
  auto* scroll = new QScrollArea(parent ? parent->GetWidget() : nullptr);
  scroll->setObjectName("taskPanel");
  if (!rect.isNull()) scroll->setGeometry(rect);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  body->setObjectName("taskPanelBody");
  m_layout = new QVBoxLayout(body);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  m_layout->addStretch(1);
  scroll->setWidget(body);
  scroll->setStyleSheet(kTaskPanelStyle);
  scroll->show();
  return Attach(scroll, id);
}

CTaskPanelItem* CTaskPanel::AddGroup(UINT id, const QString& caption) {
  if (!m_layout || m_items.count(id)) return nullptr;
  auto* button = new QToolButton;
  button->setText(caption);
  button->setProperty("group", true);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* body = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 6);
  bodyLayout->setSpacing(0);
  m_layout->insertWidget(m_layout->count() - 1, button);
  m_layout->insertWidget(m_layout->count() - 1, body);
  auto item = std::unique_ptr<CTaskPanelItem>(new CTaskPanelItem(id, true, button));
  item->m_body = body;
  CTaskPanelItem* raw = item.get();
  m_items[id] = std::move(item);
  QObject::connect(button, &QToolButton::clicked, button, [this, raw] {
    SetGroupExpanded(raw->GetID(), !IsGroupExpanded(raw->GetID()));
    OnClicked(raw);
  });
  return raw;
}

CTaskPanelItem* CTaskPanel::AddItem(UINT groupId, UINT id, const QString& caption) {
  CTaskPanelItem* group = FindItem(groupId);
  if (!group || !group->IsGroup() || m_items.count(id)) return nullptr;
  auto* button = new QToolButton;
  button->setText(caption);
  button->setProperty("group", false);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIconSize(QSize(24, 24));
  button->setAutoRaise(true);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
  for (size_t i = 0; i < ids.size() && static_cast<int>(i) < images.GetImageCount(); ++i) {
    SetItemIcon(ids[i], images.GetImage(static_cast<int>(i)));
  }
}

void CTaskPanel::SetGroupExpanded(UINT groupId, bool expanded) {
  CTaskPanelItem* group = FindItem(groupId);
  if (group && group->IsGroup()) group->m_body->setVisible(expanded);
}

bool CTaskPanel::IsGroupExpanded(UINT groupId) const {
  CTaskPanelItem* group = FindItem(groupId);
  return group && group->IsGroup() && !group->m_body->isHidden();
}

void CTaskPanel::ClickItem(UINT id) {
  if (CTaskPanelItem* item = FindItem(id)) item->m_button->click();
}

void CTaskPanel::OnClicked(CTaskPanelItem* item) {
  CWnd* target = m_notify ? m_notify : GetParent();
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
  stack->setObjectName("shortcutClient");
  layout->addWidget(stack, 1);
  box->setStyleSheet(
      "QToolButton#shortcutButton { color: black; text-align: left; padding: 4px; border: 1px solid rgb(52, 52, 52);"
      "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(145, 184, 213), stop:1 rgb(56, 106, 141)); }"
      "QToolButton#shortcutButton:checked, QToolButton#shortcutButton:hover {"
      "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(253, 247, 214), stop:1 rgb(247, 208, 77)); }");
  box->show();
  return Attach(box, id);
}

void CShortcutBar::AddItem(UINT id, const QString& caption, CWnd* client) {
  QWidget* box = GetWidget();
  if (!box || !client || !client->GetWidget() || m_items.count(id)) return;
  auto* stack = box->findChild<QStackedWidget*>("shortcutClient");
  stack->addWidget(client->GetWidget());
  auto* button = new QToolButton(box);
  button->setObjectName("shortcutButton");
  button->setText(caption);
  button->setCheckable(true);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  box->layout()->addWidget(button);
  m_items[id] = {button, client};
  QObject::connect(button, &QToolButton::clicked, button, [this, id] { SelectItem(id); });
  if (m_items.size() == 1) SelectItem(id);
}

void CShortcutBar::SelectItem(UINT id) {
  auto it = m_items.find(id);
  if (it == m_items.end() || !GetWidget()) return;
  auto* stack = GetWidget()->findChild<QStackedWidget*>("shortcutClient");
  stack->setCurrentWidget(it->second.second->GetWidget());
  for (auto& [other, parts] : m_items) parts.first->setChecked(other == id);
  m_selected = id;
}
