/*
 * Offers a list of radii and accepts on OK a finite number above 0, listed or typed.
 */
#include "views/MessageViewPlotRadius.h"

#include <cmath>
#include <cstdlib>

#include "messages/ByteCodec.h"
#include "platform/MessageBox.h"

CMessageViewPlotRadius::CMessageViewPlotRadius(CWnd* parent, double radius) : CDialog(IDD, parent), m_dRadius(radius) {}

void CMessageViewPlotRadius::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RADIUS, m_cbRadius);
}

BOOL CMessageViewPlotRadius::OnInitDialog() {
  CDialog::OnInitDialog();
  // Forty entries, from 1 * 0.5 = "0.5" to 40 * 0.5 = "20.0".
  for (int half = 1; half <= 40; ++half) m_cbRadius.AddString(QString::fromStdString(FormatString("%1.1f", half * 0.5)));
  // The entry that starts with the radius in whole metres, searched from the second entry on.
  m_cbRadius.SelectString(0, QString::fromStdString(FormatString("%.0f", m_dRadius)));
  return TRUE;
}

void CMessageViewPlotRadius::OnOK() {
  const std::string text = m_cbRadius.GetWindowText().trimmed().toStdString();
  const double radius = std::strtod(text.c_str(), nullptr);
  // Written as a negation so that NaN fails too. Text without a number gives 0 from strtod, and
  // "inf" fails isfinite. The early return keeps the old radius.
  if (!(radius > 0) || !std::isfinite(radius)) {
    MessageBox(GetSafeHwnd(), PLOT_RADIUS_REFUSED_TEXT, "Set Radius", MB_OK | MB_ICONWARNING);
    return;
  }
  m_dRadius = radius;
  CDialog::OnOK();
}
