// The unified loader's dialog end to end: the simulated receiver's two boards on a
// pseudo-terminal behind the connection manager, the dialog driven through its buttons and keys.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QWidget>

#include <set>
#include <string>

#include "shell/MainFrameServices.h"
#include "io/TVXVeviROConfigurator.h"
#include "loaders/protocol/BootLoaderFrame.h"
#include "tests/common/TextShown.h"
#include "tests/loaders/dialogs/LoaderDialogFixture.h"
#include "tests/loaders/unified/UnifiedDialogFixture.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Controls.h"

using ProgressDlg = CConfigureUnifileProgressDlg;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Where the test images lie. The bases are 0x100000 apart and the largest payload here is 20000
// bytes (0x4E20), so the two images of a file cannot overlap. The flash checks give AsMemory the
// same base the image was built with.
constexpr std::uint32_t kNavAddress = 0x00100000;
constexpr std::uint32_t kPioAddress = 0x00200000;
// Five empty version rows, for the tests in which the receiver's own versions play no part.
const std::array<std::string, 5> kNoVersions{};
// The loader shows this text behind "Error : " both in its log and on its status line, and the
// tests compare the status line with it exactly.
constexpr const char* kNoRecovery =
    "There is no recovery from this error; you must start again; Please verify the receiver is operating properly...";

std::string LogText(ProgressDlg& dialog) { return dialog.GetDlgItemText(ProgressDlg::IDC_LOG).toStdString(); }
// The row is counted from 0, in the order of the images in the file. Its text changes as the load
// runs: the tests look for " -retry. " and "  finished  " in it.
std::string RowText(ProgressDlg& dialog, int row) { return dialog.GetDlgItemText(ProgressDlg::kDiskIds[static_cast<std::size_t>(row)]).toStdString(); }
int Progress(ProgressDlg& dialog) { return dialog.GetDlgItemAs<CProgressCtrl>(ProgressDlg::IDC_PROGRESS)->GetPos(); }
// Whether Start can be pressed. The tests wait for this before they click, because a click on a
// disabled button begins nothing. A dialog that has no such control yet counts as not offering.
bool Offered(ProgressDlg& dialog) {
  CWnd* start = dialog.GetDlgItem(ProgressDlg::IDC_BTN_START);
  return start && start->IsWindowEnabled();
}
// sendEvent delivers the key before it returns, so a message box that Escape raises has been
// answered and recorded by the next line of the test.
void PressEscape(ProgressDlg& dialog) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dialog.GetWidget(), &press);
}

// What the eye checks of a picture of the dialog: its whole size, more than a blank face, every
// caption and row whole in its control, the status line's text whole, and no line of the trace
// running past its right edge.
void ExpectLooksWhole(ProgressDlg& dialog, const QImage& image) {
  // An ASSERT leaves only this helper; the test that called it runs on with the failure recorded.
  ASSERT_FALSE(image.isNull());
  // The widget's size is in logical pixels and the picture's in device pixels: at a ratio of 2, a
  // 600 by 400 dialog must give a 1200 by 800 picture.
  EXPECT_EQ(image.size(), dialog.GetWidget()->size() * image.devicePixelRatio());
  // Every third pixel of every third row is looked at, about one in nine, which is enough to tell
  // a drawn dialog from a face of a few flat colours.
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 8u);
  EXPECT_THAT(ClippedCaptions(dialog.GetWidget()), ::testing::IsEmpty());
  // Compared with an empty text instead of being tested as a flag, so that a failure prints the
  // part that is hidden.
  EXPECT_EQ(TextHiddenIn(dialog.GetDlgItem(ProgressDlg::IDC_STATUS)->GetWidget()), "")
      << dialog.GetDlgItemText(ProgressDlg::IDC_STATUS).toStdString();
  // The cast gives null when the log control is built on another kind of widget, so it is checked
  // before the scroll bar is asked for.
  const auto* trace = qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(ProgressDlg::IDC_LOG)->GetWidget());
  ASSERT_NE(trace, nullptr);
  // A maximum of 0 means there is nothing to scroll to sideways: long lines were wrapped, not cut
  // at the edge.
  EXPECT_EQ(trace->horizontalScrollBar()->maximum(), 0);
}

