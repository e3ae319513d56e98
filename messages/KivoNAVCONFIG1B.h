/*
 * Holds the last accepted navigation configuration as plain values and hands them out unchanged.
 * Decode is the only writer: it replaces the whole Fields struct or leaves it alone, so the values
 * seen between two calls belong to one message. The getters do no scaling, range check or
 * conversion to bool, and the two lists are reached by index, within the counts that were sent
 * with them.
 */
#pragma once
// "[NAVCONFIG1B]": the receiver's navigation configuration, one layout for every layout version.
// Accessors are named Get followed by the field name; two counted lists sit between the leading
// fields and the rest.

#include "messages/KivoMessageBase.h"

#include <cstdint>
#include <vector>

// Each object carries the base's 2048-byte raw copy beside the decoded fields. Copying an object
// duplicates both lists, and because the destructor is declared here and the base declares its
// copy operations, a move falls back to a copy.
class CKivoNAVCONFIG1B : public CKivoMessageBase {
 public:
  // A new object reads as zero in every field, with both lists empty. A zero that was sent looks
  // the same, so only the result of Decode tells whether a configuration has arrived.
  CKivoNAVCONFIG1B();
  ~CKivoNAVCONFIG1B() override;

  // False when the body ends before the last field.
  bool Decode(const std::uint8_t* data, int length) override;

