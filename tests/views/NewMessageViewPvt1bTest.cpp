// The PVT view with frames from the test frame builder: its panes' texts for both layouts, valid
// and invalid solutions, the replies it shows and its Refresh requests at the simulated receiver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>

#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "messages/ByteCodec.h"
#include "messages/KivoPVT1B.h"
#include "tests/common/PumpUntil.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/views/ViewTestSupport.h"
#include "views/NewMessageViewPvt1b.h"

using testing::ElementsAre;

namespace {

// 45.5 degrees north, 122.25 west, 123.456 m, on a geoid 20.5 m below the ellipsoid.
PvtValues Compact() {
  // The raw fields are scaled integers, and the expected texts in the tests below are these values
  // divided by their scale. Several tests copy this solution and change a field or two, so a new
  // value here shifts their expectations too.
  PvtValues v;
  v.navSts = 0x0F;  // valid, tide corrections applied, 3D, dual frequency
  // Angles count 1/2048 of an arc second: 45.5 * 3600 * 2048 = 335462400, and 122.25 * 3600 * 2048
  // = 901324800, negative for west.
  v.latitude = 335462400;
  v.longitude = -901324800;
  v.heightMm = 123456;
  // In 1/1024 m, so -20992 is -20.5 m. The altitude is the height minus this separation: 123.456 +
  // 20.5 = 143.956 m.
  v.geoidSeparation = -20 * 1024 - 512;
  // The deviations are in 1/1024 m as well, giving 1.000, 0.500 and 2.000 m in the error pane.
  v.latDev = 1024;
  v.lonDev = 512;
  v.htDev = 2048;
  // Tenths, chosen so that the derived values are easy to check: HDOP is sqrt(1.2² + 1.6²) = 2.0,
  // and PDOP adds the vertical 2.0 to give sqrt(8) = 2.8.
  v.nDop = 12;
  v.eDop = 16;
  v.uDop = 20;
  // Velocities are in 1/1024 m/s. North 3 and east 4 give a course of atan2(4, 3) = 53.1301
  // degrees, which would read 36.8699 if the two were swapped.
  v.nVel = 3 * 1024;
  v.eVel = 4 * 1024;
  v.uVel = -1024;
  v.modeByte = 0x12;  // DGPS, Corvanta GPS
  // Tenths of a second, shown as "3.5 sec".
  v.corrAge = 35;
  v.fom = 7;
  v.timeQuality = 3;
  v.nSet = 12;
  v.eSet = -5;
  v.uSet = 1234;
  v.maskFlags = 0x03;  // GPS and GLONASS
  return v;
}

// Holds a real view inside a host window and drives it with single messages, without a port or a
// receive thread. The member order matters: the view is declared last, so it is destroyed first,
// while its parent window and the fake shell still exist.
class PvtViewTest : public testing::Test {
 protected:
  // The members are constructed before this runs, so the view is given a parent whose window is
  // created only here. ASSERT stops the test if that creation fails.
  void SetUp() override { ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 900, 700), false)); }

  // Hands the packet straight to the view's receive handler, so the panes can be checked as soon
  // as this returns. The packet object is a temporary that lasts until the end of the statement,
  // which covers the whole call.
  void Feed(const std::vector<std::uint8_t>& frame) { m_view->ProcRxMessage(MakePacket(frame).get()); }
  void Feed(const std::string& text) { m_view->ProcRxMessage(MakePacket(text).get()); }

  CFakeShell m_shell;
  CWnd m_host;
  std::unique_ptr<CNewMessageViewPvt1b> m_view = std::make_unique<CNewMessageViewPvt1b>(&m_host);
};

}  // namespace

