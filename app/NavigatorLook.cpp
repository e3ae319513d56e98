// The views navigator's look: the colours of the task panel and of its shortcut bar.

#include <QWidget>

#include "app/ShortcutBarWnd.h"
#include "app/TaskPanelWnd.h"

void CShortcutBarWnd::SetOwnTheme() {
  if (QWidget* bar = GetWidget()) {
    bar->setStyleSheet(
        "QToolButton { color: black; border: 1px solid rgb(52, 52, 52);"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(145, 184, 213), stop:1 rgb(56, 106, 141)); }"
        "QToolButton:hover, QToolButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 rgb(253, 247, 214), stop:1 rgb(247, 208, 77)); }");
  }
}

BOOL CTaskPanelWnd::Create(CWnd* parent, UINT id, const QRect& rect) {
  if (!CTaskPanel::Create(parent, id, rect)) return FALSE;
  if (QWidget* panel = GetWidget()) {
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(229, 234, 240));
    panel->setPalette(palette);
  }
  return TRUE;
}