  // One-byte options come back as the byte that was sent, not reduced to 0 or 1: a byte of 2 reads
  // as 2. Test them against zero rather than comparing them with 1.
  std::uint8_t Getmode_2D() const { return m_d.m_mode_2D; }
  // Floating-point values are the sent bit patterns, so a NaN or an infinity in the frame reaches
  // the caller as it is.
  double Get_2D_manual_ht() const { return m_d.m_2D_manual_ht; }
  std::uint8_t Getvalid_input_2d_ht() const { return m_d.m_valid_input_2d_ht; }
  std::uint8_t Getndif_iono_enable() const { return m_d.m_ndif_iono_enable; }
  std::uint8_t Getndif_tropo_enable() const { return m_d.m_ndif_tropo_enable; }
  double Getpdop_limit() const { return m_d.m_pdop_limit; }
  std::int32_t Getmin_no_of_sv() const { return m_d.m_min_no_of_sv; }
  // Between 0 and 255, and equal to the size of the list, since Decode sets both together and a
  // refused message restores both. A negative index is no way around the bound: the cast to size_t
  // makes -1 a huge number, which at() rejects.
  std::uint8_t GetNUM_NAV_MODES() const { return m_d.m_NUM_NAV_MODES; }
  // Entry i of the navigation modes; std::out_of_range unless i < GetNUM_NAV_MODES().
  std::int32_t GetNavModes(int i) const { return m_d.m_NavModes.at(static_cast<std::size_t>(i)); }
  // Counted separately from the navigation modes, so the two lists may differ in length and an
  // index valid for one may throw for the other.
  std::uint8_t Getnum_mode_precedence() const { return m_d.m_num_mode_precedence; }
  // Entry i of the mode precedences; std::out_of_range unless i < Getnum_mode_precedence().
  std::uint8_t Getmode_precedences(int i) const { return m_d.m_mode_precedences.at(static_cast<std::size_t>(i)); }
  // The first field behind the lists, so its place in the body depends on both counts: byte 26 + 4
  // * modes + precedences. With 2 modes and 3 precedences it starts at byte 37. The search,
  // navigation, L1P and base masks further down are sent as values of their own; none is derived
  // from this one.
  double Getelev_mask_deg() const { return m_d.m_elev_mask_deg; }
  std::uint8_t GetdGPS_In_enabled() const { return m_d.m_dGPS_In_enabled; }
  std::uint8_t GetdGPS_In_tropo_enable() const { return m_d.m_dGPS_In_tropo_enable; }
  std::uint8_t Getreject_non_dGPS_Nav_mode() const { return m_d.m_reject_non_dGPS_Nav_mode; }
  std::uint8_t GetdGPS_In_no_Tgd() const { return m_d.m_dGPS_In_no_Tgd; }
  std::uint8_t GetdGPS_dual_nav_enabled() const { return m_d.m_dGPS_dual_nav_enabled; }
  std::uint8_t GetdgpsSrc_noRTCM_Code() const { return m_d.m_dgpsSrc_noRTCM_Code; }
  std::uint8_t GetdgpsSrc_noRTCM_RTK() const { return m_d.m_dgpsSrc_noRTCM_RTK; }
  std::uint8_t GetdgpsSrc_noQRX() const { return m_d.m_dgpsSrc_noQRX; }
  std::uint8_t GetdgpsSrc_noWAAS() const { return m_d.m_dgpsSrc_noWAAS; }
  std::uint8_t GetdgpsSrc_noCMR() const { return m_d.m_dgpsSrc_noCMR; }
  std::uint8_t GetdgpsSrc_noRTK() const { return m_d.m_dgpsSrc_noRTK; }
  std::uint8_t GetdgpsSrc_noRTK_QRX() const { return m_d.m_dgpsSrc_noRTK_QRX; }
  // The maximum ages from here to the RTK one are signed 32-bit values, and a negative one is
  // passed on as it was sent.
  std::int32_t Getdgps_RTCM_Code_max_age_sec() const { return m_d.m_dgps_RTCM_Code_max_age_sec; }
  std::int32_t Getdgps_QRX_max_age_sec() const { return m_d.m_dgps_QRX_max_age_sec; }
  std::int32_t Getdgps_WAAS_max_age_sec() const { return m_d.m_dgps_WAAS_max_age_sec; }
  std::int32_t Getdgps_RTK_max_age_sec() const { return m_d.m_dgps_RTK_max_age_sec; }
  std::uint8_t GetnoRTKnav() const { return m_d.m_noRTKnav; }
  std::int32_t Getca_code_smoothing_period() const { return m_d.m_ca_code_smoothing_period; }
  std::int32_t Getiono_free_smoothing_period() const { return m_d.m_iono_free_smoothing_period; }
  std::uint8_t GetRTK_Fix_Enable() const { return m_d.m_RTK_Fix_Enable; }
  double GetRTK_Srch_elev_mask_deg() const { return m_d.m_RTK_Srch_elev_mask_deg; }
  double GetRTK_Nav_elev_mask_deg() const { return m_d.m_RTK_Nav_elev_mask_deg; }
  double GetL1PNav_elev_mask_deg() const { return m_d.m_L1PNav_elev_mask_deg; }
  double GetRTK_In_max_age() const { return m_d.m_RTK_In_max_age; }
  std::uint16_t Getbase_options_site_id() const { return m_d.m_base_options_site_id; }
  std::uint8_t Getbase_options_baseRTK() const { return m_d.m_base_options_baseRTK; }
  std::uint8_t Getbase_options_baseDGPS() const { return m_d.m_base_options_baseDGPS; }
  double Getbase_options_elev_mask_deg() const { return m_d.m_base_options_elev_mask_deg; }
  std::uint8_t Getbase_options_dynamic() const { return m_d.m_base_options_dynamic; }
  std::uint8_t Getbase_options_RtcmNoTgd() const { return m_d.m_base_options_RtcmNoTgd; }
  // Signed 16-bit, like the next one: bytes FF FF read as -1, not 65535.
  std::int16_t Getbase_options_eRtkSourceType() const { return m_d.m_base_options_eRtkSourceType; }
  std::int16_t Getbase_options_eDGpsType() const { return m_d.m_base_options_eDGpsType; }
  std::uint8_t Getbase_options_rtcm3_bGPSOn() const { return m_d.m_base_options_rtcm3_bGPSOn; }
  std::uint8_t Getbase_options_rtcm3_bGlonassOn() const { return m_d.m_base_options_rtcm3_bGlonassOn; }
  std::uint8_t Getbase_options_rtcm3_bGalileoOn() const { return m_d.m_base_options_rtcm3_bGalileoOn; }
  std::uint8_t Getbase_options_rtcm3_bHeightOn() const { return m_d.m_base_options_rtcm3_bHeightOn; }
  std::uint8_t GetbPdFilter() const { return m_d.m_bPdFilter; }
  std::uint8_t GetdisableL1FallBack() const { return m_d.m_disableL1FallBack; }
  double GetrmsThresholdL1FallBack() const { return m_d.m_rmsThresholdL1FallBack; }
  std::uint8_t GetbCalculateNMEAGBS() const { return m_d.m_bCalculateNMEAGBS; }
  std::uint8_t GetbVelocitySmooth() const { return m_d.m_bVelocitySmooth; }
  std::uint8_t GetuseAdjustHt() const { return m_d.m_useAdjustHt; }
  // The one real value sent as a 4-byte float; the others in this layout are 8-byte doubles.
  float GetantennaAdjust() const { return m_d.m_antennaAdjust; }
  std::uint8_t Getset_enable() const { return m_d.m_set_enable; }
  // One byte in the frame, whatever the prefix in the name suggests; the dwPosModel and
  // dwMultipath fields below take two bytes each.
  std::uint8_t GetdwRtkDynamic() const { return m_d.m_dwRtkDynamic; }
  std::uint16_t GetphaseFilterOption_dwPosModel() const { return m_d.m_phaseFilterOption_dwPosModel; }
  std::uint8_t GetphaseFilterOption_bQrxStaticSite() const { return m_d.m_phaseFilterOption_bQrxStaticSite; }
  std::uint8_t GetphaseFilterOption_bQrxOptionEnable() const { return m_d.m_phaseFilterOption_bQrxOptionEnable; }
  std::uint8_t GetphaseFilterOption_bUsedAvgCodePhase() const { return m_d.m_phaseFilterOption_bUsedAvgCodePhase; }
  std::uint8_t GetphaseFilterOption_bQrxReportAllSats() const { return m_d.m_phaseFilterOption_bQrxReportAllSats; }
  std::uint8_t GetphaseFilterOption_bQrxDualOnly() const { return m_d.m_phaseFilterOption_bQrxDualOnly; }
  std::uint16_t GetrtkNavOption_dwPosModel() const { return m_d.m_rtkNavOption_dwPosModel; }
  std::uint8_t GetrtkNavOption_bTimeSynchronized() const { return m_d.m_rtkNavOption_bTimeSynchronized; }
  // The last field of the layout, so once it has been read in full every earlier field was there
  // too.
  std::uint16_t GetrtkNavOption_dwMultipath() const { return m_d.m_rtkNavOption_dwMultipath; }