// Whether the progress bar in the picture is filled at that fraction of its width.
bool FilledAt(ProgressDlg& dialog, const QImage& image, double fraction) {
  // The picture shows the whole dialog, so the bar's corner is translated from its parent's
  // coordinates to the dialog's before its rectangle is looked up there.
  QWidget* bar = dialog.GetDlgItem(ProgressDlg::IDC_PROGRESS)->GetWidget();
  return BarFilledAt(image, QRect(bar->mapTo(dialog.GetWidget(), QPoint(0, 0)), bar->size()), fraction);
}

}  // namespace

// Loads one image into each board and looks at the dialog twice, held in mid-transfer and after
// the end. The flag for a running load must be set at the first look and cleared at the second,
// before Close is pressed.
TEST_F(UnifiedDialogTest, TwoBoardLoadArrivesByteForByteWithItsStatistics) {
  Connect();
  // The sizes differ and add up to the total the log must report: 20000 + 2500 = 22500.
  const std::vector<std::uint8_t> nav = PatternBytes(20000, 1);
  const std::vector<std::uint8_t> pio = PatternBytes(2500, 2);
  WriteImageFile(Image("PENTREL NAV APP", nav, kNavAddress) + Image("PENTREL PIO APP", pio, kPioAddress));
  // The first data frame goes unanswered: the load waits for it in mid-transfer, for the picture.
  m_boot->DropFrames(KB_LoadDataCmd, 1);
  const std::array<std::string, 5> versions{"BOOT1, 1.1.5,", "BOOT2, 0.7.3,", "NAV, PENTREL, 01.02.02.09", "", ""};
  // The second argument is the receiver's port, which decides the kind of link. The third goes
  // with the image names: 3 takes the PENTREL images, while the tests that load VERILON images
  // pass 2.
  ProgressDlg dialog(QString::fromStdString(m_file->Path()), 1, 3, versions, 57600, false, -1, nullptr);
  bool activeDuring = false;
  // An ASSERT that fails in the body leaves only the lambda, so the checks behind RunModal still
  // run once it returns.
  const int result = RunModal(dialog, [&] {
    ASSERT_TRUE(RunQtUntil([&] { return Offered(dialog); }));
    // The file holds two images, so the first two rows are offered already ticked and the third
    // stays disabled.
    EXPECT_TRUE(dialog.IsDlgButtonChecked(ProgressDlg::kDiskIds[0]));
    EXPECT_TRUE(dialog.IsDlgButtonChecked(ProgressDlg::kDiskIds[1]));
    EXPECT_FALSE(dialog.GetDlgItem(ProgressDlg::kDiskIds[2])->IsWindowEnabled());
    Click(dialog, ProgressDlg::IDC_BTN_START);
    // The rows are locked once the load runs, so the choice of images cannot change under it.
    EXPECT_FALSE(dialog.GetDlgItem(ProgressDlg::kDiskIds[0])->IsWindowEnabled());
    // Waiting for the answer to a data frame is not enough: the bar must have moved too, or the
    // check of its left end below would find it empty.
    ASSERT_TRUE(RunLoad(dialog, [&] { return dialog.Loader()->State() == KivoWaitLoadData && Progress(dialog) > 0; }));
    activeDuring = IMainFrameServices::IsFirmwareLoadActive();
    EXPECT_THAT(dialog.GetWindowText().toStdString(), HasSubstr("Downline Loading image PENTREL  NAV APP, 01.02.03 Jan 02 2024"));
    const QImage during = Screenshot(dialog, "unifile-loading.png");
    ExpectLooksWhole(dialog, during);
    // Filled at 2% of its width here and at 98% after the load: together the two looks show that
    // the bar follows the transfer to its end.
    EXPECT_TRUE(FilledAt(dialog, during, 0.02));
    EXPECT_THAT(dialog.GetDlgItemText(ProgressDlg::IDC_STATUS).toStdString(), HasSubstr("Downloading data "));
    // Waits for either outcome, so a failed load ends the wait at once and the check after the
    // pictures can print its log.
    ASSERT_TRUE(RunLoad(dialog, [&] { return dialog.Loader()->Finished() || dialog.Loader()->Failed(); }));
    const QImage after = Screenshot(dialog, "unifile-finished.png");
    ExpectLooksWhole(dialog, after);
    EXPECT_TRUE(FilledAt(dialog, after, 0.98));
    EXPECT_NE(during, after);
    EXPECT_TRUE(dialog.Loader()->Finished()) << LogText(dialog);
    EXPECT_FALSE(IMainFrameServices::IsFirmwareLoadActive());
    EXPECT_EQ(dialog.GetWindowText(), "Finished with All Downline Loads");
    EXPECT_THAT(RowText(dialog, 0), HasSubstr("  finished  "));
    EXPECT_THAT(RowText(dialog, 1), HasSubstr("  finished  "));
    const std::string log = LogText(dialog);
    EXPECT_THAT(log, HasSubstr("Total Bytes Downloaded: 22500"));
    EXPECT_THAT(log, HasSubstr("Total Time Elapsed: 00:"));
    EXPECT_THAT(log, HasSubstr(" Bytes Per Second"));
    EXPECT_THAT(log, HasSubstr("Finished All Downloads -- You may now push the Close button"));
    Click(dialog, ProgressDlg::IDC_BTN_CLOSE);
  });
  // Close after a finished load ends the dialog with IDOK; Escape after a failed one gives
  // IDCANCEL, as a later test checks.
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(activeDuring);
  EXPECT_EQ(m_boot->Flash(CSimBootLoader::MainBoard), AsMemory(nav, kNavAddress));
  EXPECT_EQ(m_boot->Flash(CSimBootLoader::PioBoard), AsMemory(pio, kPioAddress));
  EXPECT_EQ(m_boxes.Count(), 0u);
}