TEST_F(PvtViewTest, BeforeAnyMessageThePanesShowTheirInitialTexts) {
  // A vector comparison, so the order of the tags counts as well as their presence.
  EXPECT_EQ(m_view->GetMessages(), (std::vector<std::string>{"[PVT1B]", "[PVT2B]", "[PROCESSRATE]", "[ANTENNAHEIGHT]",
                                                             "[RTKTIMEOUT]", "[PRDGPSTIMEOUT]", "[CORVANTAMODE]", "[OK]"}));
  EXPECT_EQ(m_view->GetFlags(), VIEW_FLAG_TOOLBAR_BUTTON);
  // PaneTexts gives a flat list of label, value, label, value, with the unit attached to its
  // value. Later tests rely on these positions when they cut out a part of the list.
  EXPECT_EQ(PaneTexts(m_view->GetPanePvt()),
            QStringList({"LAT:", QString::fromUtf8("XX°XX'XX.XXXX\""), "LON:", QString::fromUtf8("XX°XX'XX.XXXX\""), "HT:",
                         "XX.XX m", "ALT:", "XX.XX m", "DATUM", "WGSX", "GEOID:", "24", "Nav Rate:", "1 Hz", "Meas Rate:", "1 Hz"}));
  EXPECT_EQ(PaneTexts(m_view->GetPaneVelocity()),
            QStringList({"EAST:", "n/a m/s", "NORTH:", "n/a m/s", "UP:", "n/a m/s", "Ground Speed:", "n/a m/s", "Ground Track:", "n/ao"}));
  EXPECT_EQ(PaneTexts(m_view->GetPaneErrorEstimate()),
            QStringList({"Position FOM:", "n/a cm", "Time FOM:", "n/a", "PDOP:", "n/a", "HDOP:", "n/a", "VDOP:", "n/a", "NORTH:",
                         "n/a m", "EAST:", "n/a m", "UP:", "n/a m"}));
  EXPECT_EQ(PaneTexts(m_view->GetPaneNavigationStatus()),
            QStringList({"Summary Nav Status:", "n/a", "Nav Mode:", "n/a", "Constellation:", "n/a", "Corvanta Engine Mode:",
                         "Not Defined", "Corrections:", "", "Correction Age:", "n/a sec", "Age Limit:", "n/a sec"}));
  EXPECT_EQ(PaneTexts(m_view->GetPaneAntenna()),
            QStringList({"Phase Center(H1):", "n/a", "Slant Range:", "n/a", "Radius Antenna Body:", "n/a"}));
  EXPECT_EQ(PaneTexts(m_view->GetPaneSolidEarth()), QStringList({"NORTH:", "n/a", "EAST:", "n/a", "UP:", "n/a"}));
}

// Follows one frame from its raw fields to the texts of the panes, then feeds a second one with
// other status and mode bits to reach the opposite branches.
TEST_F(PvtViewTest, ACompactSolutionFillsEveryPane) {
  // Decoded separately from the view, to supply the datum, the geoid and the speed for the
  // expected texts. ASSERT is needed because those expectations mean nothing if the frame does not
  // decode.
  CKivoPVT1B decoded;
  const auto frame = PvtFrame(2300, 5000, Compact()).Build();
  ASSERT_TRUE(decoded.Decode(frame.data(), static_cast<int>(frame.size())));
  Feed(frame);
  EXPECT_EQ(PaneTexts(m_view->GetPanePvt()),
            QStringList({"LAT:", QString::fromUtf8("N 45° 30' 0.0000\""), "LON:", QString::fromUtf8("W 122° 15' 0.0000\""), "HT:",
                         "123.4560 m", "ALT:", "143.9560 m", "DATUM", QString::fromStdString(decoded.GetDatumText()), "GEOID:",
                         QString::fromStdString(decoded.GetGeoidText()).trimmed(), "Nav Rate:", "1 Hz", "Meas Rate:", "1 Hz"}));
  EXPECT_EQ(PaneTexts(m_view->GetPaneVelocity()),
            QStringList({"EAST:", "4.0000 m/s", "NORTH:", "3.0000 m/s", "UP:", "-1.0000 m/s", "Ground Speed:", QString::fromStdString(FormatString("%.4f m/s", decoded.GetSpeed())),
                         "Ground Track:", "53.1301o"}));
  // The position FOM is taken as centimetres, while the time FOM is a bare number without a unit.
  EXPECT_EQ(PaneTexts(m_view->GetPaneErrorEstimate()),
            QStringList({"Position FOM:", "7 cm", "Time FOM:", "3", "PDOP:", "2.8", "HDOP:", "2.0", "VDOP:", "2.0", "NORTH:",
                         "1.000 m", "EAST:", "0.500 m", "UP:", "2.000 m"}));
  EXPECT_EQ(PaneTexts(m_view->GetPaneNavigationStatus()),
            QStringList({"Summary Nav Status:", "Nav valid/No Doppler", "Nav Mode:", "DGPS:Corvanta GPS: 3D: Dual freq",
                         "Constellation:", "GPS/GLONASS", "Corvanta Engine Mode:", "Not Defined", "Corrections:", "QRX",
                         "Correction Age:", "3.5 sec", "Age Limit:", "n/a sec"}));
  EXPECT_EQ(PaneTexts(m_view->GetPaneSolidEarth()), QStringList({"NORTH:", "12 mm", "EAST:", "-5 mm", "UP:", "1234 mm"}));
  // PaneTexts drops outer blanks, so the padding is checked on the members themselves. Here the
  // number is right-aligned to three places, as are the time FOM and the degrees of the latitude
  // below.
  EXPECT_EQ(m_view->GetPaneSolidEarth().m_strNorth, " 12 mm");
  EXPECT_EQ(m_view->GetPaneErrorEstimate().m_strTimeFom, "  3");
  EXPECT_EQ(m_view->GetPanePvt().m_strLatitude, QString::fromUtf8("N  45° 30' 0.0000\""));
  EXPECT_EQ(m_view->GetCorrectionKind(), CORRECTION_KIND_QRX);

  // A version-2 solution with Doppler and without tide corrections, 2D single frequency, RTK.
  PvtValues v = Compact();
  // Keeps only the valid bit of 0x0F, which turns 3D into 2D, dual into single frequency, and the
  // tide corrections off.
  v.navSts = 0x01;
  v.modeByte = 0x74;
  v.latitude = 0;
  v.longitude = 0;
  Feed(PvtFrame(2300, 6000, v, "[PVT1B]", 2).Build());
  EXPECT_EQ(m_view->GetPaneNavigationStatus().m_strSummary, "Nav valid/Doppler used");
  EXPECT_EQ(m_view->GetPaneNavigationStatus().m_strNavMode, "RTK Dual Fixed:CMR: 2D: Single freq");
  EXPECT_EQ(m_view->GetCorrectionKind(), CORRECTION_KIND_RTK);
  // Exactly 0 degrees is south and west.
  EXPECT_EQ(m_view->GetPanePvt().m_strLatitude, QString::fromUtf8("S   0° 00' 0.0000\""));
  EXPECT_EQ(m_view->GetPanePvt().m_strLongitude, QString::fromUtf8("W   0° 00' 0.0000\""));
  // The frame still carries the 12 mm of Compact(); the cleared status bit alone decides that no
  // number is shown.
  EXPECT_EQ(m_view->GetPaneSolidEarth().m_strNorth, "Not Applied");
}

