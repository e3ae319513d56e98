/*
 * Lays out a view's docking panes and gives each pane its window when it is shown. For a column of
 * lists, InstallListColumn installs the manager, stacks a pane per list and applies the settings
 * views share. The lists themselves come later through AttachList, which finds the pane's entry by
 * id and leaves the attaching to AttachContent.
 */
#include "controls/DockingPaneWnd.h"

#include "controls/ListCtrlEx.h"
#include "toolkit/Dialog.h"

CDockingPaneWnd::CDockingPaneWnd() { SetCustomTheme(new CDockingPaneWndTheme(FALSE)); }

void CDockingPaneWnd::SetCustomTheme(CDockingPaneWndTheme* theme) {
  m_pTheme.reset(theme);
  SetTheme(m_pTheme->IsLight() != FALSE);
}

BOOL CDockingPaneWnd::InstallViewPanes(CWnd* view) {
  if (!InstallDockingPanes(view)) return FALSE;
  auto* leftOver = new QWidget;
  leftOver->setMaximumSize(0, 0);
  Host()->setCentralWidget(leftOver);
  return TRUE;
}

void CDockingPaneWnd::ApplyViewSettings() {
  AllowDragTabbing(false);
  SetCustomTheme(new CDockingPaneWndTheme(TRUE));
  SetDefaultPaneOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE | PANE_OPTION_NO_FLOAT);
}

void CDockingPaneWnd::InstallListColumn(CWnd* view, const std::vector<ListPane>& lists, DWORD options) {
  InstallViewPanes(view);
  CDockingPane* above = nullptr;
  for (const ListPane& list : lists) {
    // The first pane docks at the top, each later one below the pane created before it.
    CDockingPane* pane = CreatePane(list.pane, QRect(QPoint(0, 0), list.size), above ? DOCK_BOTTOM : DOCK_TOP, above);
    if (pane) pane->SetOptions(options);
    above = pane;
  }
  ApplyViewSettings();
  ShareRoomByInitialSizes();
}

void CDockingPaneWnd::BindLists(CDataExchange* pDX, const std::vector<ListPane>& lists) {
  for (const ListPane& list : lists) DDX_Control(pDX, list.control, *list.list);
}

bool CDockingPaneWnd::AttachList(CDockingPane* pane, const std::vector<ListPane>& lists) {
  for (const ListPane& list : lists)
    if (pane && pane->GetID() == list.pane) return AttachContent(pane, {{list.pane, list.list}});
  return false;
}

bool CDockingPaneWnd::AttachContent(CDockingPane* pane, std::initializer_list<std::pair<UINT, CWnd*>> contents) {
  if (!pane) return false;
  for (const auto& [id, window] : contents) {
    // A pane that already shows a window keeps it, so a repeated notification attaches nothing
    // new.
    if (!pane->GetChild() && pane->GetID() == id) pane->Attach(window);
  }
  // A list in a pane shows the pane's font: its headings are fitted to it.
  if (auto* list = dynamic_cast<CListCtrlEx*>(pane->GetChild())) list->FitHeadings();
  // Also true for a window attached by an earlier call, even if no id matched this time.
  return pane->GetChild() != nullptr;
}
