#pragma once
// The accessory battery dialog: asks the receiver for the CV-7140's power source and batteries
// ("[BATSTAT]") and for the battery alarm thresholds ("[PWALARMLVL]"), shows them with a
// thermometer bar per battery, and passes each battery's state to the frame's status bar.

#include <string>

#include "dialogs/base/ConfigureBaseDlg.h"

class CConfigurePentrelBattery : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 236;
  static constexpr UINT IDC_POWER_SOURCE = 1555;
  static constexpr UINT IDC_SOURCE_VOLTAGE = 1548;
  static constexpr UINT IDC_BATSTAT_TEXT = 1574;
  static constexpr UINT IDC_BATTERY1_VOLTAGE = 1565;
  static constexpr UINT IDC_BATTERY1_STATE = 1572;
  static constexpr UINT IDC_BATTERY1_TEMPERATURE = 1566;
  static constexpr UINT IDC_BATTERY1_THERMOMETER = 1551;
  static constexpr UINT IDC_BATTERY2_VOLTAGE = 1567;
  static constexpr UINT IDC_BATTERY2_STATE = 1573;
  static constexpr UINT IDC_BATTERY2_TEMPERATURE = 1568;
  static constexpr UINT IDC_BATTERY2_THERMOMETER = 1018;
  static constexpr UINT IDC_THRESHOLD_LOW = 1569;
  static constexpr UINT IDC_THRESHOLD_NORMAL = 1570;
  static constexpr UINT IDC_THRESHOLD_HIGH = 1571;
  static constexpr UINT IDC_PWALARMLVL_TEXT = 1564;
  static constexpr UINT IDC_BTN_REQUEST_STATUS = 1549;

  // The thermometer's scale in degrees Celsius.
  static constexpr int THERMOMETER_MIN = -45;
  static constexpr int THERMOMETER_MAX = 75;
  static constexpr COLORREF THERMOMETER_COLOR = RGB(128, 128, 128);

  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigurePentrelBattery(CWnd* parent);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  // Sends both requests in one write.
  void OnBtnRequestStatus();

  // The bar position of a temperature text: its whole degrees (0 without a number), limited to
  // the scale, counted from the scale's bottom.
  static int ThermometerPosition(const std::string& temperature);

 private:
  void ShowBatteryState(const std::string& field, QString& text, int battery);

  QString m_strPowerSource, m_strSourceVoltage, m_strBatstatText;
  QString m_strBattery1Voltage, m_strBattery1State, m_strBattery1Temperature;
  QString m_strBattery2Voltage, m_strBattery2State, m_strBattery2Temperature;
  QString m_strThresholdLow, m_strThresholdNormal, m_strThresholdHigh, m_strPwAlarmText;
};
