/*
 * Prints a receiver's navigation configuration as one wide, tab-separated row per message.
 * ProcessNext lets the base class read the message and check its time, and WriteRow then prints 67
 * fixed columns followed by two lists whose lengths come from the message itself. Header and row
 * are two separate hand-written sequences, and nothing but their matching order ties a value to
 * its column name.
 */
#include "parsing/DumpMessageNAVCONFIG1B.h"

// Names the columns in exactly the order WriteRow prints them. A field added, dropped or moved
// here needs the same change there, or the later values land under the wrong names. The doubled
// percent sign is printf's escape and comes out as a single one.
void DumpMessageNAVCONFIG1B::WriteHeader(std::FILE* out) {
  std::fprintf(out,
               "%%NAVCONFIG1B: gps_week\tgps_secs\ttime_quality\tmode_2D\t_2D_manual_ht\tvalid_input_2d_ht\t"
               "ndif_iono_enable\tndif_tropo_enable\tpdop_limit\tmin_no_of_sv\telev_mask_deg\tdGPS_In_enabled\t"
               "dGPS_In_tropo_enable\treject_non_dGPS_Nav_mode\tdGPS_In_no_Tgd\tdGPS_dual_nav_enabled\t"
               "dgpsSrc_noRTCM_Code\tdgpsSrc_noRTCM_RTK\tdgpsSrc_noQRX\tdgpsSrc_noWAAS\tdgpsSrc_noCMR\t"
               "dgpsSrc_noRTK\tdgpsSrc_noRTK_QRX\tdgps_RTCM_Code_max_age_sec\tdgps_QRX_max_age_sec\t"
               "dgps_WAAS_max_age_sec\tdgps_RTK_max_age_sec\tnoRTKnav\tca_code_smoothing_period\t"
               "iono_free_smoothing_period\tRTK_Fix_Enable\tRTK_Srch_elev_mask_deg\tRTK_Nav_elev_mask_deg\t"
               "L1PNav_elev_mask_deg\tRTK_In_max_age\tbase_options_site_id\tbase_options_baseRTK\t"
               "base_options_baseDGPS\tbase_options_elev_mask_deg\tbase_options_dynamic\tbase_options_RtcmNoTgd\t"
               "base_options_eRtkSourceType\tbase_options_eDGpsType\tbase_options_rtcm3_bGPSOn\t"
               "base_options_rtcm3_bGlonassOn\tbase_options_rtcm3_bGalileoOn\tbase_options_rtcm3_bHeightOn\t"
               "bPdFilter\tdisableL1FallBack\trmsThresholdL1FallBack\tbCalculateNMEAGBS\tbVelocitySmooth\t"
               "useAdjustHt\tantennaAdjust\tset_enable\tdwRtkDynamic\tphaseFilterOption_dwPosModel\t"
               "phaseFilterOption_bQrxStaticSite\tphaseFilterOption_bQrxOptionEnable\t"
               "phaseFilterOption_bUsedAvgCodePhase\tphaseFilterOption_bQrxReportAllSats\t"
               "phaseFilterOption_bQrxDualOnly\trtkNavOption_dwPosModel\trtkNavOption_bTimeSynchronized\t"
               "rtkNavOption_dwMultipath\tNUM_NAV_MODES\tnum_mode_precedence\tNavModes...\tmode_precedences...\n");
}

// The lambda runs inside ProcessWith, before this call returns, so capturing out by reference is
// sound. It is not called when the read fails or the time lies outside the window or interval.
bool DumpMessageNAVCONFIG1B::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoNAVCONFIG1B>(in, [&](const CKivoNAVCONFIG1B& msg) { WriteRow(out, msg); });
}

