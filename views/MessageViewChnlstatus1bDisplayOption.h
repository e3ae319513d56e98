#pragma once
// "Channel Status - Option": which columns and signal groups the channel status lists show. The
// view copies its choices in, runs the dialog modally and reads them back on OK.

#include "toolkit/Dialog.h"

class CMessageViewChnlstatus1bDisplayOption : public CDialog {
 public:
  static constexpr UINT IDD = 159;
  static constexpr UINT IDC_NORMAL_MODE = 1218;
  static constexpr UINT IDC_EVALUATION_MODE = 1219;
  static constexpr UINT IDC_GPS_ALLOCATION = 1154;
  static constexpr UINT IDC_GPS_CHANNEL = 1155;
  static constexpr UINT IDC_GPS_CN0 = 1150;
  static constexpr UINT IDC_GPS_COSTAS = 1215;
  static constexpr UINT IDC_L1CA = 1163;
  static constexpr UINT IDC_L1P1 = 1164;
  static constexpr UINT IDC_L2 = 1165;
  static constexpr UINT IDC_L2C = 1162;
  static constexpr UINT IDC_L5 = 1157;
  static constexpr UINT IDC_GPS_MULTIPATH = 1144;
  static constexpr UINT IDC_GPS_STATE = 1145;
  static constexpr UINT IDC_GPS_TIMEOUT = 1159;
  static constexpr UINT IDC_GLONASS_ALLOCATION = 1166;
  static constexpr UINT IDC_GLONASS_CHANNEL = 1167;
  static constexpr UINT IDC_GLONASS_CN0 = 1160;
  static constexpr UINT IDC_GLONASS_COSTAS = 1217;
  static constexpr UINT IDC_G1C = 1170;
  static constexpr UINT IDC_G2C = 1168;
  static constexpr UINT IDC_GLONASS_MULTIPATH = 1147;
  static constexpr UINT IDC_GLONASS_STATE = 1149;
  static constexpr UINT IDC_GLONASS_TIMEOUT = 1169;

  explicit CMessageViewChnlstatus1bDisplayOption(CWnd* parent);

  void DoDataExchange(CDataExchange* pDX) override;

  // The "Mode" buttons are carried but mean nothing to the view.
  int m_bNormalMode = FALSE;
  int m_bEvaluationMode = FALSE;
  int m_bGpsAllocation = FALSE;
  int m_bGpsChannel = FALSE;
  int m_bGpsCn0 = FALSE;
  int m_bGpsCostas = FALSE;
  int m_bL1CA = FALSE;
  int m_bL1P1 = FALSE;
  int m_bL2 = FALSE;
  int m_bL2C = FALSE;
  int m_bL5 = FALSE;
  int m_bGpsMultipath = FALSE;
  int m_bGpsState = FALSE;
  int m_bGpsTimeout = FALSE;
  int m_bGlonassAllocation = FALSE;
  int m_bGlonassChannel = FALSE;
  int m_bGlonassCn0 = FALSE;
  int m_bGlonassCostas = FALSE;
  int m_bG1C = FALSE;
  int m_bG2C = FALSE;
  // The GLONASS P groups have no box here: the view's values ride through unchanged.
  int m_bG1P = FALSE;
  int m_bG2P = FALSE;
  int m_bGlonassMultipath = FALSE;
  int m_bGlonassState = FALSE;
  int m_bGlonassTimeout = FALSE;
};