// The full layout puts its solution type into the mode text, here "QRX Dual", yet the view reports
// no correction kind for it. Code that needs the kind must not infer it from that text.
TEST_F(PvtViewTest, AFullLayoutSolutionHasNoAdvancedStatusAndNoCorrectionKind) {
  Feed(FullPvtFrame(2300, 6000, 1, -33.5, 151.25, "[PVT2B]").Build());
  const CPVTPaneNavigationStatus& status = m_view->GetPaneNavigationStatus();
  EXPECT_EQ(status.m_strSummary, "No Advanced Summary Status Available (refer to the ICD)");
  EXPECT_EQ(status.m_strNavMode, "Nav OK: QRX Dual: 3D: ");
  // The trailing blank belongs to the stored text, which PaneTexts would hide.
  EXPECT_EQ(status.m_strCorrectionKind, "n/a ");
  EXPECT_EQ(m_view->GetCorrectionKind(), CORRECTION_KIND_NONE);
  EXPECT_EQ(m_view->GetPanePvt().m_strLatitude, QString::fromUtf8("S  33° 30' 0.0000\""));
  EXPECT_EQ(m_view->GetPanePvt().m_strLongitude, QString::fromUtf8("E 151° 15' 0.0000\""));
  EXPECT_EQ(m_view->GetPaneErrorEstimate().m_strPositionFom, "0");
}

