/*
 * Turns line-based menu and accelerator text into node trees and tables, then into Qt actions and
 * shortcuts that send command ids to an owner window. The two loaders read a resource by number
 * and pass it to the matching parser, which returns either a complete result or nothing plus an
 * error with its line number. Actions and shortcuts look their window up again when they fire,
 * whereas the popup path wires no owner and sends the chosen command itself after the menu closes.
 */
#include "toolkit/Menu.h"

#include "toolkit/NestedLoopWindow.h"
#include "toolkit/Resources.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace {

// On success pos stands just past the closing quote, where ParseMenu goes on to read the options.
// out is appended to, so it must come in empty. A backslash makes the next character literal: \"
// yields a quote and \n a plain n.
bool ReadQuoted(const QString& line, int& pos, QString& out) {
  while (pos < line.size() && line[pos].isSpace()) ++pos;
  if (pos >= line.size() || line[pos] != '"') return false;
  for (++pos; pos < line.size(); ++pos) {
    if (line[pos] == '\\' && pos + 1 < line.size()) out += line[++pos];
    else if (line[pos] == '"') return ++pos, true;
    else out += line[pos];
  }
  return false;
}

// A file that cannot be opened gives an empty string, which both loaders treat as absent.
QString ReadResource(const QString& path) {
  toolkit::InitResources();
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The lambda holds the handle, not the pointer, because the action may outlive its owner; when the
// lookup yields null the command is dropped.
void Connect(QAction* action, UINT id, CWnd* owner) {
  action->setData(id);
  const HWND target = owner ? owner->GetSafeHwnd() : NULL_HWND;
  QObject::connect(action, &QAction::triggered, action, [target, id] {
    if (CWnd* wnd = CWnd::FromHandle(target)) wnd->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
  });
}

void FillInto(QMenu* menu, const std::vector<MenuNode>& nodes, CWnd* owner) {
  for (const MenuNode& n : nodes) {
    if (n.kind == MenuNode::Separator) {
      menu->addSeparator();
    } else if (n.kind == MenuNode::Popup) {
      FillInto(menu->addMenu(n.text), n.children, owner);
    } else {
      QAction* a = menu->addAction(n.text);
      // Only items that start out checked are checkable; Qt flips their mark itself when they are
      // chosen.
      a->setCheckable(n.checked);
      a->setChecked(n.checked);
      a->setEnabled(!n.disabled);
      Connect(a, n.id, owner);
    }
  }
}

}  // namespace

std::optional<std::vector<MenuNode>> ParseMenu(const QString& text, QString* error) {
  std::vector<MenuNode> top;
  std::vector<MenuNode*> stack;  // open popups
  int lineNo = 0;
  auto fail = [&](const QString& why) -> std::optional<std::vector<MenuNode>> {
    if (error) *error = QString("line %1: %2").arg(lineNo).arg(why);
    return std::nullopt;
  };
  auto current = [&]() -> std::vector<MenuNode>& { return stack.empty() ? top : stack.back()->children; };
  for (const QString& raw : text.split('\n')) {
    ++lineNo;
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QString word = line.section(' ', 0, 0);
    if (word == "end") {
      if (stack.empty()) return fail("end without popup");
      stack.pop_back();
    } else if (word == "separator") {
      if (stack.empty()) return fail("separator outside a popup");
      current().push_back({MenuNode::Separator, 0, {}, false, false, {}});
    } else if (word == "popup") {
      int pos = 5;
      MenuNode node{MenuNode::Popup, 0, {}, false, false, {}};
      if (!ReadQuoted(line, pos, node.text)) return fail("popup needs a quoted title");
      current().push_back(node);
      // The argument is evaluated before the push, so current() still means the parent list here
      // and the pointer is to the node just copied into it.
      stack.push_back(&current().back());
      // Pointers into the vectors stay valid: a popup's own list only grows after it is on the stack,
      // and its parent list does not grow while it is open.
    } else if (word == "item") {
      if (stack.empty()) return fail("item outside a popup");
      const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
      bool ok = false;
      MenuNode node{MenuNode::Item, parts.size() > 1 ? parts[1].toUInt(&ok) : 0, {}, false, false, {}};
      // The text may contain spaces, so it is read from the whole line, not from parts. For item
      // 59393 "Status Bar" checked, parts[1] gives the id, ReadQuoted leaves pos after the second
      // quote, and only checked remains as an option.
      int pos = line.indexOf('"');
      if (!ok || pos < 0 || !ReadQuoted(line, pos, node.text)) return fail("expected: item <id> \"<text>\" [checked] [disabled]");
      const QStringList options = line.mid(pos).split(' ', Qt::SkipEmptyParts);
      for (const QString& o : options) {
        if (o == "checked") node.checked = true;
        else if (o == "disabled") node.disabled = true;
        else return fail(QString("unknown item option '%1'").arg(o));
      }
      current().push_back(node);
    } else {
      return fail(QString("unknown line '%1'").arg(word));
    }
  }
  // lineNo is now the last line of the text, so this error does not point at the popup left open.
  if (!stack.empty()) return fail("popup without end");
  return top;
}

