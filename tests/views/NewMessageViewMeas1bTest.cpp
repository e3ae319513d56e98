// The measurements view with "[MEAS2B]" and compact "[MEAS1B]" frames from the test frame
// builder: its columns, the differences against the reference code, the satellites' rows in
// order, stale cells blanked across messages (a message that does not decode in between), and
// the Refresh request at the simulated receiver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTableWidget>

#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "messages/GlonassFrequencyPlan.h"
#include "tests/common/PumpUntil.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/toolkit/QtPump.h"
#include "tests/views/ChannelFrames.h"
#include "tests/views/ViewTestSupport.h"
#include "views/NewMessageViewMeas1b.h"

using testing::ElementsAre;

namespace {

class MeasurementsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 1200, 800), false));
    GlonassFrequencyPlan::Instance().ResetToInitialPlan();
  }

  void Feed(const FrameBuilder& frame) { m_view->ProcRxMessage(MakePacket(frame.Build()).get()); }
  void Feed(const std::vector<Meas2Block>& blocks) { Feed(Meas2Frame(blocks)); }
  // Row 0's cells of the GPS list, from column 1 on.
  std::vector<QString> Row(CListCtrlEx& list, int row) {
    std::vector<QString> cells;
    for (int c = 0; c < list.GetColumnCount(); ++c) cells.push_back(list.GetItemText(row, c));
    return cells;
  }
  std::vector<QString> Prns(CListCtrlEx& list, int rows) {
    std::vector<QString> prns;
    for (int row = 0; row < rows; ++row) prns.push_back(list.GetItemText(row, 0));
    return prns;
  }

  CFakeShell m_shell;
  CWnd m_host;
  std::unique_ptr<CNewMessageViewMeas1b> m_view = std::make_unique<CNewMessageViewMeas1b>(&m_host);
};

constexpr std::uint32_t kRange = 2000000000;  // 20000 km in centimetres

Meas2Block Ca(std::uint8_t prn, std::uint32_t range = kRange) {
  return {.type = 0, .prn = prn, .rangeCm = range, .phase = 256, .dopplerMHz = 1000, .cn0 = 180};
}
Meas2Block Signal(std::uint8_t type, std::uint8_t prn, std::int32_t extraCm, std::int32_t phase = 512) {
  return {.type = type, .prn = prn, .rangeCm = kRange + static_cast<std::uint32_t>(extraCm), .phase = phase,
          .dopplerMHz = 2000, .cn0 = 160};
}

}  // namespace

TEST_F(MeasurementsTest, ColumnsAndTheFixedRows) {
  CListCtrlEx& gps = m_view->GetGpsList();
  CListCtrlEx& glonass = m_view->GetGlonassList();
  ASSERT_EQ(gps.GetColumnCount(), 16);
  ASSERT_EQ(glonass.GetColumnCount(), 14);
  ASSERT_EQ(m_view->GetSbasList().GetColumnCount(), 16);
  QStringList headers;
  for (int c = 0; c < 16; ++c) headers << gps.Table()->horizontalHeaderItem(c)->text() + "/" + QString::number(gps.GetColumnWidth(c));
  EXPECT_EQ(headers, QStringList({"PRN/40", "CA (m)/80", "L1-CA (m)/60", "P1-CA (m)/60", "P2-CA (m)/60", "L2-CA (m)/60",
                                  "L2C-CA (m)/70", "L2C(code)-CA (m)/100", "CA C/No (dB)/80", "P2 C/No (dB)/80",
                                  "L1CA Doppler (c/s)/110", "L2P Doppler (c/s)/100", "L5Q-CA (m)/70", "L5-CA (m)/60",
                                  "L5Q C/No (dB)/80", "L5Q Doppler (c/s)/100"}));
  headers.clear();
  for (int c = 0; c < 14; ++c) headers << glonass.Table()->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers, QStringList({"PRN", "G1C (m)", "L1C-G1C (m)", "L1P-G1C (m)", "P1-G1C (m)", "P2-G1C (m)", "G2C-G1C (m)",
                                  "L2-G1C (m)", "G1C C/No (dB)", "G2C C/No (dB)", "G1 Doppler (c/s)", "G2 Doppler (c/s)",
                                  "P1 Doppler (c/s)", "P2 Doppler (c/s)"}));
  EXPECT_EQ(gps.GetItemCount(), 32);
  EXPECT_EQ(glonass.GetItemCount(), 24);
  EXPECT_EQ(m_view->GetSbasList().GetItemCount(), 19);
  EXPECT_EQ(gps.GetItemText(31, 0), " ");
}