// A receiver that sends PVT1B (compact) and PVT2B (full) together: the full solution moves the
// position but leaves what only the compact one carries, so the panes do not flip every second.
// Once the compact solutions have stopped, a full one shows its own texts again.
TEST_F(PvtViewTest, AFullSolutionBesideCompactOnesKeepsWhatOnlyTheCompactOnesCarry) {
  // The reference is taken once and read again after each message, so it relies on the view
  // updating this pane object in place.
  const CPVTPaneNavigationStatus& status = m_view->GetPaneNavigationStatus();
  const QStringList compactTexts = {"Nav valid/No Doppler", "DGPS:Corvanta GPS: 3D: Dual freq", "QRX ", "GPS/GLONASS", "7", " 12 mm"};
  const auto texts = [&] {
    return QStringList{status.m_strSummary,   status.m_strNavMode, status.m_strCorrectionKind, status.m_strConstellation,
                       m_view->GetPaneErrorEstimate().m_strPositionFom, m_view->GetPaneSolidEarth().m_strNorth};
  };
  // Each full solution follows a compact one by 500 ms of receiver time. The position must come
  // from the full one (33° 30' south), while the six texts and the correction kind stay those of
  // the compact one.
  for (std::uint32_t second = 5; second <= 7; ++second) {
    Feed(PvtFrame(2300, second * 1000, Compact()).Build());
    Feed(FullPvtFrame(2300, second * 1000 + 500, 1, -33.5, 151.25, "[PVT2B]").Build());
    EXPECT_EQ(texts(), compactTexts) << second;
    EXPECT_EQ(m_view->GetCorrectionKind(), CORRECTION_KIND_QRX);
    EXPECT_EQ(m_view->GetPanePvt().m_strLatitude, QString::fromUtf8("S  33° 30' 0.0000\""));
  }
  // The last compact solution was at 7000 ms, so this one comes 5 s after it and shows its own
  // texts. The gap is in the frames' time stamps; the test itself does not wait.
  Feed(FullPvtFrame(2300, 12000, 1, -33.5, 151.25, "[PVT2B]").Build());
  EXPECT_EQ(status.m_strSummary, "No Advanced Summary Status Available (refer to the ICD)");
  EXPECT_EQ(m_view->GetCorrectionKind(), CORRECTION_KIND_NONE);
}

// Shown as printed: seconds that round to 60 carry into the minutes, and a field that is not a
// finite number shows nothing rather than a plausible value ("S 0° 00' 0.0000\"", "nan").
TEST_F(PvtViewTest, SecondsNeverReadSixtyAndFieldsThatAreNoNumberShowNothing) {
  struct Case {
    const char* what;
    double latitude, longitude;
    float height;
    const char *lat, *lon, *metres;
  };
  const double nan = std::nan("");
  // Seconds are printed with four decimals, so the limit is 59.99995: 59.99997 becomes 60.0000 and
  // must carry through minute 59 into the next degree, giving 11° 00', while 59.99994 stays at
  // 59.9999. The remaining rows make one field at a time not finite, to show that its neighbours
  // are still printed.
  const Case cases[] = {
      {"seconds that round to 60", 10 + 59 / 60.0 + 59.99997 / 3600, -(122 + 59 / 60.0 + 59.99996 / 3600), 5.0f,
       "N  11° 00' 0.0000\"", "W 123° 00' 0.0000\"", "5.0000"},
      {"seconds just below", 10 + 59 / 60.0 + 59.99994 / 3600, 0.5, 5.0f, "N  10° 59' 59.9999\"", "E   0° 30' 0.0000\"", "5.0000"},
      {"no latitude", nan, 20.0, 5.0f, "", "E  20° 00' 0.0000\"", "5.0000"},
      {"an infinite longitude", 10.0, -INFINITY, 5.0f, "N  10° 00' 0.0000\"", "", "5.0000"},
      {"no height", 10.0, 20.0, std::nanf(""), "N  10° 00' 0.0000\"", "E  20° 00' 0.0000\"", ""},
  };
  // Raised by 1000 ms before each frame, so the first is sent at 6000 and no two share a time.
  std::uint32_t tow = 5000;
  for (const Case& c : cases) {
    Feed(FullPvtFrame(2300, tow += 1000, 1, c.latitude, c.longitude, "[PVT1B]", c.height).Build());
    EXPECT_EQ(m_view->GetPanePvt().m_strLatitude, QString::fromUtf8(c.lat)) << c.what;
    EXPECT_EQ(m_view->GetPanePvt().m_strLongitude, QString::fromUtf8(c.lon)) << c.what;
    EXPECT_EQ(m_view->GetPanePvt().m_strHeight, c.metres) << c.what;
  }
  // Checked after the last case, which has no height: the altitude is derived from the height and
  // is emptied with it.
  EXPECT_EQ(m_view->GetPanePvt().m_strAltitude, "");
  // The plot took the first finite fix as its origin and left the others out.
  EXPECT_EQ(m_view->GetSolutionPlot().GetOriginLatitude(), cases[0].latitude);
  // The origin fix is not counted as a point, so the one point is the second case. The last three
  // cases are left out, including the one whose position is finite and only the height is missing.
  EXPECT_EQ(m_view->GetSolutionPlot().GetCount(), 1);
}

