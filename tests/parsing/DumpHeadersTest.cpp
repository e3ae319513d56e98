// Every table's exact header, and its rows' column counts against the header's.

#include <gtest/gtest.h>

#include <algorithm>

#include "parsing/DumpMessageCHNLSTATUS1BPrn.h"
#include "parsing/DumperRegistry.h"
#include "tests/parsing/DumpTestSupport.h"

using namespace logframes;

namespace {

// Runs small hand-built logs through the dumpers of the registry and checks the shape of the text
// that comes out: fixed headers byte for byte, the long per-satellite headers by samples, and rows
// by their number of cells. DumpRow looks up the handler, resets it and runs it, asking for
// GLONASS output only if the handler has it. One registry serves all cases of a test, so a handler
// can be used again, and Reset must come before each run. The tag and sub-format must be ones that
// FindDumper knows, since its result is dereferenced directly.
DumpOutput DumpRow(DumperRegistry& registry, const std::string& tag, const std::string& subtype, const Bytes& log) {
  DumpMessageHandler* dumper = registry.FindDumper(tag, subtype);
  dumper->Reset();
  return RunDumper(*dumper, log, dumper->HasGlonass());
}

// Cells also counts the empty cell after a trailing tab, so a header whose titles each end with a
// tab counts one more than its titles, just as its rows do.
std::size_t TitleCount(const std::string& headerLine) { return Cells(headerLine).size(); }

}  // namespace

