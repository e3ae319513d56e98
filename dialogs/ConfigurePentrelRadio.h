#pragma once
// The accessory radio dialog: configures the CV-7140's data radio with "[RADIO]" and shows the
// radio's report "[RADIOSTAT]", requested after every configuration and on demand.
//
// Seven flags say which parts of the configuration have been given; Send is enabled exactly when
// all are. A value counts as given only while it passes its range check, also when a report
// wrote it, so Send never sends back a value outside the ranges.

#include <string>

#include "dialogs/base/ConfigureBaseDlg.h"

class CConfigurePentrelRadio : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 235;
  static constexpr UINT IDC_RADIO_ON = 1529;
  static constexpr UINT IDC_RADIO_OFF = 1530;
  static constexpr UINT IDC_FREQUENCY = 1543;
  static constexpr UINT IDC_FREQUENCY_TEXT1 = 1570;
  static constexpr UINT IDC_FREQUENCY_TEXT2 = 1571;
  static constexpr UINT IDC_POWER = 1538;
  static constexpr UINT IDC_THRESHOLD = 1542;
  static constexpr UINT IDC_THRESHOLD_TEXT1 = 1568;
  static constexpr UINT IDC_THRESHOLD_TEXT2 = 1572;
  static constexpr UINT IDC_NETWORK_ID = 1539;
  static constexpr UINT IDC_NETWORK_ID_TEXT = 1569;
  static constexpr UINT IDC_WIDTH_12K5 = 1531;
  static constexpr UINT IDC_WIDTH_25K = 1532;
  static constexpr UINT IDC_PROTOCOL_0 = 1533;
  static constexpr UINT IDC_PROTOCOL_1 = 1545;
  static constexpr UINT IDC_PROTOCOL_2 = 1546;
  static constexpr UINT IDC_PROTOCOL_3 = 1547;
  static constexpr UINT IDC_BTN_SEND = 1535;
  static constexpr UINT IDC_BTN_RETRIEVE = 1536;
  static constexpr UINT IDC_SOFTWARE_VERSION = 1558;
  static constexpr UINT IDC_SERIAL_NUMBER = 1561;
  static constexpr UINT IDC_STATUS = 1540;

  // How long a report may take.
  static constexpr int RESPONSE_TIMEOUT_MS = 5000;

  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigurePentrelRadio(CWnd* parent);

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  void OnBtnSend();
  void OnBtnRetrieve();
  void OnChangeFrequency();
  void OnChangeThreshold();
  void OnChangeNetworkId();
  void OnRadioOn();
  void OnRadioOff();
  void OnRadioWidth12k5();
  void OnRadioWidth25k();
  void OnRadioProtocol(int option);
  void OnSelChangePower();

  // Whether all seven parts are given; enables Send accordingly.
  bool IsSettingComplete();
  // The status log as built (lines end in CR LF).
  const QString& GetStatusText() const { return m_strStatus; }

 protected:
  void OnTimer(UINT_PTR id) override;

 private:
  std::string ItemText(UINT id) const;
  void SetItemText(UINT id, const std::string& text);
  void AppendStatus(const QString& text);
  void SetStatus(const QString& text);
  void ShowSendFailure();
  // Stops the timer, asks for the report; true when the request went out.
  bool RequestReport();
  void SelectOnly(UINT first, UINT last, UINT selected);

  bool m_bOnOffGiven = false;
  bool m_bFrequencyGiven = false;
  bool m_bPowerGiven = false;
  bool m_bThresholdGiven = false;
  bool m_bNetworkIdGiven = false;
  bool m_bWidthGiven = false;
  bool m_bProtocolGiven = false;
  QString m_strStatus;
};