// A value that is no finite number shows neither value nor unit, and no course comes from a
// velocity that is none ("Ground Track: -45.0000°" from two infinite ones).
TEST_F(PvtViewTest, AValueThatIsNoNumberShowsNoUnitAndGivesNoCourse) {
  // Only the east velocity is bad. The speed and the course both depend on it, so they must be
  // empty too, while north and up keep their values. Without a check an infinite east would still
  // give a believable course, since atan2(infinity, 3) is exactly 90 degrees.
  const float east[] = {INFINITY, -INFINITY, std::nanf("")};
  std::uint32_t tow = 5000;
  for (const float velocity : east) {
    Feed(FullPvtFrame(2300, tow += 1000, 1, 10.0, 20.0, "[PVT1B]", std::nanf(""), velocity).Build());
    EXPECT_EQ(PaneTexts(m_view->GetPaneVelocity()), QStringList({"EAST:", "", "NORTH:", "3.0000 m/s", "UP:", "12.0000 m/s",
                                                                 "Ground Speed:", "", "Ground Track:", ""}))
        << velocity;
    const QStringList position = PaneTexts(m_view->GetPanePvt());
    // Skips the two label and value pairs of latitude and longitude, leaving height and altitude.
    EXPECT_EQ(position.mid(4, 4), QStringList({"HT:", "", "ALT:", ""})) << velocity;
  }
}

// An emptied value shows no unit either.
TEST_F(PvtViewTest, AnInvalidSolutionEmptiesTheSolutionButKeepsTheSettings) {
  Feed(PvtFrame(2300, 5000, Compact()).Build());
  // These three replies set values that do not come from a solution. They are sent before the
  // invalid one to show that it leaves them alone.
  Feed(std::string("[PROCESSRATE]5, 10\r\n"));
  Feed(std::string("[ANTENNAHEIGHT]ON,1234,-5,60\r\n"));
  Feed(std::string("[CORVANTAMODE]gn ss\r\n"));
  PvtValues invalid = Compact();
  // Only the valid bit is cleared. The frame still holds a full position, velocity and mode, so
  // the panes must be emptied because of the bit and not because the fields are zero.
  invalid.navSts = 0x0E;
  Feed(PvtFrame(2300, 7000, invalid).Build());
  EXPECT_EQ(PaneTexts(m_view->GetPanePvt()),
            QStringList({"LAT:", "", "LON:", "", "HT:", "", "ALT:", "", "DATUM", "", "GEOID:", "", "Nav Rate:", "5 Hz", "Meas Rate:",
                         "10 Hz"}));
  EXPECT_EQ(PaneTexts(m_view->GetPaneVelocity()),
            QStringList({"EAST:", "", "NORTH:", "", "UP:", "", "Ground Speed:", "", "Ground Track:", ""}));
  EXPECT_EQ(m_view->GetPaneErrorEstimate().m_strPdop, "");
  EXPECT_EQ(PaneTexts(m_view->GetPaneNavigationStatus()),
            QStringList({"Summary Nav Status:", "Nav invalid", "Nav Mode:", "", "Constellation:", "", "Corvanta Engine Mode:",
                         "GNSS Mode", "Corrections:", "", "Correction Age:", "", "Age Limit:", "n/a sec"}));
  // An emptied mode or correction text is a single blank, not an empty string, which matters to
  // code that compares these members directly.
  EXPECT_EQ(m_view->GetPaneNavigationStatus().m_strNavMode, " ");
  EXPECT_EQ(m_view->GetPaneNavigationStatus().m_strCorrectionKind, " ");
  // The kind outlives an invalid solution, although the pane no longer shows it.
  EXPECT_EQ(m_view->GetCorrectionKind(), CORRECTION_KIND_QRX);
  EXPECT_EQ(PaneTexts(m_view->GetPaneAntenna()),
            QStringList({"Phase Center(H1):", "1234 mm", "Slant Range:", "-5 mm", "Radius Antenna Body:", "60 mm"}));
  EXPECT_EQ(m_view->GetPaneAntenna().m_strSlantRange, "  -5 mm");
  EXPECT_EQ(m_view->GetPaneAntenna().m_strRadius, "  60 mm");
  // Four digits exceed the three-place padding and are printed in full, not cut.
  EXPECT_EQ(m_view->GetPaneSolidEarth().m_strUp, "1234 mm");
  // The first solution set the origin; the invalid one added no point.
  EXPECT_TRUE(m_view->GetSolutionPlot().IsOriginSet());
  EXPECT_EQ(m_view->GetSolutionPlot().GetCount(), 0);
}