TEST_F(MeasurementsTest, DifferencesNeedTheReferenceEarlierInTheMessage) {
  CListCtrlEx& gps = m_view->GetGpsList();
  // C/A then P2: the P2 code and carrier against the C/A reference.
  Feed({Ca(5), Signal(2, 5, 123)});
  EXPECT_THAT(Row(gps, 0), ElementsAre("5", "20000000.00", "0.19", "", "1.23", "1.72", "", "", "45.000", "40.000", "1.000",
                                       "2.000", "", "", "", ""));
  // P2 then C/A: the P2 block gives only its C/No and Doppler.
  Feed({Signal(2, 5, 123), Ca(5)});
  EXPECT_THAT(Row(gps, 0), ElementsAre("5", "20000000.00", "0.19", "", "", "", "", "", "45.000", "40.000", "1.000", "2.000",
                                       "", "", "", ""));
  // P1, L2C (phase in "L2C-CA (m)", code in "L2C(code)-CA (m)") and L5Q after the reference.
  Feed({Ca(5), Signal(1, 5, -250), Signal(3, 5, 200, 0), Signal(4, 5, 300)});
  EXPECT_THAT(Row(gps, 0), ElementsAre("5", "20000000.00", "0.19", "-2.50", "", "", "2.00", "2.000", "45.000", "", "1.000", "",
                                       "3.000", "-20000000.000", "40.000", "2.000"));
  // L5Q before the reference sets nothing: its four columns stay blank.
  Feed({Signal(4, 5, 300), Ca(5)});
  EXPECT_THAT(Row(gps, 0), ElementsAre("5", "20000000.00", "0.19", "", "", "", "", "", "45.000", "", "1.000", "", "", "", "", ""));
  // A reference without a valid pseudorange still shows "CA (m)" but no difference.
  Meas2Block noRange = Ca(5);
  noRange.prValid = false;
  Feed({noRange, Signal(1, 5, 100), Signal(2, 5, 100)});
  EXPECT_THAT(Row(gps, 0), ElementsAre("5", "20000000.00", "0.19", "", "", "", "", "", "45.000", "40.000", "1.000", "2.000",
                                       "", "", "", ""));
}

TEST_F(MeasurementsTest, SatellitesFillTheRowsFromTheTopInTheirOrder) {
  Feed({Ca(30), Ca(3), Ca(7), Ca(120), Ca(33), Ca(138), Signal(5, 9, 0)});
  EXPECT_THAT(Prns(m_view->GetGpsList(), 4), ElementsAre("3", "7", "30", " "));
  EXPECT_THAT(Prns(m_view->GetSbasList(), 3), ElementsAre("120", "138", " "));
  // The next message with fewer satellites blanks what it no longer writes.
  Feed({Ca(7)});
  EXPECT_THAT(Prns(m_view->GetGpsList(), 3), ElementsAre("7", "", ""));
  EXPECT_EQ(m_view->GetGpsList().GetItemText(1, 1), "");
  EXPECT_THAT(Prns(m_view->GetSbasList(), 2), ElementsAre("", ""));
}

// Cells used to be committed before decoding: after a message that failed, the next good one
// blanked nothing, so the satellites it no longer had kept showing as if current.
TEST_F(MeasurementsTest, AMessageThatDoesNotDecodeMovesNothing) {
  CListCtrlEx& gps = m_view->GetGpsList();
  Feed({Ca(3), Ca(7), Ca(30)});
  m_view->ProcRxMessage(MakePacket(Meas2Frame({Ca(1)}).Version(1).Build()).get());
  m_view->ProcRxMessage(MakePacket(std::string("[MEAS1B]\x05\x00xx", 12)).get());
  EXPECT_THAT(Prns(gps, 3), ElementsAre("3", "7", "30"));
  Feed({Ca(3)});
  EXPECT_THAT(Prns(gps, 3), ElementsAre("3", "", ""));
  EXPECT_EQ(gps.GetItemText(2, 1), "");
  EXPECT_EQ(gps.GetItemText(1, 8), "");
}

