// The RINEX dialog driven through its controls, offscreen: the entries' checks and boxes, and
// conversions of generated logs on the dialog's worker with progress, cancel and close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QPixmap>
#include <QProgressBar>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/ConfigureRinexConvDlg.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/Screenshot.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/dialogs/DialogLook.h"
#include "tests/rinex/RinexLogBuilder.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/toolkit/QtPump.h"

using testing::ElementsAre;
using testing::StartsWith;
using RinexDlg = CConfigureRinexConvDlg;

namespace {

// Each test drives a freshly built dialog the way a user would: entries and check boxes are set by
// control id, Start is clicked, and the outcome is read back from button states, the recorded
// message boxes, the options and the files in a temporary folder. A click on Start either raises
// its refusal boxes at once or leaves a run going, which needs the Qt loop pumped until the dialog
// is idle again. Answers to yes/no questions are scripted before the click or message that raises
// them. The recorded boxes accumulate within a test, so tests with several rounds clear them
// between rounds.
constexpr int kWeek = 2300;
// 345600 s is 4 x 86400, so the logs begin exactly four days into week 2300, which is day 39 of
// 2024. The output names expected below carry that as 039 and 24, so changing either constant
// changes them.
constexpr double kT0 = 345600.0;

std::string GpsLog(int epochs) { return rinextest::OneSecondGpsLog(epochs, kWeek, kT0); }

// Holds the scripted surroundings, the dialog and a record of its progress bar. The helpers go
// through the controls rather than the dialog's own state, so the dialog's handlers run as they
// would for a user.
class RinexDlgTest : public TempDirTest {
 protected:
  RinexDlgTest() : dialog(std::make_unique<RinexDlg>(nullptr)) {
    // The bar is also the context object, so the connection ends with it. Connecting happens in
    // the constructor body, when progress already exists; values the bar took while the dialog was
    // being built are not recorded.
    QObject::connect(Bar(), &QProgressBar::valueChanged, Bar(), [this](int v) { progress.push_back(v); });
  }

  QProgressBar* Bar() { return dialog->GetDlgItemAs<CProgressCtrl>(RinexDlg::IDC_PROGRESS)->Bar(); }
  void Set(UINT id, const std::string& text) { dialog->SetDlgItemText(id, QString::fromStdString(text)); }
  std::string Text(UINT id) { return dialog->GetDlgItemText(id).toStdString(); }
  // Clicks only when the state differs, because a click toggles. Going through Click lets the
  // dialog react, for instance by enabling the fields the box governs, and asking for the state
  // already present does nothing.
  void Check(UINT id, bool on) {
    if ((dialog->IsDlgButtonChecked(id) == BST_CHECKED) != on) dialog->GetDlgItemAs<CButton>(id)->Click();
  }
  void Click(UINT id) { dialog->GetDlgItemAs<CButton>(id)->Click(); }
  bool Enabled(UINT id) { return dialog->GetDlgItem(id)->IsWindowEnabled(); }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }
  // A log and the temporary folder as input and output.
  void UseLog(int epochs) {
    Set(RinexDlg::IDC_BROWSE_INPUT, tempDir.WriteFile("RUN.LOG", GpsLog(epochs)).string());
    Set(RinexDlg::IDC_BROWSE_OUTPUT, tempDir.Path().string());
  }
  // A conversion takes as long as the machine makes it: it is waited for while its bar or its
  // status line moves.
  void WaitIdle() {
    // The wait watches the pair of bar value and status text, so a change in either counts as
    // movement. A failed ASSERT leaves only this helper; the calling test carries on with its next
    // line.
    ASSERT_TRUE(RunQtWhileMoving([&] { return !dialog->IsRunning(); },
                                 ChangesOf([this] { return std::pair(Bar()->value(), Text(RinexDlg::IDC_STATIC_STATUS)); }),
                                 "the conversion's progress bar and status line"));
  }

  // The shell and the message boxes are declared before the dialog, so they are built first and
  // outlive it: a box raised while the dialog is being destroyed still finds its script.
  CFakeShell shell;
  ScriptedMessageBoxes boxes;
  std::unique_ptr<RinexDlg> dialog;
  std::vector<int> progress;
};

