#pragma once
// Menus and accelerator tables as data, and popup menus.
//
// res/menus/<id>.menu:                      res/menus/<id>.accel:
//   popup "&File"                             # keys as Qt writes them, then the command id
//     item 57665 "E&xit"                      Ctrl+C        57634
//   end                                       Shift+Insert  57637
//   popup "&Windows"                          F1            32847
//     item 59393 "Status Bar" checked
//     separator
//     popup "More"  ...  end
//   end
// Item options: checked, disabled. Choosing an item sends WM_COMMAND (wParam = the id) to the
// menu's owner window; an accelerator sends it with the high word 1.

#include "toolkit/Wnd.h"

#include <QKeySequence>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

struct MenuNode {
  enum Kind { Item, Separator, Popup } kind = Item;
  UINT id = 0;
  QString text;
  bool checked = false;
  bool disabled = false;
  std::vector<MenuNode> children;
};

struct Accelerator {
  QKeySequence keys;
  UINT id = 0;
};

std::optional<std::vector<MenuNode>> ParseMenu(const QString& text, QString* error = nullptr);
std::optional<std::vector<MenuNode>> LoadMenuResource(UINT id, QString* error = nullptr);
std::optional<std::vector<Accelerator>> ParseAccelerators(const QString& text, QString* error = nullptr);
std::optional<std::vector<Accelerator>> LoadAcceleratorResource(UINT id, QString* error = nullptr);

// Fills a menu bar or a menu; each action carries its command id (QAction::data) and sends
// WM_COMMAND to the owner when triggered.
void FillMenuBar(QMenuBar* bar, const std::vector<MenuNode>& nodes, CWnd* owner);
void FillMenu(QMenu* menu, const std::vector<MenuNode>& nodes, CWnd* owner);

// Installs the accelerators in a window (active while that window or its children have focus).
void InstallAccelerators(QWidget* window, const std::vector<Accelerator>& table, CWnd* owner);

// Shows sub-menu subMenu of menu resource menuId at a screen point; the chosen command goes to the
// owner as WM_COMMAND. Answers the chosen id, 0 when nothing was chosen.
UINT TrackPopupMenu(UINT menuId, int subMenu, const QPoint& screenPoint, CWnd* owner);