// A solution without corrections has no age of them, whatever its field holds; the kind of
// corrections is a value of its own, never part of a label.
TEST_F(PvtViewTest, ASolutionWithoutCorrectionsShowsNoCorrectionAge) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> frame;
    QString kind, age;
  };
  // The correction age of 35 from Compact() stays in both copies, so whether "3.5 sec" appears
  // depends on the mode byte alone.
  PvtValues plain = Compact();
  plain.modeByte = 0x00;  // non differential
  PvtValues corvanta = Compact();
  corvanta.modeByte = 0x28;  // Corvanta dual, GNSS
  // The full solution comes 3 s after the last compact one. That is long enough for the view to
  // drop the compact texts, unlike the 500 ms in the test with both layouts; a shorter gap here
  // could leave "QRX" and its age on show.
  const Case cases[] = {
      {"non differential", PvtFrame(2300, 5000, plain).Build(), "n/a", ""},
      {"Corvanta dual", PvtFrame(2300, 7000, corvanta).Build(), "QRX", "3.5 sec"},
      {"full, non-differential", FullPvtFrame(2300, 10000, 1, 10, 20, "[PVT2B]", 123.25f, 4, 0).Build(), "n/a", ""},
  };
  for (const Case& c : cases) {
    Feed(c.frame);
    const QStringList texts = PaneTexts(m_view->GetPaneNavigationStatus());
    // Skips the first four label and value pairs, leaving the corrections, their age and the age
    // limit.
    EXPECT_EQ(texts.mid(8), QStringList({"Corrections:", c.kind, "Correction Age:", c.age, "Age Limit:", "n/a sec"})) << c.name;
  }
}

TEST_F(PvtViewTest, RepliesChangeOnlyWhatTheyCarry) {
  struct Step {
    std::string reply;
    QString navRate, measRate;
  };
  // A comma, a blank or both may separate the two rates. The last two rows carry fewer than two
  // values and must change nothing, not even the first rate, so they expect the 5 and 50 of the
  // third row. The order of the rows is therefore part of the test.
  const Step rates[] = {{"[PROCESSRATE]1,10\r\n", "1", "10"},  {"[PROCESSRATE]2 20\r\n", "2", "20"},
                        {"[PROCESSRATE]5, 50\r\n", "5", "50"}, {"[PROCESSRATE]7\r\n", "5", "50"},
                        {"[PROCESSRATE]\r\n", "5", "50"}};
  for (const Step& s : rates) {
    Feed(s.reply);
    EXPECT_EQ(m_view->GetPanePvt().m_strNavRate, s.navRate) << s.reply;
    EXPECT_EQ(m_view->GetPanePvt().m_strMeasRate, s.measRate) << s.reply;
  }

  struct Mode {
    std::string reply;
    bool gps, gnss;
    QString engine;
  };
  // Blanks are dropped even inside the word, case is ignored, and only the field before the first
  // comma counts. Each reply replaces both flags, so OFF clears what the row before it set.
  const Mode modes[] = {{"[CORVANTAMODE] b oth \r\n", true, true, "GPS and GNSS Modes Enabled; GNSS Takes Priority"},
                        {"[CORVANTAMODE]GPS\r\n", true, false, "GPS Mode"},
                        {"[CORVANTAMODE]gnss,1\r\n", false, true, "GNSS Mode"},
                        {"[CORVANTAMODE]OFF\r\n", false, false, "Not Defined"}};
  for (const Mode& m : modes) {
    Feed(m.reply);
    CPVTPaneNavigationStatus& status = m_view->GetPaneNavigationStatus();
    EXPECT_EQ(status.m_bGpsMode, m.gps) << m.reply;
    EXPECT_EQ(status.m_bGnssMode, m.gnss) << m.reply;
    EXPECT_TRUE(status.FormatMarkup().contains(m.engine)) << m.reply;
  }

  // Whatever the receiver sends stays text: markup in a reply is shown, not obeyed.
  Feed(std::string("[PROCESSRATE]<b>&amp;,</TextBlock>\r\n"));
  const QStringList shown = PaneTexts(m_view->GetPanePvt());
  // The comma splits the reply into two rates. "&amp;" must come back as those five characters: if
  // the view did not escape it when building the markup, it would read as a plain "&".
  EXPECT_EQ(shown.mid(12), QStringList({"Nav Rate:", "<b>&amp; Hz", "Meas Rate:", "</TextBlock> Hz"}));

  Feed(std::string("[ANTENNAHEIGHT]OFF\r\n"));
  EXPECT_EQ(m_view->GetPaneAntenna().m_strRadius, "Not Applied");
  Feed(std::string("[ANTENNAHEIGHT]ON,1\r\n"));  // does not decode: nothing changes
  EXPECT_EQ(m_view->GetPaneAntenna().m_strRadius, "Not Applied");
}

