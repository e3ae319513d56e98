#pragma once
// The raw data view: every packet of the receiver port, the playback file and the Ethernet link
// ("ALL") while the view is active, handed to the raw data monitor page in its one pane. The page
// is a history of what came; when the receiver is no longer heard it says so as its last line.

#include "controls/DockingPaneWnd.h"
#include "dialogs/ConfigureViewDataDlg.h"
#include "views/base/MessageViewBase.h"

class MessageViewRawData : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  static constexpr UINT IDP_DATA_VIEW = 22212;

  explicit MessageViewRawData(CWnd* parent);
  ~MessageViewRawData() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  CConfigureViewDataDlg& GetPage() { return m_dlgData; }
  CDockingPaneWnd& GetPaneManager() { return m_panes; }

 private:
  void OnNoLiveData(const QString& reason) override;
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM record);

  CConfigureViewDataDlg m_dlgData;
  CDockingPaneWnd m_panes;
};