std::optional<std::vector<MenuNode>> LoadMenuResource(UINT id, QString* error) {
  const QString text = ReadResource(QString(":/menus/%1.menu").arg(id));
  // Empty text would parse as a valid menu with no nodes, so it has to be caught before ParseMenu.
  if (text.isEmpty()) {
    if (error) *error = QString("no menu %1").arg(id);
    return std::nullopt;
  }
  return ParseMenu(text, error);
}

std::optional<std::vector<Accelerator>> ParseAccelerators(const QString& text, QString* error) {
  std::vector<Accelerator> table;
  int lineNo = 0;
  for (const QString& raw : text.split('\n')) {
    ++lineNo;
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
    bool ok = false;
    // ok stays false unless the line has exactly two parts, so a key sequence written with a space
    // in it is rejected.
    const UINT id = parts.size() == 2 ? parts[1].toUInt(&ok) : 0;
    const QKeySequence keys = parts.isEmpty() ? QKeySequence() : QKeySequence::fromString(parts[0], QKeySequence::PortableText);
    if (!ok || keys.isEmpty() || keys[0].key() == Qt::Key_unknown) {
      if (error) *error = QString("line %1: expected: <keys> <command id>").arg(lineNo);
      return std::nullopt;
    }
    table.push_back({keys, id});
  }
  return table;
}

std::optional<std::vector<Accelerator>> LoadAcceleratorResource(UINT id, QString* error) {
  const QString text = ReadResource(QString(":/menus/%1.accel").arg(id));
  if (text.isEmpty()) {
    if (error) *error = QString("no accelerator table %1").arg(id);
    return std::nullopt;
  }
  return ParseAccelerators(text, error);
}

void FillMenuBar(QMenuBar* bar, const std::vector<MenuNode>& nodes, CWnd* owner) {
  for (const MenuNode& n : nodes) {
    if (n.kind == MenuNode::Popup) {
      FillInto(bar->addMenu(n.text), n.children, owner);
    } else if (n.kind == MenuNode::Item) {
      Connect(bar->addAction(n.text), n.id, owner);
    }
  }
}

void FillMenu(QMenu* menu, const std::vector<MenuNode>& nodes, CWnd* owner) { FillInto(menu, nodes, owner); }

void InstallAccelerators(QWidget* window, const std::vector<Accelerator>& table, CWnd* owner) {
  const HWND target = owner ? owner->GetSafeHwnd() : NULL_HWND;
  for (const Accelerator& a : table) {
    // The window owns the shortcut. If two shortcuts in one window share their keys, Qt emits
    // activatedAmbiguously instead of activated, and neither command is sent.
    auto* shortcut = new QShortcut(a.keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    const UINT id = a.id;
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [target, id] {
      // For id 57634 (0xE122) wParam becomes 0x1E122; an id must fit in 16 bits to arrive whole.
      if (CWnd* wnd = CWnd::FromHandle(target)) wnd->SendMessage(WM_COMMAND, MAKEWPARAM(id, 1), 0);
    });
  }
}

UINT TrackPopupMenu(UINT menuId, int subMenu, const QPoint& screenPoint, CWnd* owner) {
  const auto nodes = LoadMenuResource(menuId);
  if (!nodes || subMenu < 0 || subMenu >= static_cast<int>(nodes->size())) return 0;
  const MenuNode& popup = (*nodes)[static_cast<size_t>(subMenu)];
  // The owner's window may go while the menu is open, and take the menu along.
  const CNestedLoopWindow<QMenu> menu(owner ? owner->GetWidget() : nullptr);
  FillInto(menu.get(), popup.children, nullptr);  // the choice is sent below, once the menu has closed
  QAction* chosen = menu->exec(screenPoint);
  // This test must come before chosen is read: the actions go with the menu, so chosen may dangle
  // once the menu is gone, and owner may be gone too.
  if (!menu) return 0;
  const UINT id = chosen ? chosen->data().toUInt() : 0;
  if (id && owner) owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return id;
}