TEST_F(MeasurementsTest, GlonassDifferencesUseTheSlotsWavelengths) {
  // Compact records: the carrier phase is 100 cycles beyond the pseudorange, so the carrier
  // difference is 100 wavelengths of the slot's frequency channel.
  const CompactRecord g1c{.band = 0, .code = 0, .cn0 = 41, .fineRange = 0, .phase = 25600, .doppler = 0x010};
  const CompactRecord g2c{.band = 1, .code = 0, .cn0 = 38, .fineRange = 150, .phase = 25600, .doppler = 0x010};
  const CompactRecord g1p{.band = 0, .code = 1, .cn0 = 39, .fineRange = 250, .phase = 25600, .doppler = 0x800};
  struct Case {
    int slot;
    const char* l1c;  // 100 L1 wavelengths
    const char* l2;   // 100 L2 wavelengths + 1.50 m
  };
  const Case cases[] = {{1, "18.71", "25.56"}, {2, "18.74", "25.59"}, {8, "18.67", "25.51"}, {10, "18.76", "25.62"}};
  for (const Case& c : cases) {
    Feed(CompactMeasFrame({{.id = static_cast<std::uint8_t>(37 + c.slot), .coarseRange = 200000, .records = {g1c, g2c, g1p}}}));
    const std::vector<QString> row = Row(m_view->GetGlonassList(), 0);
    EXPECT_EQ(row[0], QString::number(c.slot));
    EXPECT_EQ(row[1], "20000000.00") << c.slot;
    EXPECT_EQ(row[2], c.l1c) << c.slot;
    EXPECT_EQ(row[7], c.l2) << c.slot;
    EXPECT_EQ(row[6], "1.50") << c.slot;
    EXPECT_EQ(row[4], "2.50") << c.slot;
    EXPECT_EQ(row[8], "41.00") << c.slot;
    EXPECT_EQ(row[9], "38.00") << c.slot;
    // G1P has no valid Doppler: "P1 Doppler (c/s)" stays blank.
    EXPECT_EQ(row[12], "") << c.slot;
    EXPECT_NE(row[10], "") << c.slot;
  }
  // G1C without a valid Doppler: no "G1 Doppler (c/s)", but its C/No whatever its flags.
  CompactRecord noDoppler = g1c;
  noDoppler.doppler = 0x800;
  noDoppler.fineRange = 0x8000;
  Feed(CompactMeasFrame({{.id = 38, .records = {noDoppler, g2c}}}));
  EXPECT_THAT(Row(m_view->GetGlonassList(), 0),
              ElementsAre("1", "", "", "", "", "", "", "", "41.00", "", "", "", "", ""));
  // Slot 25 (id 62 names the further system) and slot 0 are never shown.
  Feed(Meas2Frame({{.type = 6, .prn = 25}, {.type = 6, .prn = 0}}));
  EXPECT_EQ(m_view->GetGlonassList().GetItemText(0, 0), "");
}

TEST_F(MeasurementsTest, RefreshAsksForMeas1bOnlyAndKeepsTheLists) {
  RegisterVeviROPortDevices();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  auto port = CSimReceiver::Create(CSimReceiver::Link::Pty);
  ASSERT_TRUE(manager->OpenPort(port->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  m_host.ShowWindow(SW_SHOW);
  m_view->MoveWindow(0, 0, 1200, 800);
  m_view->ShowWindow(SW_SHOW);
  Feed({Ca(3)});
  CDockingPane* sbas = m_view->GetPaneManager().FindPane(CNewMessageViewMeas1b::IDP_SBAS);
  ASSERT_NE(sbas, nullptr);
  ASSERT_TRUE(RunQtUntil([&] { return sbas->GetChild() != nullptr; }));
  ASSERT_TRUE(sbas->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  EXPECT_EQ(ReceivedSoFar(*port), "[OUTPUT]MEAS1B,ONCE\r\n");
  EXPECT_EQ(m_view->GetGpsList().GetItemText(0, 0), "3");
  manager->ClosePort(RECEIVER_PORT_INDEX);
  EXPECT_TRUE(PumpPosted());  // what the closing posted
}
