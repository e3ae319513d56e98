#pragma once
// The views navigator: a task panel of captioned groups holding clickable items with icons, and
// the shortcut bar that hosts it. A click is sent to the panel's notification window as
// WM_TASKPANEL_NOTIFY with code TASKPANEL_NOTIFY_CLICK and lParam the CTaskPanelItem* (a group's
// caption is an item too; IsGroup tells them apart).

#include "toolkit/Resources.h"
#include "toolkit/Wnd.h"

#include <map>
#include <memory>

class QToolButton;
class QVBoxLayout;

inline constexpr UINT WM_TASKPANEL_NOTIFY = 0x27EC;
inline constexpr WPARAM TASKPANEL_NOTIFY_CLICK = 1;

class CTaskPanelItem {
 public:
  UINT GetID() const { return m_id; }
  bool IsGroup() const { return m_group; }
  QString GetCaption() const;
  QToolButton* Button() const { return m_button; }

 private:
  friend class CTaskPanel;
  CTaskPanelItem(UINT id, bool group, QToolButton* button) : m_id(id), m_group(group), m_button(button) {}
  UINT m_id;
  bool m_group;
  QToolButton* m_button;
  QWidget* m_body = nullptr;  // a group's item area
};

class CTaskPanel : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id = 0, const QRect& rect = QRect());
  void SetNotifyWindow(CWnd* window) { m_notify = window; }
  CTaskPanelItem* AddGroup(UINT id, const QString& caption);
  CTaskPanelItem* AddItem(UINT groupId, UINT id, const QString& caption);
  CTaskPanelItem* FindItem(UINT id) const;
  void SetItemIcon(UINT id, const QPixmap& icon);
  // Gives the items of an image strip their icons, in the order of the ids.
  void SetIcons(const CImageList& images, const std::vector<UINT>& ids);
  void SetGroupExpanded(UINT groupId, bool expanded);
  bool IsGroupExpanded(UINT groupId) const;
  // Clicks an item as the user would.
  void ClickItem(UINT id);

 private:
  void OnClicked(CTaskPanelItem* item);
  CWnd* m_notify = nullptr;
  QVBoxLayout* m_layout = nullptr;
  std::map<UINT, std::unique_ptr<CTaskPanelItem>> m_items;
};

// A bar of named client windows, one shown at a time, selected by the buttons along its bottom.
class CShortcutBar : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id = 0, const QRect& rect = QRect());
  void AddItem(UINT id, const QString& caption, CWnd* client);
  void SelectItem(UINT id);
  UINT GetSelectedItem() const { return m_selected; }

 private:
  std::map<UINT, std::pair<QToolButton*, CWnd*>> m_items;
  UINT m_selected = 0;
};