 private:
  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    // The members follow the order of the body, but the struct is no image of it: the compiler
    // pads around the doubles, and the lists live outside. Decode must therefore fill it field by
    // field. The number of bytes taken is set by the Read call there, so changing a member's type
    // here does not change the layout that is read.
    std::uint8_t m_mode_2D = 0;
    double m_2D_manual_ht = 0.0;
    std::uint8_t m_valid_input_2d_ht = 0;
    std::uint8_t m_ndif_iono_enable = 0;
    std::uint8_t m_ndif_tropo_enable = 0;
    double m_pdop_limit = 0.0;
    std::int32_t m_min_no_of_sv = 0;
    std::uint8_t m_NUM_NAV_MODES = 0;
    // Sized only after the body is known to hold all the entries, then overwritten entry by entry,
    // so nothing from an earlier, longer list remains.
    std::vector<std::int32_t> m_NavModes;
    std::uint8_t m_num_mode_precedence = 0;
    std::vector<std::uint8_t> m_mode_precedences;
    // The members from here on have a fixed size in the frame.
    double m_elev_mask_deg = 0.0;
    std::uint8_t m_dGPS_In_enabled = 0;
    std::uint8_t m_dGPS_In_tropo_enable = 0;
    std::uint8_t m_reject_non_dGPS_Nav_mode = 0;
    std::uint8_t m_dGPS_In_no_Tgd = 0;
    std::uint8_t m_dGPS_dual_nav_enabled = 0;
    std::uint8_t m_dgpsSrc_noRTCM_Code = 0;
    std::uint8_t m_dgpsSrc_noRTCM_RTK = 0;
    std::uint8_t m_dgpsSrc_noQRX = 0;
    std::uint8_t m_dgpsSrc_noWAAS = 0;
    std::uint8_t m_dgpsSrc_noCMR = 0;
    std::uint8_t m_dgpsSrc_noRTK = 0;
    std::uint8_t m_dgpsSrc_noRTK_QRX = 0;
    std::int32_t m_dgps_RTCM_Code_max_age_sec = 0;
    std::int32_t m_dgps_QRX_max_age_sec = 0;
    std::int32_t m_dgps_WAAS_max_age_sec = 0;
    std::int32_t m_dgps_RTK_max_age_sec = 0;
    std::uint8_t m_noRTKnav = 0;
    std::int32_t m_ca_code_smoothing_period = 0;
    std::int32_t m_iono_free_smoothing_period = 0;
    std::uint8_t m_RTK_Fix_Enable = 0;
    double m_RTK_Srch_elev_mask_deg = 0.0;
    double m_RTK_Nav_elev_mask_deg = 0.0;
    double m_L1PNav_elev_mask_deg = 0.0;
    double m_RTK_In_max_age = 0.0;
    std::uint16_t m_base_options_site_id = 0;
    std::uint8_t m_base_options_baseRTK = 0;
    std::uint8_t m_base_options_baseDGPS = 0;
    double m_base_options_elev_mask_deg = 0.0;
    std::uint8_t m_base_options_dynamic = 0;
    std::uint8_t m_base_options_RtcmNoTgd = 0;
    std::int16_t m_base_options_eRtkSourceType = 0;
    std::int16_t m_base_options_eDGpsType = 0;
    std::uint8_t m_base_options_rtcm3_bGPSOn = 0;
    std::uint8_t m_base_options_rtcm3_bGlonassOn = 0;
    std::uint8_t m_base_options_rtcm3_bGalileoOn = 0;
    std::uint8_t m_base_options_rtcm3_bHeightOn = 0;
    std::uint8_t m_bPdFilter = 0;
    std::uint8_t m_disableL1FallBack = 0;
    double m_rmsThresholdL1FallBack = 0.0;
    std::uint8_t m_bCalculateNMEAGBS = 0;
    std::uint8_t m_bVelocitySmooth = 0;
    std::uint8_t m_useAdjustHt = 0;
    float m_antennaAdjust = 0.0f;
    std::uint8_t m_set_enable = 0;
    std::uint8_t m_dwRtkDynamic = 0;
    std::uint16_t m_phaseFilterOption_dwPosModel = 0;
    std::uint8_t m_phaseFilterOption_bQrxStaticSite = 0;
    std::uint8_t m_phaseFilterOption_bQrxOptionEnable = 0;
    std::uint8_t m_phaseFilterOption_bUsedAvgCodePhase = 0;
    std::uint8_t m_phaseFilterOption_bQrxReportAllSats = 0;
    std::uint8_t m_phaseFilterOption_bQrxDualOnly = 0;
    std::uint16_t m_rtkNavOption_dwPosModel = 0;
    std::uint8_t m_rtkNavOption_bTimeSynchronized = 0;
    std::uint16_t m_rtkNavOption_dwMultipath = 0;
  };
  // DecodeOrKeep saves and restores exactly this member. A decoded value stored outside Fields
  // would keep the data of a refused message.
  Fields m_d;
};