// A PIO board's reset drops a USB or Ethernet link: the dialog closes it, opens it again and
// listens on it anew, and the load goes on over the new link.
TEST_F(UnifiedDialogTest, LinkIsReopenedAroundThePioBoardsReset) {
  // Both kinds of link run the same load. They differ in the port number given to the dialog, in
  // how the receiver is connected and in the line the log must hold once the link is back.
  struct Case {
    const char* name;
    std::uint8_t port;
    bool tcp;
    const char* reopened;
  };
  for (const Case& c : {Case{"USB", 7, false, "...Received return PING; the USB Port is Open."},
                        Case{"Ethernet TCP", 10, true, "...Received return PING; the Ethernet TCP Port is Open."}}) {
    SCOPED_TRACE(c.name);
    // The USB case still runs over the fixture's serial connection: port number 7 alone makes the
    // dialog treat the link as USB. The TCP case needs a real Ethernet link.
    if (c.tcp) ConnectTcp();
    else Connect();
    const std::vector<std::uint8_t> nav = PatternBytes(3000, 14);
    const std::vector<std::uint8_t> pio = PatternBytes(2500, 15);
    WriteImageFile(Image("VERILON NAV APP", nav, kNavAddress) + Image("VERILON PIO APP", pio, kPioAddress));
    ProgressDlg dialog(QString::fromStdString(m_file->Path()), c.port, 2, kNoVersions, 57600, false, -1, nullptr);
    RunModal(dialog, [&] {
      ASSERT_TRUE(RunQtUntil([&] { return Offered(dialog); }));
      Click(dialog, ProgressDlg::IDC_BTN_START);
      ASSERT_TRUE(RunLoad(dialog, [&] { return dialog.Loader()->Finished() || dialog.Loader()->Failed(); }));
      EXPECT_TRUE(dialog.Loader()->Finished()) << LogText(dialog);
      EXPECT_THAT(LogText(dialog), HasSubstr("Total Bytes Downloaded: 5500"));
      EXPECT_THAT(LogText(dialog), HasSubstr(c.reopened));
      Click(dialog, ProgressDlg::IDC_BTN_CLOSE);
    });
    EXPECT_EQ(m_boot->Flash(CSimBootLoader::MainBoard), AsMemory(nav, kNavAddress));
    EXPECT_EQ(m_boot->Flash(CSimBootLoader::PioBoard), AsMemory(pio, kPioAddress));
    CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
    // Asked after the dialog has ended: the link it opened again must be left open for the rest of
    // the program.
    EXPECT_TRUE(c.tcp ? manager->IsEthernetOpen() : manager->IsPortOpen(RECEIVER_PORT_INDEX));
    // Each round needs a new receiver and connection. The SetUp after the last round is needed
    // too, because the framework calls TearDown once more when the test ends.
    TearDown();
    SetUp();
  }
}

