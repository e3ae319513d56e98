/*
 * Gives the docking pane a theme it owns, starting with the non-light one.
 */
#include "app/controls/DockingPaneWnd.h"

CDockingPaneWnd::CDockingPaneWnd() { SetCustomTheme(new CDockingPaneWndTheme(FALSE)); }

void CDockingPaneWnd::SetCustomTheme(CDockingPaneWndTheme* theme) {
  m_pTheme.reset(theme);
  SetTheme(m_pTheme->IsLight() != FALSE);
}