// The limits arrive in replies of their own, one per correction kind, and the solution decides
// which one is shown. The steps share one view and build on each other, so moving one changes what
// the later ones expect.
TEST_F(PvtViewTest, TheTimeOutOfTheCorrectionsInUseIsTheAgeLimit) {
  // No corrections yet: neither reply is shown.
  Feed(std::string("[RTKTIMEOUT]30\r\n"));
  Feed(std::string("[PRDGPSTIMEOUT]CVQRX,60\r\n"));
  EXPECT_EQ(m_view->GetPaneNavigationStatus().m_strAgeLimit, "n/a");

  Feed(PvtFrame(2300, 5000, Compact()).Build());  // QRX
  // Of these three replies only CVQRX belongs to the kind in use. The RTK limit of 30 arrives
  // before it and must not reach the pane.
  Feed(std::string("[PRDGPSTIMEOUT]RTCM1,90\r\n"));
  Feed(std::string("[RTKTIMEOUT]30\r\n"));
  Feed(std::string("[PRDGPSTIMEOUT]CVQRX,60\r\n"));
  EXPECT_EQ(m_view->GetPaneNavigationStatus().m_strAgeLimit, "60");

  PvtValues rtk = Compact();
  rtk.modeByte = 0x34;
  Feed(PvtFrame(2300, 7000, rtk).Build());
  Feed(std::string("[PRDGPSTIMEOUT]RTCM1,90\r\n"));
  // The limit is the first field; what follows the comma is not shown. It also replaces the 30
  // stored earlier for the same kind.
  Feed(std::string("[RTKTIMEOUT]45,1\r\n"));
  EXPECT_TRUE(PaneTexts(m_view->GetPaneNavigationStatus()).contains("45 sec"));

  // A solution that does not decode changes nothing; the frame's view of the panel is not the view's.
  Feed(std::string("[PVT1B]\x05\x00xx", 11));
  // The bad frame's 11 bytes are the 7 characters of its tag, the bytes 05 and 00, and two
  // letters. Its length is passed explicitly because a string built from the literal alone would
  // end at the zero byte.
  EXPECT_EQ(m_view->GetCorrectionKind(), CORRECTION_KIND_RTK);
  EXPECT_TRUE(m_shell.Calls().empty());

  // The receiver changes its corrections: the limit is the new kind's, whenever it was answered,
  // and "n/a" while it was not; an ending takes every limit with it.
  PvtValues sbas = Compact();
  sbas.modeByte = 0x10;
  // Each row does one thing: a reply, a fix or an ending. The 45 in the third row is the RTK limit
  // answered before this table, and the 300 returns without a new reply. After the ending the same
  // RTK fix shows "n/a", which proves that the stored limits were dropped and not just hidden.
  const struct {
    const char* reply;
    const PvtValues* fix;
    bool ending;
    const char* limit;
  } steps[] = {
      {nullptr, &sbas, false, "n/a"},
      {"[PRDGPSTIMEOUT]WAASEGNOS,300\r\n", nullptr, false, "300"},
      {nullptr, &rtk, false, "45"},
      {nullptr, &sbas, false, "300"},
      {nullptr, nullptr, true, ""},
      {nullptr, &rtk, false, "n/a"},
  };
  // Continues from the RTK solution at 7000 ms, so the first fix of the table is sent at 9000 and
  // time does not run backwards.
  std::uint32_t towMs = 7000;
  for (const auto& step : steps) {
    // Rows without a reply hold a null pointer, from which a std::string must not be built.
    if (step.reply) Feed(std::string(step.reply));
    if (step.fix) Feed(PvtFrame(2300, towMs += 2000, *step.fix).Build());
    if (step.ending) m_view->ShowNoLiveData("No receiver");
    EXPECT_EQ(m_view->GetPaneNavigationStatus().m_strAgeLimit.toStdString(), step.limit) << (step.reply ? step.reply : "a fix");
  }
}

