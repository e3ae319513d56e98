#pragma once
// The solution plot's "Set Radius" dialog (modal): a radius in metres chosen from 0.5 to 20.0 or
// typed. A radius of 0 or below (or text that is not a number) is refused with a message, since
// the plot divides by it.

#include "toolkit/Controls.h"
#include "toolkit/Dialog.h"

inline constexpr const char* PLOT_RADIUS_REFUSED_TEXT = "Please enter a radius greater than 0 metres.";

class CMessageViewPlotRadius : public CDialog {
 public:
  static constexpr UINT IDD = 163;
  static constexpr UINT IDC_RADIUS = 1249;

  CMessageViewPlotRadius(CWnd* parent, double radius);

  double GetRadius() const { return m_dRadius; }
  CComboBox& RadiusList() { return m_cbRadius; }

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CComboBox m_cbRadius;
  double m_dRadius;
};
