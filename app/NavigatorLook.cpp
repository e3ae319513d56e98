// The views navigator's look: the task panel and its shortcut bar draw through the program's themes.

#include <QWidget>

#include <memory>

#include "app/KitThemes.h"
#include "app/ShortcutBarWnd.h"
#include "app/TaskPanelWnd.h"

void CShortcutBarWnd::SetOwnTheme() {
  SetTheme(std::make_unique<CShortcutBarWndTheme>());
}

BOOL CTaskPanelWnd::Create(CWnd* parent, UINT id, const QRect& rect) {
  if (!CTaskPanel::Create(parent, id, rect)) return FALSE;
  auto theme = std::make_unique<CTaskPanelWndTheme>();
  QFont captionFont = GetWidget()->font();
  captionFont.setBold(true);
  theme->RefreshMetrics(captionFont);
  SetTheme(std::move(theme));
  return TRUE;
}