// A refused setup is reported by name and marked in the image's row, and the load still ends well.
// The image left out must stay untouched on its board.
TEST_F(UnifiedDialogTest, RefusedStepIsRetriedAndTheImageLoadedAgain) {
  Connect();
  const std::vector<std::uint8_t> nav = PatternBytes(3000, 3);
  WriteImageFile(Image("PENTREL NAV APP", nav, kNavAddress) + Image("PENTREL PIO APP", PatternBytes(900, 4), kPioAddress));
  m_boot->RefuseNext(KB_SetupCmd, 2);
  ProgressDlg dialog(QString::fromStdString(m_file->Path()), 1, 3, kNoVersions, 57600, false, -1, nullptr);
  RunModal(dialog, [&] {
    ASSERT_TRUE(RunQtUntil([&] { return Offered(dialog); }));
    // Rows start ticked, so this click takes the PIO image out of the load.
    Click(dialog, ProgressDlg::kDiskIds[1]);  // the main board's image only
    Click(dialog, ProgressDlg::IDC_BTN_START);
    ASSERT_TRUE(RunLoad(dialog, [&] { return dialog.Loader()->Finished() || dialog.Loader()->Failed(); }));
    EXPECT_TRUE(dialog.Loader()->Finished()) << LogText(dialog);
    EXPECT_THAT(LogText(dialog), HasSubstr("'Set up address range error'"));
    EXPECT_THAT(RowText(dialog, 0), HasSubstr(" -retry. "));
    EXPECT_THAT(RowText(dialog, 1), ::testing::Not(HasSubstr("finished")));
    // Only the chosen image counts, and only once: its 3000 bytes, without the 900 of the other
    // image and without anything added by the retry.
    EXPECT_THAT(LogText(dialog), HasSubstr("Total Bytes Downloaded: 3000"));
  });
  EXPECT_EQ(m_boot->Flash(CSimBootLoader::MainBoard), AsMemory(nav, kNavAddress));
  EXPECT_TRUE(m_boot->Flash(CSimBootLoader::PioBoard).empty());
}

