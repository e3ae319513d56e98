#pragma once
// The RTK set-up wizard (wizard mode only): step by step the user picks the receiver's operation
// mode (linear/corner rover, repeater or reference station), the radio's channel and network id
// and, for a reference station, its coordinates; the last step hands the choices to the wizard
// profile dialog, which loads them into the receiver. One step shows at a time, each in its own
// pane. While active, the view fills the steps' "current receiver setting" fields from
// "[RTKRADIOSTATUS1B]" and the reference step's current position from "[PVT1B]"; after the
// operation mode it asks the receiver which radio it has (the radio detection), and lets the user
// choose when the receiver does not tell. Those current fields go blank when their message stops
// coming or the receiver is no longer heard.

#include <memory>

#include "controls/DockingPaneWnd.h"
#include "dialogs/ConfigureWizardProfileDlg.h"
#include "views/base/MessageViewBase.h"
#include "views/WizardPanes.h"

class CNewMessageViewWizard : public CMessageViewBase, public IWizardChoices {
 public:
  static constexpr UINT IDD = 102;
  // Pane ids; each is also the string of the pane's caption.
  static constexpr UINT IDP_OPERATION_MODE = 4005;
  static constexpr UINT IDP_NETWORK = 4006;
  static constexpr UINT IDP_REFERENCE = 4007;
  static constexpr UINT IDP_OVERVIEW = 4008;
  static constexpr UINT IDP_SELECT_RADIO = 4015;
  static constexpr UINT_PTR RADIO_DETECTION_TIMER_ID = 4001;
  static constexpr UINT RADIO_DETECTION_MS = 1000;
  static constexpr const char* RADIO_STATUS_REQUEST = "[OUTPUT]RTKRADIOSTATUS1B,ONCE\r\n";

  explicit CNewMessageViewWizard(CWnd* parent);
  ~CNewMessageViewWizard() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  int GetOperationMode() const override { return m_nOperationMode; }
  void SetOperationMode(int mode) { m_nOperationMode = mode; }
  int GetRadioChannel() const override { return m_nRadioChannel; }
  void SetRadioChannel(int channel) { m_nRadioChannel = channel; }
  int GetNetworkId() const override { return m_nNetworkId; }
  void SetNetworkId(int id) { m_nNetworkId = id; }
  double GetReferenceLatitude() const override { return m_dReferenceLatitude; }
  void SetReferenceLatitude(double value) { m_dReferenceLatitude = value; }
  double GetReferenceLongitude() const override { return m_dReferenceLongitude; }
  void SetReferenceLongitude(double value) { m_dReferenceLongitude = value; }
  double GetReferenceAltitude() const override { return m_dReferenceAltitude; }
  void SetReferenceAltitude(double value) { m_dReferenceAltitude = value; }
  int GetRadioType() const override { return m_nRadioType; }
  void SetRadioType(int type) { m_nRadioType = type; }

  // Asks the receiver for its radio; its answer (or, after a second, the user's choice) leads on.
  void StartRadioDetection();
  bool IsWaitingForRadio() const { return m_bWaitingForRadio; }
  void UpdateSummary();
  void OnTimer(UINT_PTR id);

  CDockingPaneWnd& GetPaneManager() { return m_paneManager; }
  CConfigureWizardProfileDlg* GetProfileDialog() const { return m_pProfileDlg.get(); }
  CWizardPaneWizard1& GetStep1() { return m_wndWizard1; }
  CWizardPaneWizard2& GetStep2() { return m_wndWizard2; }
  CWizardPaneWizard3& GetStep3() { return m_wndWizard3; }
  CWizardPaneWizard4& GetStep4() { return m_wndWizard4; }
  CWizardPaneSelectRadio& GetSelectRadio() { return m_wndSelectRadio; }

 private:
  void OnNoLiveData(const QString& reason) override;
  void OnStreamStale(const std::string& keyword, const QString& reason) override;
  void ShowNoRadioStatus();
  void ShowNoPosition();
  void CreatePanes();
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM record);
  void OnRadioStatus(const CTVXVeviROPacket& packet);
  void OnSolution(const CTVXVeviROPacket& packet);
  void EndRadioDetection();

  CDockingPaneWnd m_paneManager;
  std::unique_ptr<CConfigureWizardProfileDlg> m_pProfileDlg;
  int m_nRadioChannel = 1;
  int m_nNetworkId = 1;
  double m_dReferenceLatitude = 0;
  double m_dReferenceLongitude = 0;
  double m_dReferenceAltitude = 0;
  int m_nOperationMode = WIZARD_MODE_LINEAR_CORNER;
  bool m_bWaitingForRadio = false;
  int m_nRadioType = WIZARD_RADIO_FREEWAVE_900;
  CWizardPaneWizard1 m_wndWizard1;
  CWizardPaneWizard2 m_wndWizard2;
  CWizardPaneWizard3 m_wndWizard3;
  CWizardPaneWizard4 m_wndWizard4;
  CWizardPaneSelectRadio m_wndSelectRadio;
};