// Presses the buttons with no link, with one and with two links open, and compares the exact bytes
// each simulated receiver got. The expected counts follow from when each link was opened, so the
// order of opening and pressing matters.
TEST_F(PvtViewTest, EveryPaneRefreshButtonSendsTheSixRequestsToEachOpenLink) {
  RegisterVeviROPortDevices();
  // One instance is shared by the whole process, so links left open here would still be open for
  // later tests; hence the closing at the end.
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  auto port = CSimReceiver::Create(CSimReceiver::Link::Pty);
  auto udp = CSimReceiver::Create(CSimReceiver::Link::Udp);
  const std::string requests = CNewMessageViewPvt1b::REFRESH_REQUESTS;
  EXPECT_EQ(requests, "[OUTPUT]PVT1B,ONCE\r\n[PROCESSRATE]\r\n[RTKTIMEOUT]\r\n[PRDGPSTIMEOUT]\r\n[ANTENNAHEIGHT]\r\n[CORVANTAMODE]\r\n");

  // Nothing open: nothing sent, nothing reported.
  ASSERT_TRUE(m_view->GetPaneManager().FindPane(CNewMessageViewPvt1b::IDP_PVT)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));

  ASSERT_TRUE(manager->OpenPort(port->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  ASSERT_TRUE(m_view->GetPaneManager().FindPane(CNewMessageViewPvt1b::IDP_SOLUTION_PLOT)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  // Bytes arrive some time after the press. Waiting for the last of the six requests ensures that
  // the whole set is there before it is compared.
  ASSERT_TRUE(port->WaitReceived("[CORVANTAMODE]\r\n", kEventWaitMs));
  EXPECT_EQ(port->Received(), requests);

  ASSERT_TRUE(manager->OpenEthernet("127.0.0.1," + std::to_string(udp->Port()) + ",2"));
  // Relies on the pane ids being consecutive, with the seven panes between these two constants.
  for (UINT id = CNewMessageViewPvt1b::IDP_PVT; id <= CNewMessageViewPvt1b::IDP_SOLID_EARTH; ++id) {
    CDockingPane* pane = m_view->GetPaneManager().FindPane(id);
    ASSERT_NE(pane, nullptr) << id;
    EXPECT_TRUE(pane->PressCaptionButton(DOCKPANE_BUTTON_REFRESH)) << id;
  }
  std::string eight;
  // One press on the plot pane and seven in the loop. The press made before any link was open must
  // not turn up here, so nothing is queued for a link that opens later.
  for (int i = 0; i < 8; ++i) eight += requests;
  EXPECT_EQ(ReceivedSoFar(*port), eight);
  // Waits for at least the expected size; the comparison below then checks the content and also
  // fails on any surplus that has arrived.
  ASSERT_TRUE(PumpUntil([&] { return udp->Received().size() >= 7 * requests.size(); }));
  // Seven, not eight: this link was opened after the press on the plot pane.
  std::string udpSeven;
  for (int i = 0; i < 7; ++i) udpSeven += requests;
  EXPECT_EQ(udp->Received(), udpSeven);
  manager->ClosePort(RECEIVER_PORT_INDEX);
  manager->CloseEthernet();
  EXPECT_TRUE(PumpPosted());  // what the closing posted
}

TEST_F(PvtViewTest, PanesCaptionsAndOptions) {
  struct Pane {
    UINT id;
    const char* caption;
    DWORD options;
  };
  // The ids are written as numbers, so a renumbering of the view's constants shows up here. The
  // solution plot is the only pane with an option bit besides 0x1000.
  const Pane panes[] = {{7744, "Navigation Status", 0x1000}, {7740, "PVT", 0x1000},          {7741, "Velocity", 0x1000},
                        {7742, "Error Estimates", 0x1000},   {7743, "Solution Plot", 0x1010}, {7745, "Antenna Off-Set", 0x1000},
                        {7746, "Solid Earth Tide", 0x1000}};
  for (const Pane& p : panes) {
    CDockingPane* pane = m_view->GetPaneManager().FindPane(p.id);
    ASSERT_NE(pane, nullptr) << p.id;
    EXPECT_EQ(pane->GetTitle(), p.caption);
    EXPECT_EQ(pane->GetOptions(), p.options) << p.caption;
    // The effective options add the three lowest bits to the pane's own, for example 0x1010
    // becomes 0x1017, while GetOptions keeps returning the value without them.
    EXPECT_EQ(pane->GetEffectiveOptions(), p.options | 7) << p.caption;
  }
  EXPECT_TRUE(m_view->GetPaneManager().GetCustomTheme().IsLight());
}
