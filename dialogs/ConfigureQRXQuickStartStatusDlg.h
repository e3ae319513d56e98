#pragma once
// The quick-start status dialog, run modally by the quick-start dialog: it sends the START
// command with the position, polls the receiver's quick-start status once a second after the
// receiver accepted it, and shows the status with a progress bar. Cancel, Reset, Close, a
// time-out or a cycle count over its limit end it one second later.

#include <QString>

#include "dialogs/base/ConfigureBaseDlg.h"

class CConfigureQRXQuickStartStatusDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 164;
  static constexpr UINT IDC_STATUS = 1006;
  static constexpr UINT IDC_PROGRESS = 1005;
  static constexpr UINT IDC_BTN_CANCEL = 1527;
  static constexpr UINT IDC_BTN_RESET = 1252;
  static constexpr UINT IDC_BTN_CLOSE_STATUS = 1528;

  static constexpr UINT_PTR QUICKSTART_POLL_TIMER = 4001;
  static constexpr UINT QUICKSTART_POLL_MS = 1000;
  // After the closing tick has dropped the subscriptions, the dialog ends this much later.
  static constexpr UINT_PTR QUICKSTART_END_TIMER = 4002;
  static constexpr UINT QUICKSTART_END_MS = 500;

  // Degrees (north and east positive) and metres; no window until DoModal.
  CConfigureQRXQuickStartStatusDlg(double dLatitude, double dLongitude, double dHeight, CWnd* pParent);

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  void OnBtnCancel() { OnCancel(); }
  void OnBtnReset();
  void OnBtnClose();

  const QString& GetStatusText() const { return m_strStatus; }
  int GetLastStatus() const { return m_nLastStatus; }
  int GetPollCount() const { return m_nPollCount; }
  bool IsClosing() const { return m_bClosing; }

 protected:
  // Cancel and the Escape key: the receiver is told to cancel.
  void OnCancel() override;
  void OnTimer(UINT_PTR id) override;

 private:
  void BeginClose();
  void ShowStatus();

  double m_dLatitude;
  double m_dLongitude;
  double m_dHeight;
  QString m_strStatus;
  UINT_PTR m_nPollTimer = 0;
  int m_nLastStatus = 0;
  int m_nPollCount = 0;
  bool m_bClosing = false;
};