// Writes straight to the file, one value and one tab at a time, so the row grows from left to
// right and is complete only after the closing newline. It applies no filter of its own: a direct
// caller gets a row for whatever message it passes.
void DumpMessageNAVCONFIG1B::WriteRow(std::FILE* out, const CKivoNAVCONFIG1B& msg) {
  // The time of week arrives in milliseconds and is shown in seconds: 345600250 becomes
  // 345600.2500.
  std::fprintf(out, "%u\t%.4f\t%u\t", unsigned{msg.GetWeek()}, msg.GetTimeOfWeekMs() / 1000.0, unsigned{msg.GetTimeQuality()});
  // The braces turn a small integer into the exact type that %u reads from the variable arguments.
  // Unlike a cast they refuse a narrowing conversion, so a getter changed to a signed or wider
  // type stops the build instead of printing a wrong number.
  std::fprintf(out, "%u\t", unsigned{msg.Getmode_2D()});
  // In printf %lf means the same as %f, so these columns carry six decimals: 12.5 prints as
  // 12.500000.
  std::fprintf(out, "%lf\t", msg.Get_2D_manual_ht());
  std::fprintf(out, "%u\t", unsigned{msg.Getvalid_input_2d_ht()});
  std::fprintf(out, "%u\t", unsigned{msg.Getndif_iono_enable()});
  std::fprintf(out, "%u\t", unsigned{msg.Getndif_tropo_enable()});
  std::fprintf(out, "%lf\t", msg.Getpdop_limit());
  // Signed fields go through int and %d, so a negative value keeps its sign. Format and brace type
  // have to be changed together.
  std::fprintf(out, "%d\t", int{msg.Getmin_no_of_sv()});
  std::fprintf(out, "%lf\t", msg.Getelev_mask_deg());
  std::fprintf(out, "%u\t", unsigned{msg.GetdGPS_In_enabled()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdGPS_In_tropo_enable()});
  std::fprintf(out, "%u\t", unsigned{msg.Getreject_non_dGPS_Nav_mode()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdGPS_In_no_Tgd()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdGPS_dual_nav_enabled()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdgpsSrc_noRTCM_Code()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdgpsSrc_noRTCM_RTK()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdgpsSrc_noQRX()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdgpsSrc_noWAAS()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdgpsSrc_noCMR()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdgpsSrc_noRTK()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdgpsSrc_noRTK_QRX()});
  std::fprintf(out, "%d\t", int{msg.Getdgps_RTCM_Code_max_age_sec()});
  std::fprintf(out, "%d\t", int{msg.Getdgps_QRX_max_age_sec()});
  std::fprintf(out, "%d\t", int{msg.Getdgps_WAAS_max_age_sec()});
  std::fprintf(out, "%d\t", int{msg.Getdgps_RTK_max_age_sec()});
  std::fprintf(out, "%u\t", unsigned{msg.GetnoRTKnav()});
  std::fprintf(out, "%d\t", int{msg.Getca_code_smoothing_period()});
  std::fprintf(out, "%d\t", int{msg.Getiono_free_smoothing_period()});
  std::fprintf(out, "%u\t", unsigned{msg.GetRTK_Fix_Enable()});
  std::fprintf(out, "%lf\t", msg.GetRTK_Srch_elev_mask_deg());
  std::fprintf(out, "%lf\t", msg.GetRTK_Nav_elev_mask_deg());
  std::fprintf(out, "%lf\t", msg.GetL1PNav_elev_mask_deg());
  std::fprintf(out, "%lf\t", msg.GetRTK_In_max_age());
  std::fprintf(out, "%u\t", unsigned{msg.Getbase_options_site_id()});
  std::fprintf(out, "%u\t", unsigned{msg.Getbase_options_baseRTK()});
  std::fprintf(out, "%u\t", unsigned{msg.Getbase_options_baseDGPS()});
  std::fprintf(out, "%lf\t", msg.Getbase_options_elev_mask_deg());
  std::fprintf(out, "%u\t", unsigned{msg.Getbase_options_dynamic()});
  std::fprintf(out, "%u\t", unsigned{msg.Getbase_options_RtcmNoTgd()});
  std::fprintf(out, "%d\t", int{msg.Getbase_options_eRtkSourceType()});
  std::fprintf(out, "%d\t", int{msg.Getbase_options_eDGpsType()});
  std::fprintf(out, "%u\t", unsigned{msg.Getbase_options_rtcm3_bGPSOn()});
  std::fprintf(out, "%u\t", unsigned{msg.Getbase_options_rtcm3_bGlonassOn()});
  std::fprintf(out, "%u\t", unsigned{msg.Getbase_options_rtcm3_bGalileoOn()});
  std::fprintf(out, "%u\t", unsigned{msg.Getbase_options_rtcm3_bHeightOn()});
  std::fprintf(out, "%u\t", unsigned{msg.GetbPdFilter()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdisableL1FallBack()});
  std::fprintf(out, "%lf\t", msg.GetrmsThresholdL1FallBack());
  std::fprintf(out, "%u\t", unsigned{msg.GetbCalculateNMEAGBS()});
  std::fprintf(out, "%u\t", unsigned{msg.GetbVelocitySmooth()});
  std::fprintf(out, "%u\t", unsigned{msg.GetuseAdjustHt()});
  // Widening to double is what the variable arguments would do to a float anyway; the braces only
  // make it explicit.
  std::fprintf(out, "%lf\t", double{msg.GetantennaAdjust()});
  std::fprintf(out, "%u\t", unsigned{msg.Getset_enable()});
  std::fprintf(out, "%u\t", unsigned{msg.GetdwRtkDynamic()});
  std::fprintf(out, "%u\t", unsigned{msg.GetphaseFilterOption_dwPosModel()});
  std::fprintf(out, "%u\t", unsigned{msg.GetphaseFilterOption_bQrxStaticSite()});
  std::fprintf(out, "%u\t", unsigned{msg.GetphaseFilterOption_bQrxOptionEnable()});
  std::fprintf(out, "%u\t", unsigned{msg.GetphaseFilterOption_bUsedAvgCodePhase()});
  std::fprintf(out, "%u\t", unsigned{msg.GetphaseFilterOption_bQrxReportAllSats()});
  std::fprintf(out, "%u\t", unsigned{msg.GetphaseFilterOption_bQrxDualOnly()});
  std::fprintf(out, "%u\t", unsigned{msg.GetrtkNavOption_dwPosModel()});
  std::fprintf(out, "%u\t", unsigned{msg.GetrtkNavOption_bTimeSynchronized()});
  std::fprintf(out, "%u\t", unsigned{msg.GetrtkNavOption_dwMultipath()});
  // The two counts come before the lists because a reader needs them to split what follows: the
  // first says how many of the next values are navigation modes, the second how many are
  // precedences.
  std::fprintf(out, "%u\t", unsigned{msg.GetNUM_NAV_MODES()});
  std::fprintf(out, "%u\t", unsigned{msg.Getnum_mode_precedence()});
  // The lists have no padding, so rows can differ in width. With 2 modes and 3 precedences the row
  // holds 67 + 2 + 3 = 72 values, and the first precedence is value 70. A count of zero prints
  // nothing for that list.
  for (int i = 0; i < msg.GetNUM_NAV_MODES(); ++i) std::fprintf(out, "%d\t", int{msg.GetNavModes(i)});
  for (int i = 0; i < msg.Getnum_mode_precedence(); ++i) std::fprintf(out, "%u\t", unsigned{msg.Getmode_precedences(i)});
  // Each value before this one wrote its own tab, so the row ends in a tab and then the newline; a
  // reader that splits on tabs sees one empty field at the end.
  std::fputc('\n', out);
  ++m_nLineCount;
}
