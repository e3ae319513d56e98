#pragma once
// The views navigator: a task panel of captioned groups holding clickable items with icons, and
// the shortcut bar that hosts it. A click is sent to the panel's notification window as
// WM_TASKPANEL_NOTIFY with code TASKPANEL_NOTIFY_CLICK and lParam the CTaskPanelItem* (a group's
// caption is an item too; IsGroup tells them apart).

#include "toolkit/Resources.h"
#include "toolkit/Wnd.h"

#include <QColor>

#include <map>
#include <memory>

class QPainter;
class QToolButton;
class QVBoxLayout;

// What draws and measures a task panel: its background, group captions (with the expand triangle)
// and item backgrounds. Without one the panel shows plain buttons.
class CTaskPanelPaintTheme {
 public:
  virtual ~CTaskPanelPaintTheme() = default;
  virtual int GetCaptionHeight() const = 0;
  // The height a caption of this text needs at this width (word-wrapped).
  virtual int MeasureGroupCaption(const QString& text, int width) const = 0;
  // Whether a caption of this text is drawn cut at this width; the caption then has its whole text
  // as its tool tip.
  virtual bool IsGroupCaptionCut(const QString& text, int width) const = 0;
  virtual void DrawGroupCaption(QPainter& painter, const QRect& caption, const QString& text, bool collapsible,
                                bool expanded, bool focused) const = 0;
  // Hot, pressed or selected items are highlighted.
  virtual void DrawItemBackground(QPainter& painter, const QRect& item, bool highlighted) const = 0;
  virtual QColor GetBackgroundColor() const = 0;
  virtual QColor GetItemTextColor() const = 0;
};

// What draws a shortcut bar's buttons and the gripper band above them.
class CShortcutBarPaintTheme {
 public:
  virtual ~CShortcutBarPaintTheme() = default;
  virtual void DrawItem(QPainter& painter, const QRect& item, const QString& text, bool highlighted) const = 0;
  virtual void DrawGripper(QPainter& painter, const QRect& gripper) const = 0;
};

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
  ~CTaskPanel() override { DestroyWindow(); }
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
  // The panel owns its theme; call after Create.
  void SetTheme(std::unique_ptr<CTaskPanelPaintTheme> theme);
  const CTaskPanelPaintTheme* GetTheme() const { return m_theme.get(); }

 private:
  void OnClicked(CTaskPanelItem* item);
  std::unique_ptr<CTaskPanelPaintTheme> m_theme;
  CWnd* m_notify = nullptr;
  QVBoxLayout* m_layout = nullptr;
  std::map<UINT, std::unique_ptr<CTaskPanelItem>> m_items;
};

// A bar of named client windows, one shown at a time, selected by the buttons along its bottom.
class CShortcutBar : public CWnd {
 public:
  ~CShortcutBar() override { DestroyWindow(); }
  BOOL Create(CWnd* parent, UINT id = 0, const QRect& rect = QRect());
  void AddItem(UINT id, const QString& caption, CWnd* client);
  void SelectItem(UINT id);
  UINT GetSelectedItem() const { return m_selected; }
  // The bar owns its theme; call after Create.
  void SetTheme(std::unique_ptr<CShortcutBarPaintTheme> theme);
  const CShortcutBarPaintTheme* GetTheme() const { return m_theme.get(); }

 private:
  std::unique_ptr<CShortcutBarPaintTheme> m_theme;
  std::map<UINT, std::pair<QToolButton*, CWnd*>> m_items;
  UINT m_selected = 0;
};