// The boot loader's longest refusal is read whole in the trace while the image is tried again.
TEST_F(UnifiedDialogTest, ARefusalIsReadWholeWhileTheImageIsRetried) {
  Connect();
  const std::vector<std::uint8_t> nav = PatternBytes(3000, 16);
  WriteImageFile(Image("PENTREL NAV APP", nav, kNavAddress));
  m_boot->RefuseNext(KB_ChkCrcCmd, 4);
  ProgressDlg dialog(QString::fromStdString(m_file->Path()), 1, 3, kNoVersions, 57600, false, -1, nullptr);
  RunModal(dialog, [&] {
    ASSERT_TRUE(RunQtUntil([&] { return Offered(dialog); }));
    Click(dialog, ProgressDlg::IDC_BTN_START);
    // The status line shows this text only for a while, so the test stops here to read the log and
    // take the picture before the next try replaces it.
    ASSERT_TRUE(RunLoad(dialog, [&] { return dialog.GetDlgItemText(ProgressDlg::IDC_STATUS) == "Retrying Image #1."; }));
    EXPECT_THAT(LogText(dialog), HasSubstr("'Max address inconsistent', After loading, while preparing for the CRC check, the "
                                           "loaded data range did not match the specified data range."));
    // The long refusal just logged makes this the hardest case for the check that no line of the
    // trace runs past its edge.
    ExpectLooksWhole(dialog, Screenshot(dialog, "unifile-refused.png"));
    ASSERT_TRUE(RunLoad(dialog, [&] { return dialog.Loader()->Finished() || dialog.Loader()->Failed(); }));
    EXPECT_TRUE(dialog.Loader()->Finished()) << LogText(dialog);
    // The mark of the retry stays in the row after the image has loaded.
    EXPECT_THAT(RowText(dialog, 0), HasSubstr(" -retry. "));
  });
  EXPECT_EQ(m_boot->Flash(CSimBootLoader::MainBoard), AsMemory(nav, kNavAddress));
}