TEST(DumpHeadersTest, EveryTableHeaderExactly) {
  struct Case {
    const char* tag;
    const char* subtype;
    const char* main;
    const char* glonass;
  };
  // Titles are compared to the byte, including whether a space follows the colon (MEAS1B has one,
  // CVSTATUS1B has none), so any change to a header's text must be made here too. An empty glonass
  // text means that the table must write nothing to the second output.
  const Case cases[] = {
      {"[CHNLSTATUS1B]", "",
       "%CHNLSTATUS1B:Week\tTimeSeconds\tTSec_dT\tTConf\tCoopTrk\tSatBitMask\tCvCN0\tCvState\tCvChnl\tNumBlk\tPRN\tSatType\tAzimuth\tElev\tCorrAge\tChBlk\tChNum\tP1Val\tCode\tChSt\tLoopBw\tChCN0\tCostas\tChTmo\tChMode\tChAlloc\tChnlMM\tposStatus\tstartType\tAlmAvail\tVisCount\n",
       ""},
      {"[MEAS1B]", "",
       "%MEAS1B: Week\tTimeSec\tTimeSec_dT\tTimeConfidence\tprValid\tcpValid\tdpValid\tChannel\tPRN\tMeas Type\tCostas Ratio\tCN0\tSlip Count\tPseudorange\tCarrier Phase\tDoppler\n",
       ""},
      {"[EPHEM1B]", "",
       "%EPHEM1B: Week\tTimeSec\tTimeConfidence\tSVID\tValid\tTx Week\tHealth\tL2Code\tL2PCode\tFitInterval\tURA\tIODC\tIODE\tTGD\tM0\tE\tI0\tArgParigee\tIDOT\tCUC\tCUS\tCRC\tCRS\tCIC\tCIS\tTOE\tTOC\tAF0\tAF1\tAF2\tSQRTA\tOmegaDotE\tDeltaN\tOmega0\n",
       "%GLNweek\ttow\tP1\tP2\tP3\tBn\tEn\ttk\ttb\tgama\ttau\tpx\tpy\tpz\tvx\tvy\tvz\tax\tay\taz\tP\tln\tP4\tn\tM\tFt\tdelta_tau\tNt\tIODE\tH\n"},
      {"[CVSATLIST1B]", "",
       "%CVSATLIST1B:week\tgps_secs\tsecs_dt\tt_qual\tsatid\tlong\tlook\tmode\n",
       ""},
      {"[CVSTATUS1B]", "",
       "%CVSTATUS1B:week\tgps_secs\tsecs_dt\tch\tbeam\tsignsts\tstrngth\tagc\tgood\tidle\tresync\tfreq_off\tch_step\n",
       ""},
      {"[ALM1B]", "",
       "%ALM1B: gps_week\tgps_secs\ttime_quality\tgps_alm_rcvd_week\tgps_alm_rcvd_msecs\tgps_alm_week\tgps_alm_toa\tgps_alm_prn\tiono_valid\tiono_alpha0\tiono_alpha1\tiono_alpha2\tiono_alpha3\tiono_beta0\tiono_beta1\tiono_beta2\tiono_beta3\n%UTC_A0\tUTC_A1\tUTC_leap_time_delta\tUTC_ref_time\tUTC_ref_week\tUTC_leap_sec_ref_week\tUTC_leap_sec_ref_day\tUTC_leap_seconds\n%PRN\tSV_health\tGPS_anti_spoof\thealth\tweek_num\tTOA\tM0\tE\tI0\tArgPerigee\tOmegaDot\tAF0\tAF1\tN\tA\tOmega0Ref\tE_squared\tOneMinE2\tSinArgP\tCosArgP\tSinI0\tCosI0\tAlmOmegaDot\tAlmSqrt\tAlmOmega0\n",
       "%GLNUtc:tow\tNa\ttau_c\tN4\ttau_gps\tln\tB1\tB2\tKP\n%GLONASS:n\tNa\tH\tC\tM\tln\tt_lamada\tlamada\ti\tepsilon\tomega\tT\tdot_delta_T\ttau\n"},
      {"[ECHODGPSB]", "",
       "%ECHODGPSB: Week\tEchoTime\tBodyLen\tType\tCorrID\tTimeStamp\tFrameID\tStationID\tzCount\n",
       ""},
      {"[RTKSTATUS1B]", "",
       "%RTKSTATUS1B: gps_week\tgps_secs\ttime_quality\tNavStatus\tPosSolMode\tdGPSMode\tRefStnID\tNumSatTrackBase\tNumSatTrackRover\tNumUsedL1\tNumUsedL2\tSearchFlag\tSearchDuration\tGPSL1AMB\tGPSL2AMB\tGPSWLAMB\tBaseN\tBaseE\tBaseU\tCorrAge\tGLNL1AMB\tGLNL2AMB\tGLNWLAMB\tWASL1AMB\tWASL2AMB\tWASWLAMB\n",
       ""},
      {"[PHASENAVSTATUS1B]", "",
       "%PHASENAVSTATUS1B: gps_week\tgps_secs\ttime_quality\tLatitude\tLongitude\tHeight\tRMS_N\tRMS_E\tRMS_U\tFilterTime\tAmbProcCount\tCodeUsedNum\tPhaseUsedNum\tRoveUsedNum\tErrorCode\tKFState\tMinAge\tGPSAmbSet\tGLNAmbSet\tWASAmbSet\tFormalScale\tTropo\tTropoSigma\tQuickStartMode\tStartStatus\tQRXDelayTime\tNumSatBlocks\tPRN\tsatType\tSatStatus\tAzimuth\tElev\tRCCode\tRCPhase\tAmb\tAmbSigma\tDGPSCorr\tIonoCorr\tCorrAge\n",
       ""},
      {"[CODENAVSTATUS1B]", "",
       "%CODENAVSTATUS1B: gps_week\tgps_secs\ttime_quality\tLatitude\tLongitude\tHeight\tStatusByte\tDGPSMode\tGPSUsed\tGPSCorrSet\tGLNUsed\tGLNCorrSet\tWASUsed\tWASCorrSet\tNumSats\tPRN\tSatType\tSatStatus\tAzimuth\tElevation\tMeasUncertainty\tPrefitResid\tPostfitResid\tSmoothCount\tSmoothCorr\tIonoCorr\tDGPSCorr\tDGPSAge\n",
       ""},
      {"[MBRTK1B]", "",
       "%MBRTK1B: Week\tTimeSec\tTimeSec_dT\tTimeConfidence\tTow(sec)\tBaseID\tNav valid\t3D\tRTK Mode\tNav Mode\tAmb Fixed\tHeading(deg)\tHeading RMS(deg)\tBaseline dN(m)\tBaseline dE(m)\tBaseline dU(m)\tRMS North(mm)\tRMS East(mm)\tRMS Up(mm)\tVel North(m/sec)\tVel East(m/sec)\tVel Up(m/sec)\tRTK Latercy(ms)\tBase dP Latercy(ms)\n",
       ""},
      {"[NAVCONFIG1B]", "",
       "%NAVCONFIG1B: gps_week\tgps_secs\ttime_quality\tmode_2D\t_2D_manual_ht\tvalid_input_2d_ht\tndif_iono_enable\tndif_tropo_enable\tpdop_limit\tmin_no_of_sv\telev_mask_deg\tdGPS_In_enabled\tdGPS_In_tropo_enable\treject_non_dGPS_Nav_mode\tdGPS_In_no_Tgd\tdGPS_dual_nav_enabled\tdgpsSrc_noRTCM_Code\tdgpsSrc_noRTCM_RTK\tdgpsSrc_noQRX\tdgpsSrc_noWAAS\tdgpsSrc_noCMR\tdgpsSrc_noRTK\tdgpsSrc_noRTK_QRX\tdgps_RTCM_Code_max_age_sec\tdgps_QRX_max_age_sec\tdgps_WAAS_max_age_sec\tdgps_RTK_max_age_sec\tnoRTKnav\tca_code_smoothing_period\tiono_free_smoothing_period\tRTK_Fix_Enable\tRTK_Srch_elev_mask_deg\tRTK_Nav_elev_mask_deg\tL1PNav_elev_mask_deg\tRTK_In_max_age\tbase_options_site_id\tbase_options_baseRTK\tbase_options_baseDGPS\tbase_options_elev_mask_deg\tbase_options_dynamic\tbase_options_RtcmNoTgd\tbase_options_eRtkSourceType\tbase_options_eDGpsType\tbase_options_rtcm3_bGPSOn\tbase_options_rtcm3_bGlonassOn\tbase_options_rtcm3_bGalileoOn\tbase_options_rtcm3_bHeightOn\tbPdFilter\tdisableL1FallBack\trmsThresholdL1FallBack\tbCalculateNMEAGBS\tbVelocitySmooth\tuseAdjustHt\tantennaAdjust\tset_enable\tdwRtkDynamic\tphaseFilterOption_dwPosModel\tphaseFilterOption_bQrxStaticSite\tphaseFilterOption_bQrxOptionEnable\tphaseFilterOption_bUsedAvgCodePhase\tphaseFilterOption_bQrxReportAllSats\tphaseFilterOption_bQrxDualOnly\trtkNavOption_dwPosModel\trtkNavOption_bTimeSynchronized\trtkNavOption_dwMultipath\tNUM_NAV_MODES\tnum_mode_precedence\tNavModes...\tmode_precedences...\n",
       ""},  };
  DumperRegistry registry;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // The log is empty, so this also shows that the header is written without a single record.
    const DumpOutput out = DumpRow(registry, c.tag, c.subtype, {});
    EXPECT_EQ(out.main, c.main);
    EXPECT_EQ(out.glonass, c.glonass);
  }
}

