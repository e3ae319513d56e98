#pragma once
// The RTK view (wizard mode only): the receiver's RTK radio link and its reference (base) station
// functions. It shows the radio status of "[RTKRADIOSTATUS1B]" in two markup panes, fills the
// Radio Config pane after its Retrieve, lists the receiver's "[BASETABLE]" lines in the base pane
// and follows the "[SELFSURVEY]" state there. A pane's Refresh asks for the radio status and the
// survey state. A radio status that stops coming, or a receiver no longer heard, empties the two
// status panes.

#include <string>

#include "controls/DockingPaneWnd.h"
#include "views/base/MessageViewBase.h"
#include "views/RTKPanes.h"

class CKivoRTKRADIOSTATUS1B;

class CNewMessageViewRTK : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  // Pane ids; each is also the string of the pane's caption.
  static constexpr UINT IDP_RADIO_DATA = 4010;
  static constexpr UINT IDP_RADIO_CONFIG = 4012;
  static constexpr UINT IDP_BASE_CONFIG = 4013;
  static constexpr UINT IDP_BASE_STATUS = 4014;
  static constexpr const char* REFRESH_REQUESTS = "[OUTPUT]RTKRADIOSTATUS1B,ONCE\r\n[SELFSURVEY]\r\n";

  explicit CNewMessageViewRTK(CWnd* parent);
  ~CNewMessageViewRTK() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  CDockingPaneWnd& GetPaneManager() { return m_paneManager; }
  CRTKPaneConfig& GetRadioConfig() { return m_wndRadioConfig; }
  CRTKPaneInfo& GetRadioData() { return m_wndRadioData; }
  CRTKPaneBaseInfo& GetBaseStatus() { return m_wndBaseStatus; }
  CRTKPaneConfigBase& GetBaseConfig() { return m_wndBaseConfig; }

 private:
  void OnNoLiveData(const QString& reason) override;
  void OnStreamStale(const std::string& keyword, const QString& reason) override;
  void CreatePanes();
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM record);
  void OnRadioStatus(const CTVXVeviROPacket& packet);
  void FillRadioConfig(const CKivoRTKRADIOSTATUS1B& status);
  void OnBaseTable(const std::string& text);
  void OnSelfSurvey(const std::string& text);

  CDockingPaneWnd m_paneManager;
  CRTKPaneConfig m_wndRadioConfig;
  CRTKPaneInfo m_wndRadioData;
  CRTKPaneBaseInfo m_wndBaseStatus;
  CRTKPaneConfigBase m_wndBaseConfig;
};
