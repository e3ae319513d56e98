#include "controls/DockingPaneWnd.h"

#include "controls/ListCtrlEx.h"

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

bool CDockingPaneWnd::AttachContent(CDockingPane* pane, std::initializer_list<std::pair<UINT, CWnd*>> contents) {
  if (!pane) return false;
  for (const auto& [id, window] : contents) {
    if (!pane->GetChild() && pane->GetID() == id) pane->Attach(window);
  }
  // A list in a pane shows the pane's font: its headings are fitted to it.
  if (auto* list = dynamic_cast<CListCtrlEx*>(pane->GetChild())) list->FitHeadings();
  return pane->GetChild() != nullptr;
}