TEST_F(UnifiedDialogTest, SilentBoardIsReportedAndTheLoadEnds) {
  Connect();
  m_boot->SetSilent(true);
  WriteImageFile(Image("PENTREL NAV APP", PatternBytes(1000, 5), kNavAddress));
  // The receiver's serial port 3: a failure there is never retried.
  ProgressDlg dialog(QString::fromStdString(m_file->Path()), 3, 3, kNoVersions, 57600, false, -1, nullptr);
  // With no answer at all, the loader searches the bauds, gives up and says so in the log, the
  // title and the status line.
  const int result = RunModal(dialog, [&] {
    ASSERT_TRUE(RunQtUntil([&] { return Offered(dialog); }));
    Click(dialog, ProgressDlg::IDC_BTN_START);
    // Set by the click on Start itself, before the board has answered anything.
    EXPECT_TRUE(IMainFrameServices::IsFirmwareLoadActive());
    ASSERT_TRUE(RunLoad(dialog, [&] { return dialog.Loader()->Failed(); }));
    const std::string log = LogText(dialog);
    // The link was opened at 57600, so a ping at 115200 shows that the loader went on to other
    // bauds.
    EXPECT_THAT(log, HasSubstr("Ping receiver at 115200..."));
    EXPECT_THAT(log, HasSubstr("Error : " + std::string(kNoRecovery)));
    EXPECT_THAT(log, HasSubstr("Did Not Finish All Downloads -- You may now push the Close button"));
    EXPECT_EQ(dialog.GetWindowText(), "Did not Finish All Downline Loads");
    EXPECT_EQ(dialog.GetDlgItemText(ProgressDlg::IDC_STATUS).toStdString(), "Error : " + std::string(kNoRecovery));
    ExpectLooksWhole(dialog, Screenshot(dialog, "unifile-failed.png"));
    EXPECT_FALSE(IMainFrameServices::IsFirmwareLoadActive());
    // The port dialog followed the search's bauds.
    EXPECT_THAT(m_shell.Calls(), Contains("SetConnectionBaudRate(115200)"));
    // Nothing runs any more: Escape ends the dialog without a question.
    PressEscape(dialog);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(m_boxes.Count(), 0u);
}

// A receiver that does not come back from an image's reset ends the load: the status line, which
// counted the wait for it, then says why the load stopped.
TEST_F(UnifiedDialogTest, AFailureAfterTheResetReplacesTheWaitOnTheStatusLine) {
  Connect();
  // Ten minutes, 600000 ms: the board stays away for longer than the loader is willing to wait for
  // it.
  m_boot->SetResetMs(10 * 60 * 1000);
  WriteImageFile(Image("PENTREL NAV APP", PatternBytes(1000, 17), kNavAddress));
  // The receiver's serial port 3: a failure there is never retried.
  ProgressDlg dialog(QString::fromStdString(m_file->Path()), 3, 3, kNoVersions, 57600, false, -1, nullptr);
  RunModal(dialog, [&] {
    ASSERT_TRUE(RunQtUntil([&] { return Offered(dialog); }));
    Click(dialog, ProgressDlg::IDC_BTN_START);
    // Reads the control anew at each call, so the same lambda serves the waits and the final
    // check.
    const auto status = [&] { return dialog.GetDlgItemText(ProgressDlg::IDC_STATUS).toStdString(); };
    // The rest of the line counts the wait and keeps changing, so only its beginning is compared.
    ASSERT_TRUE(RunLoad(dialog, [&] { return status().starts_with("Waiting for the receiver to respond after Reset"); }))
        << LogText(dialog);
    ASSERT_TRUE(RunLoad(dialog, [&] { return dialog.Loader()->Failed(); })) << LogText(dialog);
    // All 1000 bytes had arrived, which places the failure after the transfer, in the wait for the
    // reset.
    EXPECT_THAT(LogText(dialog), HasSubstr("Finished loading 1000 bytes."));
    EXPECT_EQ(status(), "Error : " + std::string(kNoRecovery));
    EXPECT_EQ(dialog.GetWindowText(), "Did not Finish All Downline Loads");
  });
}

TEST_F(UnifiedDialogTest, EscapeOrTheCloseBoxDuringALoadAskAndThenCleanUp) {
  Connect();
  // A silent board keeps the load busy with its pings, so it is still running when Escape and the
  // close box are tried.
  m_boot->SetSilent(true);
  WriteImageFile(Image("PENTREL NAV APP", PatternBytes(1000, 6), kNavAddress));
  ProgressDlg dialog(QString::fromStdString(m_file->Path()), 1, 3, kNoVersions, 57600, false, -1, nullptr);
  const int result = RunModal(dialog, [&] {
    ASSERT_TRUE(RunQtUntil([&] { return Offered(dialog); }));
    Click(dialog, ProgressDlg::IDC_BTN_START);
    ASSERT_TRUE(dialog.IsLoading());
    // The answer is queued before the key is sent, because the box opens and is answered inside
    // PressEscape. No must leave both the load and its flag as they were.
    m_boxes.Answer(IDNO);
    PressEscape(dialog);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Unifile Loader");
    EXPECT_THAT(m_boxes.Last().text, HasSubstr("A firmware load is in progress."));
    EXPECT_TRUE(dialog.IsLoading());
    EXPECT_TRUE(IMainFrameServices::IsFirmwareLoadActive());
    m_boxes.Answer(IDYES);
    // The window's close box takes the same way as Escape: it asks a second time, and Yes ends the
    // dialog with IDCANCEL.
    dialog.GetWidget()->close();
    EXPECT_EQ(m_boxes.Count(), 2u);
  });
  EXPECT_EQ(result, IDCANCEL);
  // The main window may close again.
  EXPECT_FALSE(IMainFrameServices::IsFirmwareLoadActive());
}

TEST_F(UnifiedDialogTest, FilesThatCannotBeLoadedAreRefusedWithTheirReason) {
  Connect();
  std::string damaged = Image("PENTREL NAV APP", PatternBytes(200, 7), kNavAddress) +
                        Image("PENTREL PIO APP", PatternBytes(200, 8), kPioAddress);
  // S7 ends the first image's records, so the next S3 behind it is a data record of the second
  // image. The damage thus lies behind an image that is whole.
  const std::size_t second = damaged.find("S3", damaged.find("S7") + 2);
  // An S3 record is "S3", two digits of length and eight of address, so position 8 is the fifth
  // address digit, and 'q' is no hex digit.
  damaged[second + 8] = 'q';
  // Lines count from 1: with twelve newlines before the record, the bad line is 13.
  const int badLine = static_cast<int>(std::count(damaged.begin(), damaged.begin() + static_cast<long>(second), '\n')) + 1;
  std::string nine;
  // Nine images are one more than the loader takes. Each is 64 bytes long and they start 0x1000
  // apart, the last at 0x00108000, so they do not overlap and only their number is wrong.
  for (int i = 0; i < 9; ++i) nine += Image("PENTREL NAV APP", PatternBytes(64, 9), kNavAddress + 0x1000u * static_cast<unsigned>(i));
  struct Case {
    std::string text, reason;
  };
  for (const Case& c : {Case{damaged, "(line " + std::to_string(badLine) + ")"}, Case{nine, "more than 8 images"}}) {
    SCOPED_TRACE(c.reason);
    // The recorder outlives the round, and the check below expects exactly one box for each file.
    m_boxes.Clear();
    WriteImageFile(c.text);
    ProgressDlg dialog(QString::fromStdString(m_file->Path()), 1, 3, kNoVersions, 57600, false, -1, nullptr);
    // The body presses nothing: the dialog has to close by itself once the file is refused.
    const int result =
        RunModal(dialog, [&] { EXPECT_TRUE(RunQtUntil([&] { return !dialog.GetWidget()->isVisible(); })) << "the dialog stayed open"; });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_THAT(m_boxes.Last().text, HasSubstr("Unable to Parse download file, please recheck ..."));
    EXPECT_THAT(m_boxes.Last().text, HasSubstr(c.reason));
    // The mask leaves only the icon bits of the box's type, so the check does not depend on its
    // buttons.
    EXPECT_EQ(m_boxes.Last().type & MB_ICONMASK, MB_ICONERROR);
  }
}

TEST_F(UnifiedDialogTest, AFileWithNothingToOfferSaysSo) {
  Connect();
  struct Case {
    std::string text, reason;
  };
  // The first file has data records without an image header. The second has a header, but names a
  // VERILON image while the dialog is opened with 3, which takes PENTREL ones.
  for (const Case& c : {Case{S3RecordsOf(PatternBytes(200, 14), kNavAddress), "it carries no image information."},
                        Case{Image("VERILON NAV APP", PatternBytes(200, 15), kNavAddress),
                             "none of its images is for this receiver."}}) {
    SCOPED_TRACE(c.reason);
    m_boxes.Clear();
    WriteImageFile(c.text);
    ProgressDlg dialog(QString::fromStdString(m_file->Path()), 1, 3, kNoVersions, 57600, false, -1, nullptr);
    const std::string text = "The file holds no image the loader can offer: " + c.reason;
    RunModal(dialog, [&] {
      // Start stays disabled here, so there is no change to wait for: the test runs what showing
      // the dialog posted and then looks. Unlike a damaged file, this one leaves the dialog open.
      ASSERT_TRUE(RunQtPosted());
      EXPECT_FALSE(Offered(dialog));
      EXPECT_EQ(dialog.GetDlgItemText(ProgressDlg::IDC_STATUS).toStdString(), text);
    });
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text, text);
  }
}

TEST_F(UnifiedDialogTest, NoLoadWhileALogPlaysBack) {
  // A replayed "[PING]" must never steer a load: with playback running the loader does not start.
  WriteImageFile(Image("PENTREL NAV APP", PatternBytes(200, 10), kNavAddress));
  // Two replies that look like a receiver's answers to a ping, there to be mistaken for them if a
  // load did start.
  CTempSRecordFile log("[PING]1\r\n[PING]1\r\n");
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenFileDevice(log.Path() + ",0,r,b,KIVO,0"));
  ProgressDlg dialog(QString::fromStdString(m_file->Path()), 1, 3, kNoVersions, 57600, false, -1, nullptr);
  const int result = RunModal(dialog, [&] { EXPECT_TRUE(RunQtUntil([&] { return !dialog.GetWidget()->isVisible(); })) << "the dialog stayed open"; });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(m_boxes.Count(), 1u);
  EXPECT_EQ(m_boxes.Last().caption, "Not Ready");
  EXPECT_THAT(m_boxes.Last().text, HasSubstr("A log file is playing back."));
  // The dialog closed before it made a loader, so the flag that marks a running load was not left
  // set either.
  EXPECT_EQ(dialog.Loader(), nullptr);
  EXPECT_FALSE(IMainFrameServices::IsFirmwareLoadActive());
}

