#pragma once
// The band of summary cards under the tool buttons. The frame relays the receiver's summary to it
// with the information messages (WM_TVX_INFO_*); the panel keeps copies of the texts it is given
// and shows the navigation summary.

#include <QString>

#include <array>

#include "toolkit/Wnd.h"

inline constexpr int NAV_SUMMARY_FIELDS = 15;

class CInfoPanel : public CWnd {
 public:
  CInfoPanel();
  ~CInfoPanel() override;

  void OnPaint(QPainter& painter) override;

  const QString& GetRoverCorrections() const { return m_strRoverCorrections; }
  const QString& GetBaseCorrections() const { return m_strBaseCorrections; }
  bool IsRover() const { return m_bRover; }
  int GetCorrectionTimeout() const { return m_nCorrectionTimeout; }
  const std::array<QString, NAV_SUMMARY_FIELDS>& GetNavSummary() const { return m_arrNavSummary; }
  const QString& GetRadioMode() const { return m_strRadioMode; }
  const QString& GetRadioChannel() const { return m_strRadioChannel; }
  const QString& GetRadioNetId() const { return m_strRadioNetId; }

 private:
  static const QString& Text(LPARAM lParam);

  QString m_strBaseCorrections;
  QString m_strRoverCorrections = "none";
  bool m_bRover = true;
  int m_nCorrectionTimeout = 30;
  std::array<QString, NAV_SUMMARY_FIELDS> m_arrNavSummary;
  QString m_strRadioMode;
  QString m_strRadioChannel;
  QString m_strRadioNetId;
};
