/*
 * Moves the settings of a check-box dialog between its controls and int members through one table
 * of control ids and member addresses.
 */
#include "views/MessageViewChnlstatus1bDisplayOption.h"

CMessageViewChnlstatus1bDisplayOption::CMessageViewChnlstatus1bDisplayOption(CWnd* parent) : CDialog(IDD, parent) {}

void CMessageViewChnlstatus1bDisplayOption::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The table holds addresses, so DDX_Check reads the members when the dialog loads and writes
  // them when it saves, the direction coming from pDX. A box without a row here would neither show
  // its member's value nor store the user's choice.
  const std::pair<UINT, int*> boxes[] = {
      {IDC_NORMAL_MODE, &m_bNormalMode},
      {IDC_EVALUATION_MODE, &m_bEvaluationMode},
      {IDC_GPS_ALLOCATION, &m_bGpsAllocation},
      {IDC_GPS_CHANNEL, &m_bGpsChannel},
      {IDC_GPS_CN0, &m_bGpsCn0},
      {IDC_GPS_COSTAS, &m_bGpsCostas},
      {IDC_L1CA, &m_bL1CA},
      {IDC_L1P1, &m_bL1P1},
      {IDC_L2, &m_bL2},
      {IDC_L2C, &m_bL2C},
      {IDC_L5, &m_bL5},
      {IDC_GPS_MULTIPATH, &m_bGpsMultipath},
      {IDC_GPS_STATE, &m_bGpsState},
      {IDC_GPS_TIMEOUT, &m_bGpsTimeout},
      {IDC_GLONASS_ALLOCATION, &m_bGlonassAllocation},
      {IDC_GLONASS_CHANNEL, &m_bGlonassChannel},
      {IDC_GLONASS_CN0, &m_bGlonassCn0},
      {IDC_GLONASS_COSTAS, &m_bGlonassCostas},
      {IDC_G1C, &m_bG1C},
      {IDC_G2C, &m_bG2C},
      {IDC_GLONASS_MULTIPATH, &m_bGlonassMultipath},
      {IDC_GLONASS_STATE, &m_bGlonassState},
      {IDC_GLONASS_TIMEOUT, &m_bGlonassTimeout},
  };
  for (const auto& [id, value] : boxes) DDX_Check(pDX, id, *value);
}