TEST_F(UnifiedDialogTest, PioImagesThatDoNotSuitTheHardwareAreWarnedOf) {
  Connect();
  // A production serial number takes odd PIO images; this one's third number is even.
  WriteImageFile(Image("VERILON NAV APP", PatternBytes(200, 11), kNavAddress) +
                 Image("VERILON PIO BOOT", PatternBytes(200, 12), kPioAddress, 4));
  const std::array<std::string, 5> versions{"BOOT1, 1.1.5,", "BOOT2, 0.7.3,", "NAV, VERILON, 01.02.03.04", "", ""};
  // The last values before the parent, true and 11000, are what the log reports as a production
  // serial number; the other tests pass false and -1.
  ProgressDlg dialog(QString::fromStdString(m_file->Path()), 1, 2, versions, 57600, true, 11000, nullptr);
  RunModal(dialog, [&] {
    ASSERT_TRUE(RunQtUntil([&] { return m_boxes.Count() == 1; }));
    EXPECT_EQ(m_boxes.Last().caption, "Download Image Hardware Version Mis-Match!");
    const std::string log = LogText(dialog);
    EXPECT_THAT(log, HasSubstr("Found 'P' (Production) Serial Number 11000 (>= 11000)"));
    EXPECT_THAT(log, HasSubstr("PIO Boot disk image must be odd-numbered, but is not)"));
    // The rows stay as they were: the user decides.
    EXPECT_TRUE(Offered(dialog));
    // The warning must not alter what is shown of the receiver: all five rows read exactly as they
    // were passed in.
    for (std::size_t row = 0; row < 5; ++row)
      EXPECT_EQ(dialog.GetDlgItemText(ProgressDlg::kNvramIds[row]).toStdString(), versions[row]);
  });
}