TEST(DumpHeadersTest, PerSatelliteHeaders) {
  struct Case {
    const char* subtype;
    const char* start;
    std::size_t titles;
    std::vector<std::string> some;  // titles that must be there, in this order
  };
  // The counts include the four leading cells: the tag, Week, Time and dT. AZEL names 19 W, 32 L,
  // 24 G and 24 E satellites, 99 in all, first with an A title each and then with an E title each:
  // 4 + 2 * 99 = 202. CNO has 19 W titles, four L groups of 32, and two groups of 24 for both G
  // and E: 4 + 19 + 128 + 48 + 48 = 247. TRK has one title more, P1CV.
  const Case cases[] = {
      {"AZEL", "%%CHNLSTATUS1B:AZEL\tWeek\tTime\tdT\tP120WA\tP121WA\t", 202,
       {"P138WA", "P1LxA", "P32LxA", "P1GxA", "P24GxA", "P1ExA", "P24ExA", "P120WE", "P1LxE", "P24GxE", "P24ExE"}},
      {"TRK", "%%CHNLSTATUS1B:TRK\tWeek\tTime\tdT\tP120W\t", 248,
       {"P138W", "P1CV", "P1L1", "P32L1", "P1L2", "P1L2C", "P32L5", "P1G1", "P24G2", "P1E1", "P24E5"}},
      {"CNO", "%%CHNLSTATUS1B:CNO\tWeek\tTime\tdT\tP120W\t", 247,
       {"P138W", "P1L1", "P32L2", "P1L2C", "P32L5", "P1G1", "P24G2", "P1E1", "P24E5"}},
  };
  DumperRegistry registry;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    const std::string header = DumpRow(registry, "[CHNLSTATUS1B]", c.subtype, {}).main;
    EXPECT_EQ(header.rfind(c.start, 0), 0u);
    ASSERT_EQ(header.back(), '\n');
    // The newline is cut off first, otherwise it would be the last cell and hide the empty one
    // that the final tab leaves.
    std::vector<std::string> titles = Cells(header.substr(0, header.size() - 1));
    ASSERT_EQ(titles.back(), "");  // every title ends with a tab
    titles.pop_back();
    EXPECT_EQ(titles.size(), c.titles);
    // Each search starts where the last title was found, so a title that exists but stands too
    // early fails as well.
    std::size_t at = 0;
    for (const std::string& title : c.some) {
      const auto found = std::find(titles.begin() + static_cast<std::ptrdiff_t>(at), titles.end(), title);
      ASSERT_NE(found, titles.end()) << title;
      at = static_cast<std::size_t>(found - titles.begin());
    }
  }
}