TEST_F(RinexDlgTest, StartsWithItsDefaults) {
  EXPECT_EQ(dialog->GetWindowText(), "RINEX Utility Version 3.0");
  EXPECT_EQ(Text(RinexDlg::IDC_EDIT_MARKER_NAME), "TVX");
  EXPECT_EQ(Text(RinexDlg::IDC_EDIT_ANTENNA_HEIGHT), "0.750");
  EXPECT_EQ(Text(RinexDlg::IDC_EDIT_LEAP_SECONDS), "15");
  EXPECT_EQ(Text(RinexDlg::IDC_STATIC_STATUS), "Progress:");
  auto* antenna = dialog->GetDlgItemAs<CComboBox>(RinexDlg::IDC_COMBO_ANTENNA);
  EXPECT_EQ(antenna->GetCount(), 173);
  // -1 means no antenna is selected, although the list is filled.
  EXPECT_EQ(antenna->GetCurSel(), -1);
  EXPECT_EQ(dialog->GetDlgItemAs<CComboBox>(RinexDlg::IDC_COMBO_INTERVAL)->GetCount(), 7);
  EXPECT_TRUE(Enabled(RinexDlg::IDC_BTN_START));
  EXPECT_FALSE(Enabled(RinexDlg::IDC_BTN_CANCEL));
  EXPECT_FALSE(Enabled(RinexDlg::IDC_EDIT_LAT_DEGREES));
  EXPECT_FALSE(Enabled(RinexDlg::IDC_EDIT_START_WEEK));
  // Position and end time are checked but start time is not, so the start week staying disabled
  // shows that each box governs only its own group.
  Check(RinexDlg::IDC_CHECK_MARKER_POSITION, true);
  Check(RinexDlg::IDC_CHECK_END_TIME, true);
  EXPECT_TRUE(Enabled(RinexDlg::IDC_EDIT_LAT_DEGREES));
  EXPECT_TRUE(Enabled(RinexDlg::IDC_EDIT_HEIGHT));
  EXPECT_FALSE(Enabled(RinexDlg::IDC_EDIT_START_WEEK));
  EXPECT_TRUE(Enabled(RinexDlg::IDC_EDIT_END_TOW));
}

TEST_F(RinexDlgTest, BadEntriesShowOneBoxEachInOrderAndStartNothing) {
  // entries are the values that differ from the good set; boxes are the texts expected, in order.
  // The third case has three bad values and shows that the checks follow the dialog's own order:
  // latitude seconds are reported before latitude degrees, though entered after them.
  struct Case {
    std::vector<std::pair<UINT, std::string>> entries;
    std::vector<std::string> boxes;
  } cases[] = {
      {{{RinexDlg::IDC_EDIT_LON_MINUTES, "75"}},
       {"Please specify the longitude minutes value as a number from 0 to 59"}},
      {{{RinexDlg::IDC_EDIT_START_WEEK, "abc"}}, {"Please specify the starting week as a number from 0 to 9999"}},
      {{{RinexDlg::IDC_EDIT_LAT_DEGREES, "12x"}, {RinexDlg::IDC_EDIT_LAT_SECONDS, "60"}, {RinexDlg::IDC_EDIT_END_TOW, "604801"}},
       {"Please specify the latitude seconds value as a number from 0.000000 to 59.999999",
        "Please specify the latitude degrees value as a number from -90 to 90",
        "Please specify the ending Time Of Week as a number from 0 to 604800"}},
      {{{RinexDlg::IDC_EDIT_ANTENNA_HEIGHT, "1234.567"}}, {"Please specify the Antenna Height as a number from 0 to 999"}},
      {{{RinexDlg::IDC_EDIT_LEAP_SECONDS, "-1"}}, {"Please specify the Leap Seconds as a number from 0 to 9999"}},
      {{{RinexDlg::IDC_EDIT_MARKER_NAME, std::string(61, 'M')}},
       {"Marker name length is 61, but it must be no greater than 60, Please enter a new value"}},
  };
  UseLog(5);
  // The position, start and end fields are disabled until their boxes are checked, so all three
  // groups are switched on for the cases to reach them.
  Check(RinexDlg::IDC_CHECK_MARKER_POSITION, true);
  Check(RinexDlg::IDC_CHECK_START_TIME, true);
  Check(RinexDlg::IDC_CHECK_END_TIME, true);
  // A valid value for each field that a case below spoils. A field newly used in a case needs an
  // entry here too, or its bad value would carry over into the following cases.
  const std::pair<UINT, std::string> good[] = {
      {RinexDlg::IDC_EDIT_LAT_DEGREES, "48"},  {RinexDlg::IDC_EDIT_LAT_MINUTES, "6"},    {RinexDlg::IDC_EDIT_LAT_SECONDS, "0"},
      {RinexDlg::IDC_EDIT_LON_DEGREES, "11"},  {RinexDlg::IDC_EDIT_LON_MINUTES, "36"},   {RinexDlg::IDC_EDIT_LON_SECONDS, "0"},
      {RinexDlg::IDC_EDIT_HEIGHT, "520"},      {RinexDlg::IDC_EDIT_START_WEEK, "2300"},  {RinexDlg::IDC_EDIT_START_TOW, "0"},
      {RinexDlg::IDC_EDIT_END_WEEK, "2301"},   {RinexDlg::IDC_EDIT_END_TOW, "0"},        {RinexDlg::IDC_EDIT_ANTENNA_HEIGHT, "0.750"},
      {RinexDlg::IDC_EDIT_LEAP_SECONDS, "18"}, {RinexDlg::IDC_EDIT_MARKER_NAME, "TVX"},
  };
  for (const Case& c : cases) {
    // The good values go in first, wiping out the previous case, and then this case's bad ones
    // overwrite them. Every box that appears therefore comes from the current case.
    for (const auto& [id, text] : good) Set(id, text);
    for (const auto& [id, text] : c.entries) Set(id, text);
    boxes.Clear();
    Click(RinexDlg::IDC_BTN_START);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_TRUE(Enabled(RinexDlg::IDC_BTN_START));
  }
}