TEST_F(UnifiedDialogTest, PortKindsNameTheLinkAndAnUnknownOneLoadsNothing) {
  Connect();
  WriteImageFile(Image("PENTREL NAV APP", PatternBytes(200, 13), kNavAddress));
  struct Case {
    std::uint8_t port;
    EUnifiedPortType type;
  };
  // Ports 1 and 6 are both serial, and 7 to 10 are one kind of link each. The kind is settled in
  // the constructor, so these dialogs are not shown.
  for (const Case& c : {Case{1, PPT_COM}, Case{6, PPT_COM}, Case{7, PPT_USB}, Case{8, PPT_BLUETOOTH},
                        Case{9, PPT_ETHERNET}, Case{10, PPT_ETHERNET_TCP}}) {
    ProgressDlg dialog(QString::fromStdString(m_file->Path()), c.port, 3, kNoVersions, 57600, false, -1, nullptr);
    EXPECT_EQ(dialog.PortType(), c.type) << int(c.port);
  }
  EXPECT_EQ(m_boxes.Count(), 0u);
  // Port 0 belongs to no kind. The warning comes from the constructor, so its box is counted
  // before the dialog is shown.
  ProgressDlg unknown(QString::fromStdString(m_file->Path()), 0, 3, kNoVersions, 57600, false, -1, nullptr);
  ASSERT_EQ(m_boxes.Count(), 1u);
  EXPECT_EQ(m_boxes.Last().caption, "Unsupported Port");
  EXPECT_EQ(m_boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
  RunModal(unknown, [&] {
    ASSERT_TRUE(RunQtPosted());  // what showing the dialog posted
    // The file is offered, but nothing can be loaded through a port the loader does not know.
    EXPECT_THAT(RowText(unknown, 0), HasSubstr("PENTREL  NAV APP"));
    // The row above lists the image all the same, so it is the unknown port, not the file, that
    // keeps Start disabled.
    EXPECT_FALSE(Offered(unknown));
  });
}
