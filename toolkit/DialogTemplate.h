#pragma once
// Dialog templates as data. Each template is one file res/dialogs/<id>.dlg:
//
//   # Comment lines start with '#'.
//   dialog 100 "About Zelvior" 554 185          id, caption, width and height in dialog units
//   font "MS Sans Serif" 8                      optional (this is the default)
//   style caption sysmenu modalframe            optional words: caption sysmenu modalframe
//                                               resizable child (dialogs never have minimise or
//                                               maximise buttons; without sysmenu, no close box)
//   # kind      id     x    y    w    h   "text"   options...
//   icon        -1     9    9   20   20   "334"
//   static    1207    42   22  100    8   ""       noprefix
//   edit      1001    42   40  100   12   ""       number anchor=0,0,1,0
//   defbutton 15221   11  156   81   14   "OK"     anchor=1,1,1,1
//
// Kinds: static, icon (text = image resource), edit, button, defbutton, check, radio, groupbox,
// combo, listbox, list (report-style list control), report (record-based report control),
// progress, slider, ipaddress, tree, browse
// (an edit with a picker button), custom (an empty child window to take over or paint).
// Options are words or key=value:
//   disabled hidden group(starts a radio group) noprefix right center sunken link
//   button, defbutton: icon=<image resource> (the picture the button shows)
//   edit: readonly multiline number password wantreturn vscroll hscroll
//   combo: dropdown (editable) or dropdownlist (the default); sort; items=a|b|c
//   listbox: sort items=a|b|c     slider: vertical range=0,100     progress: range=0,100
//   browse: folder or file (the default), save, filter=Text files (*.txt)
//   anchor=l,t,r,b  how much of the dialog's growth each edge follows (0..1): 0,0,1,1 grows
//                   with the dialog, 1,1,1,1 stays at the bottom right; only resizable dialogs.
// Ids are numbers; -1 is a control nobody addresses.

#include "platform/Window.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

struct DialogControl {
  QString kind;
  UINT id = 0;
  QRect rect;  // dialog units
  QString text;
  QStringList flags;
  std::map<QString, QString> values;

  bool Has(const QString& flag) const { return flags.contains(flag); }
  QString Value(const QString& key, const QString& fallback = QString()) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
};

struct DialogTemplate {
  UINT id = 0;
  QString caption;
  QSize size;  // dialog units
  QString fontFace = "MS Sans Serif";
  int fontPoints = 8;
  QStringList style;
  std::vector<DialogControl> controls;

  bool Has(const QString& word) const { return style.contains(word); }
};

// Reads template text; answers nothing and the reason (with the line number) when it is not valid.
std::optional<DialogTemplate> ParseDialogTemplate(const QString& text, QString* error = nullptr);
// The compiled-in template res/dialogs/<id>.dlg.
std::optional<DialogTemplate> LoadDialogTemplate(UINT id, QString* error = nullptr);
