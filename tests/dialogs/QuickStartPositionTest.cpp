// The quick start's texts: the START command's coordinates, the "[SETPOSITION]" reply and the
// status replies, signs around zero and seconds rounding included.
#include <gtest/gtest.h>

#include "dialogs/QuickStartPosition.h"

// Only the degrees field carries a sign, so -0.5 must go out as "-0,30,0.000000"; a plain 0 there
// would turn it into +0.5. For -179.999999 the fraction 0.999999 gives 59.99994 minutes, and the
// 0.99994 left over gives 59.996400 seconds.
TEST(QuickStartCommand, CarriesEachCoordinateInItsDegreesField) {
  struct Case {
    double lat, lon, height;
    const char* expected;
  } cases[] = {
      {51.5, -2.25, 45.5, "[QRXQUICKSTART]START,51,30,0.000000,-2,15,0.000000,45.500000\r\n"},
      {-0.5, 0.5, 0, "[QRXQUICKSTART]START,-0,30,0.000000,0,30,0.000000,0.000000\r\n"},
      {0.0, -0.25, -12.25, "[QRXQUICKSTART]START,0,0,0.000000,-0,15,0.000000,-12.250000\r\n"},
      {-1.0, -179.999999, 0, "[QRXQUICKSTART]START,-1,0,0.000000,-179,59,59.996400,0.000000\r\n"},
      // 10.9999999999 degrees: the seconds round to 60 and carry into minutes and degrees.
      {10.9999999999, -0.9999999999, 1, "[QRXQUICKSTART]START,11,0,0.000000,-1,0,0.000000,1.000000\r\n"},
      // 0.5 degrees less half a microsecond of arc: 29 minutes 59.9999999 seconds shows as 30 minutes.
      {0.5 - 0.0000000001, 0, 0, "[QRXQUICKSTART]START,0,30,0.000000,0,0,0.000000,0.000000\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatQuickStartCommand(c.lat, c.lon, c.height), c.expected) << c.lat << " " << c.lon;
}

// Fields the reply lacks count as zero, so "1,2" reads as 1 degree 2 minutes and an empty reply as
// all zeros. Spaces before a number do no harm. The minus on "-0" covers the whole angle:
// "-0,15,36.0" is -(15/60 + 36/3600) = -0.26.
TEST(QuickStartCommand, SetPositionReplyReadsTheSignBack) {
  struct Case {
    const char* reply;
    double lat, lon, height;
  } cases[] = {
      {"[SETPOSITION]51,30,0.0,-2,15,0.0,45.5\r\n", 51.5, -2.25, 45.5},
      {"[SETPOSITION] -0, 30, 0.0, 0, 30, 0.0, 12\r\n", -0.5, 0.5, 12},
      {"[SETPOSITION]0,30,0.0,-0,15,36.0,-3.5\r\n", 0.5, -0.26, -3.5},
      {"[SETPOSITION]\r\n", 0, 0, 0},
      {"[SETPOSITION]1,2\r\n", 1 + 2 / 60.0, 0, 0},
      // An eighth field is not read.
      {"[SETPOSITION]1,0,0,2,0,0,3,99\r\n", 1, 2, 3},
  };
  for (const Case& c : cases) {
    const SetPositionReply reply = ParseSetPositionReply(c.reply);
    EXPECT_DOUBLE_EQ(reply.dLatitude, c.lat) << c.reply;
    EXPECT_DOUBLE_EQ(reply.dLongitude, c.lon) << c.reply;
    EXPECT_DOUBLE_EQ(reply.dHeight, c.height) << c.reply;
  }
}

// Small values such as 0.0001 degrees (0.36 seconds) leave degrees and minutes at zero, so the
// sign survives only through "-0". Longitude gets the negated value, which tries both signs in
// each pass. Six decimals of a second round by at most about 1.4e-10 degrees, inside the 1e-9
// allowed.
TEST(QuickStartCommand, RoundTripsThroughTheReply) {
  for (double value : {-0.5, -0.0001, 0.0001, -0.999999, 45.123456, -89.5, 179.75}) {
    const std::string command = FormatQuickStartCommand(value, -value, 0);
    // The command and the reply share the same argument layout, so swapping the prefix turns one
    // into the other, line end included.
    const std::string reply = "[SETPOSITION]" + command.substr(std::string("[QRXQUICKSTART]START,").size());
    const SetPositionReply back = ParseSetPositionReply(reply);
    EXPECT_NEAR(back.dLatitude, value, 1e-9) << command;
    EXPECT_NEAR(back.dLongitude, -value, 1e-9) << command;
  }
}

// Four fields are too few for a usable reply and five are enough.
TEST(QuickStartStatus, CountsClosedFields) {
  EXPECT_FALSE(ParseQuickStartStatus("[QRXQUICKSTART]2,40,10,0\r\n").bUsable);
  const QuickStartStatusReply used = ParseQuickStartStatus("[QRXQUICKSTART]2,40,10,0,0\r\n");
  ASSERT_TRUE(used.bUsable);
  EXPECT_EQ(used.nStatus, 2);
  EXPECT_EQ(used.nLimit, 40);
  EXPECT_EQ(used.nCycles, 10);
  // Letters empty the field they are in.
  EXPECT_EQ(ParseQuickStartStatus("[QRXQUICKSTART] x7,40,10,0,0\r\n").nStatus, 7);
  // Digits before a letter are lost, while those after it count: "x7" gives 7 but "7x" gives an
  // empty status.
  EXPECT_EQ(ParseQuickStartStatus("[QRXQUICKSTART]7x,40,10,0,0\r\n").strStatus, "");
}

// Statuses 0, 1 and the unknown 9 add one to the poll count; 2, 3 and 4 set it back to 0. The step
// from 50 to 51 times out, while 49 to 50 still idles. Progress is cycles over limit in percent,
// 10 of 40 being 25, but -1 when the limit is 0 or the step begins the close. Status 3 gives 100
// even at 41 of 40 cycles, where status 2 aborts.
TEST(QuickStartStatus, StepsThroughTheStatuses) {
  struct Case {
    const char* reply;
    int pollsBefore;
    const char* text;
    int polls, progress;
    bool closeEnabled, beginClose;
  } cases[] = {
      {"[QRXQUICKSTART]2,40,10,0,0\r\n", 7, "Quick start in progress...", 0, 25, false, false},
      {"[QRXQUICKSTART]0,0,0,0,0\r\n", 3, "Idling...", 4, -1, false, false},
      {"[QRXQUICKSTART]1,40,4,0,0\r\n", 0, "Waiting for sufficient measurements...", 1, 10, false, false},
      {"[QRXQUICKSTART]3,40,41,0,0\r\n", 9, "Quick start completed!", 0, 100, true, false},
      {"[QRXQUICKSTART]4,40,10,0,0\r\n", 9, "Quick start failed due to nav proximity!", 0, 0, true, false},
      {"[QRXQUICKSTART]9,40,10,0,0\r\n", 1, "Unknown status 9", 2, 25, true, false},
      {"[QRXQUICKSTART]2,40,41,0,0\r\n", 0, "Cycle count exceeded its limit, QuickStart was aborted", 0, -1, false,
       true},
      {"[QRXQUICKSTART]1,40,4,0,0\r\n", 50, "Quick start timed out", 51, -1, false, true},
      {"[QRXQUICKSTART]0,40,4,0,0\r\n", 49, "Idling...", 50, 10, false, false},
  };
  for (const Case& c : cases) {
    const QuickStartStep step = EvaluateQuickStartStatus(ParseQuickStartStatus(c.reply), c.pollsBefore);
    EXPECT_EQ(step.strStatus, c.text) << c.reply;
    EXPECT_EQ(step.nPollCount, c.polls) << c.reply;
    EXPECT_EQ(step.nProgress, c.progress) << c.reply;
    EXPECT_EQ(step.bCloseEnabled, c.closeEnabled) << c.reply;
    EXPECT_EQ(step.bBeginClose, c.beginClose) << c.reply;
  }
}