TEST_F(RinexDlgTest, MissingInputAndOutputAreRefused) {
  const std::string empty = tempDir.WriteFile("EMPTY.LOG", "").string();
  const std::string missing = tempDir.File("MISSING.LOG").string();
  // A pipe nobody writes: opening it to read would wait for a writer.
  const std::string pipe = tempDir.File("PIPE.LOG").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The second case pairs an empty file with no output folder and expects the folder's message,
  // which fixes the order: the output entry is checked before the input file's content.
  struct Case {
    std::string input, output, box;
  } cases[] = {
      {"", tempDir.Path().string(), "Please Specify an Input File Name and try again."},
      {empty, "", "Please Specify an Output Directory and try again."},
      {empty, tempDir.Path().string(), "The imput file is empty. Please specify another and try again."},
      {missing, tempDir.Path().string(), "Cannot open the file " + missing + ":\nNo such file or directory"},
      {tempDir.Path().string(), tempDir.Path().string(),
       tempDir.Path().string() + " is not a regular file. Please specify another and try again."},
      {pipe, tempDir.Path().string(), pipe + " is not a regular file. Please specify another and try again."},
  };
  for (const Case& c : cases) {
    boxes.Clear();
    Set(RinexDlg::IDC_BROWSE_INPUT, c.input);
    Set(RinexDlg::IDC_BROWSE_OUTPUT, c.output);
    // Made before the click, since a blocking open of the pipe would keep the click from returning
    // to the test. A new watch per case lets the failure message name the input that caused the
    // wait.
    CPipeWatch watch(pipe);
    Click(RinexDlg::IDC_BTN_START);
    EXPECT_FALSE(watch.LetGo()) << "the dialog waited in opening " << c.input;
    EXPECT_THAT(BoxTexts(), ElementsAre(c.box));
    EXPECT_FALSE(dialog->IsRunning());
  }
}

