#pragma once
// The catalogue of the frame's data views and tool dialogs: one row each. The frame creates them,
// binds their menu commands, fills the menu popups and the views navigator, and dispatches the
// navigator's clicks by looping over the rows, so a new view or tool dialog is its own files plus
// one row in app/Catalogue.cpp (see app/README.md).

#include <memory>
#include <vector>

#include "platform/Window.h"

class CWnd;
class CMessageViewBase;
class CConfigureBaseDlg;

// Row flags.
// The view is activated (subscribed, its tab shown) as soon as the frame has created it.
inline constexpr int CATALOGUE_ACTIVATE_AT_START = 0x1;
// Made only by a frame in the RTK wizard mode; an advanced frame leaves the row out.
inline constexpr int CATALOGUE_WIZARD_MODE_ONLY = 0x2;

struct CatalogueRow {
  // The view or tool id; also its string ("tool tip\ntab title" for a view, the title for a tool).
  int id = 0;
  // The class's dialog template (ViewRow and ToolRow take it from the class).
  UINT templateId = 0;
  // The menu command that shows it; 0 for none.
  UINT command = 0;
  // The navigator group (and the menu popup of the same caption) that lists it; 0 for none.
  UINT group = 0;
  // The navigator item; its string is the caption of the item and of the menu command.
  UINT item = 0;
  // The item's image in the navigator strip; -1 for none.
  int image = -1;
  // Tool dialogs: the image of its toolbar entry.
  int toolImage = -1;
  int flags = 0;
  // The control ids the class reaches in its template (the drift test checks the template has
  // them; a tool dialog's Close button is checked for every tool).
  std::vector<UINT> controls = {};
  // Exactly one of the two is set: a view is made inside the message tab, a tool dialog with the
  // frame as parent.
  std::unique_ptr<CMessageViewBase> (*createView)(CWnd* tab) = nullptr;
  std::unique_ptr<CConfigureBaseDlg> (*createTool)(CWnd* frame) = nullptr;

  bool IsView() const { return createView != nullptr; }
  // Whether a frame of that mode makes the row.
  bool InMode(int mode) const;
};

// A row for the view class View (its template is View::IDD).
template <class View>
CatalogueRow ViewRow(CatalogueRow row) {
  row.templateId = View::IDD;
  row.createView = [](CWnd* tab) -> std::unique_ptr<CMessageViewBase> { return std::make_unique<View>(tab); };
  return row;
}

// A row for the tool dialog class Tool (its template is Tool::IDD).
template <class Tool>
CatalogueRow ToolRow(CatalogueRow row) {
  row.templateId = Tool::IDD;
  row.createTool = [](CWnd* frame) -> std::unique_ptr<CConfigureBaseDlg> { return std::make_unique<Tool>(frame); };
  return row;
}

// The program's views and tool dialogs, in the order the frame creates them and the menus and
// navigator list them.
const std::vector<CatalogueRow>& Catalogue();
// The navigator's groups in order; each is also the menu popup whose caption is its string.
const std::vector<UINT>& CatalogueGroups();
