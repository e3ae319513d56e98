#include "views/MessageViewBase.h"

#include "app/shell/ShellIds.h"
#include "views/MessageTab.h"

CMessageViewBase::CMessageViewBase(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
  OnMessage(WM_TVX_VIEW_ACTIVATE, [this](WPARAM w, LPARAM l) { return OnViewActivate(w, l); });
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    LayoutView();
    return 0;
  });
}

CMessageViewBase::~CMessageViewBase() { DestroyWindow(); }

int CMessageViewBase::GetViewId() const { return m_nViewId == 0 ? IDS_VIEW_BASE_NOT_DEFINED : m_nViewId; }

void CMessageViewBase::ProcRxMessage(CTVXVeviROPacket*) {}
void CMessageViewBase::LayoutView() {}
void CMessageViewBase::OnTabSelected() {}
void CMessageViewBase::OnTabDeselected() {}

void CMessageViewBase::CreateView(UINT templateId, CWnd* parent) { Create(templateId, parent); }

LRESULT CMessageViewBase::OnViewActivate(WPARAM, LPARAM lParam) {
  const bool show = lParam != 0;
  m_bActive = show;
  CWnd* host = GetParent() ? GetParent() : GetOwner();
  if (auto* tab = dynamic_cast<CMessageTab*>(host)) tab->ShowViewTab(show, m_strTitle, this);
  return 0;
}