TEST_F(RinexDlgTest, RunGoesToDoneWithTheEntriesInTheOptions) {
  UseLog(300);
  Check(RinexDlg::IDC_CHECK_MARKER_POSITION, true);
  Set(RinexDlg::IDC_EDIT_LAT_DEGREES, "-0");  // just south of the equator: the sign stays
  Set(RinexDlg::IDC_EDIT_LAT_MINUTES, "30");
  Set(RinexDlg::IDC_EDIT_LAT_SECONDS, "15.5");
  Set(RinexDlg::IDC_EDIT_LON_DEGREES, "-122");
  Set(RinexDlg::IDC_EDIT_LON_MINUTES, "5");
  Set(RinexDlg::IDC_EDIT_LON_SECONDS, "0");
  Set(RinexDlg::IDC_EDIT_HEIGHT, "12.5");
  Check(RinexDlg::IDC_CHECK_START_TIME, true);
  Set(RinexDlg::IDC_EDIT_START_WEEK, "2300");  // a current week
  Set(RinexDlg::IDC_EDIT_START_TOW, "0");
  Set(RinexDlg::IDC_EDIT_ANTENNA_HEIGHT, "100.5");  // seven characters, within the range
  Check(RinexDlg::IDC_CHECK_RINEX211, true);
  dialog->GetDlgItemAs<CComboBox>(RinexDlg::IDC_COMBO_INTERVAL)->SetCurSel(0);  // "1"
  dialog->GetDlgItemAs<CComboBox>(RinexDlg::IDC_COMBO_ANTENNA)->SetCurSel(4);  // TALRK7010S

  Click(RinexDlg::IDC_BTN_START);
  EXPECT_EQ(boxes.Count(), 0u);
  // A click that returns with the run still going is what lets the next lines look at the buttons
  // and options in mid-run.
  ASSERT_TRUE(dialog->IsRunning());
  EXPECT_FALSE(Enabled(RinexDlg::IDC_BTN_START));
  EXPECT_TRUE(Enabled(RinexDlg::IDC_BTN_CANCEL));
  EXPECT_EQ(Text(RinexDlg::IDC_EDIT_LAT_DEGREES), "-0");
  // Start rewrites accepted entries in a fixed form: "15.5" gains six decimals, and the minutes
  // "5" below are padded to two characters.
  EXPECT_EQ(Text(RinexDlg::IDC_EDIT_LAT_SECONDS), "15.500000");
  EXPECT_EQ(Text(RinexDlg::IDC_EDIT_LON_MINUTES), " 5");
  const RinexOptions& options = dialog->GetOptions();
  EXPECT_TRUE(options.positionSet);
  // Angles are packed as degrees x 10000 + minutes x 100 + seconds. Here 0 x 10000 + 30 x 100 +
  // 15.5 = 3015.5, and the minus comes from "-0", which a plain number would lose. The longitude
  // is 122 x 10000 + 5 x 100 + 0 = 1220500, negated.
  EXPECT_DOUBLE_EQ(options.latitude, -3015.5);
  EXPECT_DOUBLE_EQ(options.longitude, -1220500.0);
  EXPECT_TRUE(options.startSet);
  EXPECT_DOUBLE_EQ(options.start, 2300.0);
  EXPECT_DOUBLE_EQ(options.antennaHeight, 100.5);
  EXPECT_TRUE(options.leapSecondsSet);
  // Nothing was entered here: 15 is the dialog's own default, and it still counts as set.
  EXPECT_EQ(options.leapSeconds, 15);
  EXPECT_TRUE(options.intervalSet);
  EXPECT_EQ(options.interval, 1);
  EXPECT_FALSE(options.defaultAntenna);
  EXPECT_EQ(options.antennaType, "TALRK7010S");
  EXPECT_TRUE(options.rinex211);
  EXPECT_EQ(options.inputTitle, "RUN");

  WaitIdle();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().text, "Rinex output completed.");
  EXPECT_EQ(boxes.Last().caption, "Information");
  EXPECT_EQ(Text(RinexDlg::IDC_STATIC_STATUS), "Progress");
  ASSERT_FALSE(progress.empty());
  // The bar is back at 0 once the run is over, so only the recorded values can show that it
  // reached 1000.
  EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), 1000);
  EXPECT_EQ(Bar()->value(), 0);
  EXPECT_TRUE(Enabled(RinexDlg::IDC_BTN_START));
  EXPECT_FALSE(Enabled(RinexDlg::IDC_BTN_CANCEL));
  // The name is built from the log's title, filled up to four characters as RUN_, then day 039, a
  // 0, and the year 24 with O for observations. The marker name TVX plays no part in it.
  EXPECT_TRUE(std::filesystem::exists(tempDir.File("RUN_0390.24O")));
}

