// The frame's registries of views and tool dialogs and the commands that show and hide them.

#include "app/MainFrame.h"
#include "app/ReceiverLink.h"
#include "app/Resource.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "dialogs/ConfigureLoggingDlg.h"
#include "dialogs/ConfigureUserProfileDlg.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "platform/MessageBox.h"
#include "toolkit/Resources.h"
#include "views/base/MessageViewBase.h"

void CMainFrame::CreateViewsAndTools() {
  // SetConnectedPort builds the caption of a connected port from this title and goes back to the
  // bare title when the link ends.
  m_strTitle = toolkit::LoadString(IDS_TITLE_ADVANCED);
  SetWindowText(m_strTitle);
  CreateViews();
  CreateTools();
}

void CMainFrame::CreateViews() {
  CMessageTab* tab = &m_wndView.GetMessageTab();
  for (const CatalogueRow& row : m_catalogue) {
    if (!row.IsView() || !row.InMode(m_nMode)) continue;
    // AddView owns the view from its first line on. The raw pointer stays good for the activation
    // below because m_arrViews keeps the view alive.
    CMessageViewBase* view = row.createView(tab).release();
    AddView(row.id, view);
    // A view that stays subscribed (the dashboard) becomes the first tab.
    if (row.flags & CATALOGUE_ACTIVATE_AT_START) view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  }
}

void CMainFrame::CreateTools() {
  for (const CatalogueRow& row : m_catalogue) {
    if (row.createTool && row.InMode(m_nMode)) AddToolDialog(row.id, row.createTool(this).release(), row.toolImage);
  }
}

BOOL CMainFrame::AddView(int viewId, CMessageViewBase* view) {
  std::unique_ptr<CMessageViewBase> owned(view);
  const QString text = toolkit::LoadString(static_cast<UINT>(viewId));
  // With "Sky plot\nSky" the break is at 8 and mid(9) gives "Sky"; a text without a break gives -1
  // and is used whole.
  const int lineBreak = text.indexOf('\n');
  const QString title = lineBreak >= 0 ? text.mid(lineBreak + 1) : text;
  view->SetViewId(viewId);
  view->SetTitle(title);
  const BOOL added = m_wndView.GetMessageTab().AddView(title, view->GetImage(), view->GetFlags(), view);
  // A view without this flag gets no entry here, so ShowView and CloseAllViews pass it over. It is
  // kept in m_arrViews either way.
  if (view->GetFlags() & VIEW_FLAG_TOOLBAR_BUTTON) {
    m_arrViewItems.push_back({title, view, viewId, -1, false});
  }
  m_arrViews.push_back(std::move(owned));
  return added;
}

void CMainFrame::AddToolDialog(int toolId, CConfigureBaseDlg* dialog, int image) {
  // A null dialog must enter neither list: FindToolDialog takes an index found in m_arrToolItems
  // to read m_arrToolDialogs, so the two have to grow together, and CloseAllViews uses the dialogs
  // without a null test.
  if (!dialog) return;
  dialog->SetToolId(toolId);
  m_arrToolItems.push_back({toolkit::LoadString(static_cast<UINT>(toolId)), dialog, toolId, image, false});
  m_arrToolDialogs.emplace_back(dialog);
}

void CMainFrame::ShowView(int viewId) {
  for (auto& item : m_arrViewItems) {
    if (item.id == viewId && item.window && item.window->IsWindow()) {
      item.shown = true;
      item.window->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
      return;
    }
  }
}

void CMainFrame::ShowToolDialog(int toolId) {
  for (const auto& item : m_arrToolItems) {
    if (item.id == toolId && item.window) item.window->ShowWindow(SW_SHOW);
  }
}

CConfigureBaseDlg* CMainFrame::FindToolDialog(int toolId) const {
  for (std::size_t i = 0; i < m_arrToolItems.size(); ++i) {
    if (m_arrToolItems[i].id == toolId) return m_arrToolDialogs[i].get();
  }
  return nullptr;
}

void CMainFrame::CloseAllViews() {
  // The casts give the list one element type; a dialog that does not exist stays null through its
  // cast and is skipped below.
  for (CConfigureBaseDlg* dialog : {static_cast<CConfigureBaseDlg*>(m_wndDockBarTools.GetProfileDialog()),
                                    static_cast<CConfigureBaseDlg*>(m_wndDockBarTools.GetLoggingDialog()),
                                    static_cast<CConfigureBaseDlg*>(m_wndDockBarTools.GetPortDialog())}) {
    if (dialog && dialog->IsWindow()) dialog->ShowWindow(SW_HIDE);
  }
  if (IsWindow()) {
    for (const auto& dialog : m_arrToolDialogs) {
      if (dialog->IsWindow()) dialog->ShowWindow(SW_HIDE);
    }
  }
  for (auto& item : m_arrViewItems) {
    if (item.window && item.window->IsWindow()) {
      item.shown = false;
      item.window->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
    }
  }
}

// True means that the port dialog exists, not that it is visible; StartAutoBaud relies on this to
// use the pointer without a null test. During a playback, even a paused one, the dialog is left as
// it was.
bool CMainFrame::OnConnections() {
  if (IsPlayingBack()) {
    MessageBox(GetSafeHwnd(), CConfigureCOMPortDlg::CLOSE_SIMULATION_FIRST, MESSAGE_BOX_CAPTION, MB_ICONERROR | MB_OK);
    return false;
  }
  CConfigureCOMPortDlg* port = m_wndDockBarTools.GetPortDialog();
  if (port) port->ShowWindow(SW_SHOW);
  return port != nullptr;
}

LRESULT CMainFrame::OnTaskPanelNotify(WPARAM code, LPARAM item) {
  if (code == 2) return 1;
  if (code != 1) return 0;
  for (const CatalogueRow& row : m_catalogue) {
    // A row whose item is 0 cannot be chosen from the panel. A row of another mode with the same
    // item is passed over, and the first match ends the search.
    if (!row.item || row.item != static_cast<UINT>(item) || !row.InMode(m_nMode)) continue;
    if (row.IsView()) {
      ShowView(row.id);
    } else {
      ShowToolDialog(row.id);
    }
    break;
  }
  return 0;
}

void CMainFrame::DeleteViewsAndTools() {
  // This has to come first, while the windows exist, because it sends messages through the raw
  // pointers in m_arrViewItems.
  CloseAllViews();
  // Resetting one by one fixes the order of destruction to that of creation, which clear() alone
  // does not promise.
  for (auto& dialog : m_arrToolDialogs) dialog.reset();
  m_arrToolDialogs.clear();
  for (auto& view : m_arrViews) view.reset();
  m_arrViews.clear();
}
