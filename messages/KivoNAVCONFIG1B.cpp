/*
 * Turns one navigation configuration frame into the class's field struct, reading the body
 * strictly in order through the bounds-checked cursor. The two counted lists shift everything that
 * follows them, so each count has to be read and checked before the later reads mean anything. A
 * body that runs short leaves the cursor failed, and DecodeOrKeep then puts the previous
 * configuration back whole. Bytes after the last field are not looked at.
 */
#include "messages/KivoNAVCONFIG1B.h"

// The keyword that ReadFromFile searches for. The base holds only the pointer, which stays valid
// because a string literal lives as long as the program.
CKivoNAVCONFIG1B::CKivoNAVCONFIG1B() { m_pszName = "[NAVCONFIG1B]"; }

CKivoNAVCONFIG1B::~CKivoNAVCONFIG1B() = default;

bool CKivoNAVCONFIG1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  // m_d is copied, lists included, before the lambda runs, so the lambda may overwrite fields
  // freely and give up at any point.
  return DecodeOrKeep(m_d, [&] {
    if (!body.Ok()) return false;

    m_d.m_mode_2D = body.ReadU8();
    m_d.m_2D_manual_ht = body.ReadDouble();
    m_d.m_valid_input_2d_ht = body.ReadU8();
    m_d.m_ndif_iono_enable = body.ReadU8();
    m_d.m_ndif_tropo_enable = body.ReadU8();
    m_d.m_pdop_limit = body.ReadDouble();
    m_d.m_min_no_of_sv = body.ReadI32();

    // Each list is checked against the body before it is sized, so a short body never grows it.
    m_d.m_NUM_NAV_MODES = body.ReadU8();
    // A count that could not be read comes back as 0, and an empty list fits even an exhausted
    // body, so Ok() has to be tested as well. With 3 modes announced, 12 bytes must remain; the
    // largest count, 255, asks for 1020.
    if (!body.Ok() || body.Remaining() < m_d.m_NUM_NAV_MODES * sizeof(std::int32_t)) return false;
    m_d.m_NavModes.resize(m_d.m_NUM_NAV_MODES);
    for (auto& mode : m_d.m_NavModes) mode = body.ReadI32();
    m_d.m_num_mode_precedence = body.ReadU8();
    if (!body.Ok() || body.Remaining() < m_d.m_num_mode_precedence) return false;
    m_d.m_mode_precedences.resize(m_d.m_num_mode_precedence);
    for (auto& precedence : m_d.m_mode_precedences) precedence = body.ReadU8();

    // From here the layout is a fixed 131 bytes. With the 24 leading bytes and the two count
    // bytes, a whole body takes 157 + 4 * modes + precedences bytes: 2 modes and 3 precedences
    // need 168. Reads past a short end give zeros, which the closing Ok() turns into a refusal.
    m_d.m_elev_mask_deg = body.ReadDouble();
    m_d.m_dGPS_In_enabled = body.ReadU8();
    m_d.m_dGPS_In_tropo_enable = body.ReadU8();
    m_d.m_reject_non_dGPS_Nav_mode = body.ReadU8();
    m_d.m_dGPS_In_no_Tgd = body.ReadU8();
    m_d.m_dGPS_dual_nav_enabled = body.ReadU8();
    m_d.m_dgpsSrc_noRTCM_Code = body.ReadU8();
    m_d.m_dgpsSrc_noRTCM_RTK = body.ReadU8();
    m_d.m_dgpsSrc_noQRX = body.ReadU8();
    m_d.m_dgpsSrc_noWAAS = body.ReadU8();
    m_d.m_dgpsSrc_noCMR = body.ReadU8();
    m_d.m_dgpsSrc_noRTK = body.ReadU8();
    m_d.m_dgpsSrc_noRTK_QRX = body.ReadU8();
    m_d.m_dgps_RTCM_Code_max_age_sec = body.ReadI32();
    m_d.m_dgps_QRX_max_age_sec = body.ReadI32();
    m_d.m_dgps_WAAS_max_age_sec = body.ReadI32();
    m_d.m_dgps_RTK_max_age_sec = body.ReadI32();
    m_d.m_noRTKnav = body.ReadU8();
    m_d.m_ca_code_smoothing_period = body.ReadI32();
    m_d.m_iono_free_smoothing_period = body.ReadI32();
    m_d.m_RTK_Fix_Enable = body.ReadU8();
    m_d.m_RTK_Srch_elev_mask_deg = body.ReadDouble();
    m_d.m_RTK_Nav_elev_mask_deg = body.ReadDouble();
    m_d.m_L1PNav_elev_mask_deg = body.ReadDouble();
    m_d.m_RTK_In_max_age = body.ReadDouble();
    m_d.m_base_options_site_id = body.ReadU16();
    m_d.m_base_options_baseRTK = body.ReadU8();
    m_d.m_base_options_baseDGPS = body.ReadU8();
    m_d.m_base_options_elev_mask_deg = body.ReadDouble();
    m_d.m_base_options_dynamic = body.ReadU8();
    m_d.m_base_options_RtcmNoTgd = body.ReadU8();
    m_d.m_base_options_eRtkSourceType = body.ReadI16();
    m_d.m_base_options_eDGpsType = body.ReadI16();
    m_d.m_base_options_rtcm3_bGPSOn = body.ReadU8();
    m_d.m_base_options_rtcm3_bGlonassOn = body.ReadU8();
    m_d.m_base_options_rtcm3_bGalileoOn = body.ReadU8();
    m_d.m_base_options_rtcm3_bHeightOn = body.ReadU8();
    m_d.m_bPdFilter = body.ReadU8();
    m_d.m_disableL1FallBack = body.ReadU8();
    m_d.m_rmsThresholdL1FallBack = body.ReadDouble();
    m_d.m_bCalculateNMEAGBS = body.ReadU8();
    m_d.m_bVelocitySmooth = body.ReadU8();
    m_d.m_useAdjustHt = body.ReadU8();
    m_d.m_antennaAdjust = body.ReadFloat();
    m_d.m_set_enable = body.ReadU8();
    m_d.m_dwRtkDynamic = body.ReadU8();
    m_d.m_phaseFilterOption_dwPosModel = body.ReadU16();
    m_d.m_phaseFilterOption_bQrxStaticSite = body.ReadU8();
    m_d.m_phaseFilterOption_bQrxOptionEnable = body.ReadU8();
    m_d.m_phaseFilterOption_bUsedAvgCodePhase = body.ReadU8();
    m_d.m_phaseFilterOption_bQrxReportAllSats = body.ReadU8();
    m_d.m_phaseFilterOption_bQrxDualOnly = body.ReadU8();
    m_d.m_rtkNavOption_dwPosModel = body.ReadU16();
    m_d.m_rtkNavOption_bTimeSynchronized = body.ReadU8();
    m_d.m_rtkNavOption_dwMultipath = body.ReadU16();
    return body.Ok();
  });
}