// The files of a run are made under names taken from their own (twelve bytes), never from the
// log's: a log whose name is as long as a name may be converts like any other.
TEST_F(RinexDlgTest, ALogWithTheLongestNameConverts) {
  const std::string log = std::string(251, 'L') + ".LOG";  // 255 bytes
  Set(RinexDlg::IDC_BROWSE_INPUT, tempDir.WriteFile(log, GpsLog(20)).string());
  Set(RinexDlg::IDC_BROWSE_OUTPUT, tempDir.Path().string());
  Click(RinexDlg::IDC_BTN_START);
  WaitIdle();
  EXPECT_THAT(BoxTexts(), ElementsAre("Rinex output completed."));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tempDir.Path())) {
    const std::string name = entry.path().filename().string();
    // The log lies in the same folder as the output, so it is left out and only the files the run
    // made are compared.
    if (name != log) names.push_back(name);
  }
  // Directory iteration has no defined order, so the names are sorted before the ordered
  // comparison.
  std::sort(names.begin(), names.end());
  // The 251 letters of the title are cut to four. Nothing else may remain in the folder, so a
  // leftover working file would fail this too.
  EXPECT_THAT(names, ElementsAre("LLLL0390.24N", "LLLL0390.24O"));
}

TEST_F(RinexDlgTest, CompletedRunSaysWhatItSkipped) {
  std::string log = GpsLog(20);
  // The eleventh epoch's frame loses a byte of its body.
  std::size_t at = 0;
  // Eleven searches, each starting one past the previous hit, leave at on the eleventh tag.
  for (int i = 0; i <= 10; ++i) at = log.find("[MEAS1B]", at + 1);
  // Found before the erase, so end is one too large for the shortened log. The expected count is
  // therefore end - at - 1: the damaged frame from its tag up to the next one, less the lost byte.
  const std::size_t end = log.find("[MEAS1B]", at + 1);
  // An offset of 20 lies beyond the eight characters of the tag, so the frame is still recognised
  // by its tag and only what follows is damaged.
  log.erase(at + 20, 1);
  Set(RinexDlg::IDC_BROWSE_INPUT, tempDir.WriteFile("RUN.LOG", log).string());
  Set(RinexDlg::IDC_BROWSE_OUTPUT, tempDir.Path().string());
  Click(RinexDlg::IDC_BTN_START);
  WaitIdle();
  EXPECT_THAT(BoxTexts(), ElementsAre("Rinex output completed.\n1 damaged frame (" + std::to_string(end - at - 1) +
                                      " bytes of the log) could not be read and was skipped."));
}

TEST_F(RinexDlgTest, CancelAnsweredNoGoesOnAndYesEndsTheRun) {
  UseLog(300);
  // The answer has to be in place before Cancel is clicked, since the question is raised and
  // answered within that click.
  boxes.Answer(IDNO);
  // Each Cancel below comes before this thread takes the worker's first status, so the run is
  // still going.
  Click(RinexDlg::IDC_BTN_START);
  Click(RinexDlg::IDC_BTN_CANCEL);
  WaitIdle();
  EXPECT_THAT(BoxTexts(), ElementsAre("Are you sure you want to cancel operation?", "Rinex output completed."));

  // Drops the first run's two texts, so the second comparison holds only the second run's.
  boxes.Clear();
  boxes.Answer(IDYES);
  Click(RinexDlg::IDC_BTN_START);
  ASSERT_TRUE(dialog->IsRunning());
  Click(RinexDlg::IDC_BTN_CANCEL);
  WaitIdle();
  EXPECT_THAT(BoxTexts(), ElementsAre("Are you sure you want to cancel operation?", "Rinex output canceled by user."));
  EXPECT_TRUE(Enabled(RinexDlg::IDC_BTN_START));
  EXPECT_FALSE(Enabled(RinexDlg::IDC_BTN_CANCEL));
}

