/*
 * Passes packets and the notice of lost live data straight on to one page, which is created as a
 * child of the view and attached to the single pane when that pane is about to show.
 */
#include "views/MessageViewRawData.h"

MessageViewRawData::MessageViewRawData(CWnd* parent) : CMessageViewBase(IDD, parent) {
  // Registered before the pane is created, so that its show notification finds the handler and the
  // page gets attached.
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM w, LPARAM l) { return OnDockingPaneNotify(w, l); });
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
  AddMessage("ALL");
  m_panes.InstallViewPanes(this);
  m_panes.CreatePane(IDP_DATA_VIEW, QRect(0, 0, 900, 900), DOCK_TOP);
  m_panes.ApplyViewSettings();
}

// The page lives in the pane; both go with the view's window.
MessageViewRawData::~MessageViewRawData() { DestroyWindow(); }

BOOL MessageViewRawData::OnInitDialog() {
  CMessageViewBase::OnInitDialog();
  m_dlgData.Create(CConfigureViewDataDlg::IDD, this);
  return TRUE;
}

LRESULT MessageViewRawData::OnDockingPaneNotify(WPARAM code, LPARAM record) {
  if (code != DOCKPANE_NOTIFY_SHOWWINDOW) return 0;
  CDockingPaneWnd::AttachContent(reinterpret_cast<CDockingPane*>(record), {{IDP_DATA_VIEW, &m_dlgData}});
  return 1;
}

void MessageViewRawData::ProcRxMessage(CTVXVeviROPacket* packet) { m_dlgData.ProcRxMessage(packet); }

void MessageViewRawData::OnNoLiveData(const QString& reason) { m_dlgData.NoteNoLiveData(reason); }