// Each row has as many cells as the header has titles, but where the table lays out shorter or
// longer rows on purpose (the full layouts, the trailing tab of some tables, the two lists).
TEST(DumpHeadersTest, RowsHaveTheHeadersColumnCounts) {
  ChnlStatus chnl;
  // Two channels on the first satellite and one on the second make three rows in the plain
  // CHNLSTATUS1B table, which writes one per channel. The AZEL, TRK and CNO tables lay the same
  // record out as a single wide row.
  chnl.sats = {ChnlSat{7, 0, 250, 35, 4, {ChnlChannel{}, ChnlChannel{2, 1}}}, ChnlSat{5, 3, 90, 10, 0, {ChnlChannel{3, 27}}}};
  struct Case {
    const char* tag;
    const char* subtype;
    Bytes log;
    int headerLines;
    std::vector<std::size_t> rowCells;  // per row line, in order
  };
  // Frames with different layouts share a log where a table has rows of more than one width.
  // PHASENAVSTATUS1B writes 27 cells for the epoch, then 39 for each of its two satellites;
  // CODENAVSTATUS1B does the same with 15 and 28. ALM1B's first three widths, 17, 8 and 25, match
  // its three header lines, and the SBAS frame adds a row of 9. NAVCONFIG1B grows by one cell per
  // list entry: 68 with empty lists, 73 with 3 + 2 entries. The per-satellite rows end with a tab,
  // so AZEL has 202 + 1 cells.
  const Case cases[] = {
      {"[PVT1B]", "", Log({PvtCompactFrame(2200, 1000), PvtFullFrame(2200, 2000)}), 1, {46, 35}},
      {"[CHNLSTATUS1B]", "", ChnlStatusFullFrame(2200, 1000, chnl), 1, {31, 31, 31}},
      {"[CHNLSTATUS1B]", "AZEL", ChnlStatusFullFrame(2200, 1000, chnl), 1, {203}},
      {"[CHNLSTATUS1B]", "TRK", ChnlStatusFullFrame(2200, 1000, chnl), 1, {249}},
      {"[CHNLSTATUS1B]", "CNO", ChnlStatusFullFrame(2200, 1000, chnl), 1, {248}},
      {"[MEAS1B]", "", MeasFullFrame(2200, 1000, {MeasFullBlock{}, MeasFullBlock{}}), 1, {16, 16}},
      {"[EPHEM1B]", "", EphemGpsFrame(2200, 1000, 3), 1, {34}},
      {"[CVSATLIST1B]", "", CvSatListFrame(2200, 1000, {CvSat{}, CvSat{2}}), 1, {8, 8}},
      {"[CVSTATUS1B]", "", CvStatusFrame(2200, 1000, 2, 0x12345678), 1, {13}},
      {"[ALM1B]", "", Log({AlmGpsFrame(2200, 1000, {3}), AlmSbasFrame(2200, 2000, {120})}), 3, {17, 8, 25, 9}},
      {"[ECHODGPSB]", "", Log({EchoFrame(2200, 1000, 144, {1, 2, 3}), EchoFrame(2200, 2000, 64, {0x66, 4, 2, 0x12, 0x34})}),
       1, {7, 10}},
      {"[RTKSTATUS1B]", "", Log({RtkStatusCompactFrame(2200, 1000, 0x13), RtkStatusFullFrame(2200, 2000)}), 1, {26, 20}},
      {"[PHASENAVSTATUS1B]", "", PhaseNavFullFrame(2200, 1000, {3, 9}), 1, {27, 39, 39}},
      {"[CODENAVSTATUS1B]", "", CodeNavFullFrame(2200, 1000, {3}), 1, {15, 28}},
      {"[MBRTK1B]", "", MbRtkFrame(2200, 1000, 0xFF), 1, {24}},
      {"[NAVCONFIG1B]", "", Log({NavConfigFrame(2200, 1000, {}, {}), NavConfigFrame(2200, 2000, {1, 2, 3}, {4, 5})}), 1,
       {68, 73}},
  };
  DumperRegistry registry;
  for (const Case& c : cases) {
    // The sub-format is part of the trace because four cases share the CHNLSTATUS1B tag.
    SCOPED_TRACE(std::string(c.tag) + " " + c.subtype);
    const std::vector<std::string> lines = Lines(DumpRow(registry, c.tag, c.subtype, c.log).main);
    // This has to stop the test on a mismatch, since the loop below indexes lines by the expected
    // number of rows.
    ASSERT_EQ(lines.size(), c.rowCells.size() + static_cast<std::size_t>(c.headerLines));
    for (std::size_t i = 0; i < c.rowCells.size(); ++i) {
      EXPECT_EQ(Cells(lines[static_cast<std::size_t>(c.headerLines) + i]).size(), c.rowCells[i]) << "row " << i;
    }
    // Where rows are as wide as the header, the header says so too.
    if (c.headerLines == 1) {
      // The widest row is the measure because shorter layouts may share the table: PVT1B has rows
      // of 46 and 35 cells, and its header must have 46 titles.
      std::size_t widest = 0;
      for (std::size_t cells : c.rowCells) widest = std::max(widest, cells);
      const std::size_t titles = TitleCount(lines[0]);
      // Two tables are let off. ECHODGPSB has 9 titles while its longer row has 10 cells, and the
      // width of a NAVCONFIG1B row depends on its lists. The tag is wrapped in a std::string so
      // that the text is compared and not the pointers.
      EXPECT_TRUE(titles == widest || std::string(c.tag) == "[ECHODGPSB]" || std::string(c.tag) == "[NAVCONFIG1B]")
          << titles << " titles, widest row " << widest;
    }
  }
}