TEST_F(RinexDlgTest, ClosingDuringARunCancelsThenClosesOnce) {
  UseLog(300);
  dialog->ShowWindow(SW_SHOW);
  Click(RinexDlg::IDC_BTN_START);
  // Until this thread takes the worker's first status, the run waits for it: still running here.
  boxes.Answer(IDNO);
  // Refusing the question leaves the window open and no close pending, and the run goes on.
  dialog->SendMessage(WM_CLOSE);
  EXPECT_TRUE(dialog->IsWindowVisible());
  EXPECT_FALSE(dialog->IsCloseRequested());
  boxes.Clear();
  boxes.Answer(IDYES);
  dialog->SendMessage(WM_CLOSE);
  // After a yes the close is only noted. The window goes away once the run has ended as cancelled,
  // which is why visibility is checked after WaitIdle.
  EXPECT_TRUE(dialog->IsCloseRequested());
  WaitIdle();
  EXPECT_THAT(BoxTexts(), ElementsAre("Rinex output in progress. Are you sure you want to exit the program?",
                                      "Rinex output canceled by user."));
  EXPECT_FALSE(dialog->IsWindowVisible());
  EXPECT_FALSE(dialog->IsCloseRequested());  // acted on and cleared

  // A later run does not close the dialog at its end; idle, Exit simply closes it.
  dialog->ShowWindow(SW_SHOW);
  UseLog(20);
  Click(RinexDlg::IDC_BTN_START);
  WaitIdle();
  EXPECT_TRUE(dialog->IsWindowVisible());
  Click(RinexDlg::IDC_BTN_EXIT);
  // The closing is waited for with the Qt loop running, so it may take effect after the click has
  // returned.
  ASSERT_TRUE(RunQtUntil([&] { return !dialog->IsWindowVisible(); })) << "Exit never closed the dialog";
}

TEST_F(RinexDlgTest, ProgramClosingDuringARunJoinsTheWorker) {
  UseLog(300);
  Click(RinexDlg::IDC_BTN_START);
  ASSERT_TRUE(dialog->IsRunning());
  dialog.reset();  // the worker is cancelled and joined; nothing is left running
  ASSERT_TRUE(RunQtPosted());  // what the worker posted last reaches no dialog
  // Destroying the dialog raises neither the exit question nor a result box, unlike closing its
  // window during a run.
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RinexDlgTest, UnwritableOutputFolderSaysWhy) {
  UseLog(20);
  // A file where the folder should be: nothing can be created inside it, whoever runs the test.
  const std::string notAFolder = tempDir.WriteFile("plain", "x").string();
  Set(RinexDlg::IDC_BROWSE_OUTPUT, notAFolder);
  Click(RinexDlg::IDC_BTN_START);
  WaitIdle();
  ASSERT_EQ(boxes.Count(), 1u);
  // Only the beginning is compared, up to the title part of the file name; the day part and the
  // reason that follow are left open.
  EXPECT_THAT(boxes.Last().text, StartsWith("Rinex output failed.\nUnable to open Observation file: " + notAFolder + "/RUN_"));
  EXPECT_TRUE(Enabled(RinexDlg::IDC_BTN_START));
}

TEST_F(RinexDlgTest, Screenshot) {
  // These paths need not exist, because no run is started and they serve only as text in the
  // picture.
  Set(RinexDlg::IDC_BROWSE_INPUT, "/home/operator/logs/RUN.LOG");
  Set(RinexDlg::IDC_BROWSE_OUTPUT, "/home/operator/rinex");
  Check(RinexDlg::IDC_CHECK_MARKER_POSITION, true);
  Set(RinexDlg::IDC_EDIT_LAT_DEGREES, "48");
  // Written in the padded form that Start gives accepted entries, since nothing here reformats
  // them.
  Set(RinexDlg::IDC_EDIT_LAT_MINUTES, " 6");
  Set(RinexDlg::IDC_EDIT_LAT_SECONDS, "0.000000");
  dialog->ShowWindow(SW_SHOW);
  // Every control lies inside the window once it was laid out: nothing clipped.
  EXPECT_TRUE(RunQtUntil([&] {
    return ControlsInside(*dialog, {RinexDlg::IDC_BTN_EXIT, RinexDlg::IDC_PROGRESS, RinexDlg::IDC_BROWSE_OUTPUT,
                                    RinexDlg::IDC_COMBO_ANTENNA, RinexDlg::IDC_CHECK_RINEX211, RinexDlg::IDC_EDIT_END_TOW});
  })) << "a control lies outside the dialog";
  // Taken after the wait above, so the picture shows the finished layout.
  const QPixmap shot = dialog->GetWidget()->grab();
  EXPECT_FALSE(WriteScreenshot(shot.toImage(), "rinex_converter.png").isNull());
}

}  // namespace
